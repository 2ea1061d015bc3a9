/*
 * Checks the configuration values that decide which ad units exist and how they load. It covers
 * their defaults, how they are read from JSON text and how a row's country list becomes a set. A
 * missing key leaves the plain member value, which differs from AdFormatConfigs::Default(): plain
 * means granular choice off and loader None, the default means granular choice on and loader
 * Parallel. Text that cannot be read gives no configuration at all, so the caller can tell it from
 * one that is merely sparse.
 */
#include "ads/library/AdsConfiguration.h"

#include "engine/json/JsonMapper.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

namespace Larkspan::Ads {
namespace {

using Geos = std::unordered_set<std::string>;

// A plain row is disabled and has neither format nor mediation, so it describes no unit until
// those fields are filled in.
TEST(AdUnitConfig, APlainRowHasTheDefaults) {
    AdUnitConfig row;
    EXPECT_EQ(row.Id, -1);
    EXPECT_EQ(row.Priority, -1);
    EXPECT_FALSE(row.Enabled);
    EXPECT_EQ(row.AdFormat, AdFormat::None);
    EXPECT_EQ(row.Mediation, Mediation::None);
    EXPECT_EQ(row.GeoCheckBehaviour, GeoCheckBehaviour::GeoIndependent);
    EXPECT_FLOAT_EQ(row.GeoFetchWaitTimeout, 5.0f);
    EXPECT_EQ(row.EnabledGeos, "");
}

// The split neither trims, changes case nor drops empty pieces. For example "us,,de," gives the
// four pieces us, empty, de and empty, which the set folds into three. An empty text gives a set
// with one empty string, not an empty set.
TEST(AdUnitConfig, EnabledCountriesAreSplitAtEveryCommaAsTheyStand) {
    struct Case {
        const char* enabledGeos;
        Geos expected;
    };
    const Case cases[] = {
        {"us,de", {"us", "de"}},
        {"us, de", {"us", " de"}},
        {"", {""}},
        {"us,,de,", {"us", "", "de"}},
        {"US", {"US"}},
    };
    for (const auto& c : cases) {
        AdUnitConfig row(1, "n", AdFormat::Banner, Mediation::AdMob, "id", true, 1, "", "", GeoCheckBehaviour::GeoHardDependent,
                         5, c.enabledGeos);
        // Built by the twelve-value constructor: no cached set, yet every query answers.
        EXPECT_EQ(row.EnabledGeosHashSet(), c.expected) << c.enabledGeos;
        // Asked a second time to show that the first query does not change the answer.
        EXPECT_EQ(row.EnabledGeosHashSet(), c.expected) << c.enabledGeos;
    }
}

// OnAfterDeserialize takes a snapshot of the countries. Once it has run, changing EnabledGeos no
// longer affects the set: the text says "es" but the answer stays fr and it. Code that edits a
// restored row has to reckon with this.
TEST(AdUnitConfig, TheRestoreHookCachesTheSetWhichThenStays) {
    AdUnitConfig row;
    row.EnabledGeos = "fr,it";
    row.OnAfterDeserialize();
    row.EnabledGeos = "es";
    EXPECT_EQ(row.EnabledGeosHashSet(), (Geos{"fr", "it"}));
    auto restored = engine::JsonMapper::fromJson<AdUnitConfig>(R"({"AdUnitId":"x","EnabledGeos":"jp","Priority":4})");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->Priority, 4);
    EXPECT_EQ(restored->EnabledGeosHashSet(), (Geos{"jp"}));
}

// Default() returns the same object on each call, as the address comparison shows, so callers that
// want to change something must copy it first.
TEST(AdFormatConfigs, TheDefaultHasGranularChoiceAndParallelLoadingEverywhere) {
    const AdFormatConfigs& d = AdFormatConfigs::Default();
    EXPECT_EQ(&d, &AdFormatConfigs::Default());
    // The casts give the three pointers one common type, without which the braced list could not
    // be looped over.
    for (const FullScreenAdsManagerConfig* c :
         {static_cast<const FullScreenAdsManagerConfig*>(&d.RewardedVideoAdsManagerConfig),
          static_cast<const FullScreenAdsManagerConfig*>(&d.InterstitialAdsManagerConfig),
          static_cast<const FullScreenAdsManagerConfig*>(&d.AppOpenAdsManagerConfig)}) {
        EXPECT_TRUE(c->MAUEnabled);
        EXPECT_TRUE(c->GranularEnabled);
        EXPECT_TRUE(c->UnreliableECPMNetworks.empty());
        EXPECT_EQ(c->AdUnitsLoaderType, AdUnitsLoaderType::Parallel);
    }
    EXPECT_EQ(d.BannerAdsManagerConfig.AdUnitsLoaderType, AdUnitsLoaderType::Parallel);
    EXPECT_TRUE(d.BannerAdsManagerConfig.AdSourceRefreshRatesInSeconds.empty());
}

// The loader type is read from its number: 1 gives Parallel, 2 gives Sequential, and a missing
// entry stays None. Sections absent from the text do not fall back to the values of Default().
TEST(AdFormatConfigs, TheTextSetsWhatItNamesAndLeavesTheRestPlain) {
    auto configs = AdFormatConfigs::FromJson(
        R"({"RewardedVideoAdsManagerConfig":{"MAUEnabled":true,"GranularEnabled":true,"UnreliableECPMNetworks":["pangle"],"AdUnitsLoaderType":2},
            "BannerAdsManagerConfig":{"AdUnitsLoaderType":1,"AdSourceRefreshRatesInSeconds":{"admob":30}}})");
    ASSERT_TRUE(configs);
    EXPECT_TRUE(configs->RewardedVideoAdsManagerConfig.GranularEnabled);
    EXPECT_EQ(configs->RewardedVideoAdsManagerConfig.AdUnitsLoaderType, AdUnitsLoaderType::Sequential);
    EXPECT_EQ(configs->RewardedVideoAdsManagerConfig.UnreliableECPMNetworks, std::vector<std::string>{"pangle"});
    EXPECT_EQ(configs->BannerAdsManagerConfig.AdUnitsLoaderType, AdUnitsLoaderType::Parallel);
    // The game fills the refresh rates itself: the text never does.
    EXPECT_TRUE(configs->BannerAdsManagerConfig.AdSourceRefreshRatesInSeconds.empty());
    // The interstitial and app-open configurations the text lacks: granular off, loader None.
    EXPECT_FALSE(configs->InterstitialAdsManagerConfig.GranularEnabled);
    EXPECT_EQ(configs->InterstitialAdsManagerConfig.AdUnitsLoaderType, AdUnitsLoaderType::None);
    EXPECT_EQ(configs->AppOpenAdsManagerConfig.AdUnitsLoaderType, AdUnitsLoaderType::None);
}

// Valid JSON is not enough: an array, null and a bare string are refused just like broken or empty
// text, because the top level has to be an object.
TEST(AdFormatConfigs, AnEmptyOrBrokenTextGivesNoneSoTheDefaultApplies) {
    engine::testing::TestApp app;
    // Has to exist before the first parse, since the message checked below is logged while the
    // texts are read.
    engine::LogCapture log;
    for (const char* text : {"", "{not json", "[1,2]", "null", "\"text\""})
        EXPECT_FALSE(AdFormatConfigs::FromJson(text)) << text;
    EXPECT_TRUE(log.contains("Ads: the format configurations do not read"));
    // Extreme values of the right kind read; a wrong kind keeps the plain value.
    auto odd = AdFormatConfigs::FromJson(
        R"({"InterstitialAdsManagerConfig":{"AdUnitsLoaderType":2147483647,"GranularEnabled":"yes"}})");
    // One bad field does not reject the whole text. The largest 32-bit integer is accepted for the
    // loader type although it matches none of the named values used here, and the string "yes"
    // leaves the boolean at false.
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->InterstitialAdsManagerConfig.GranularEnabled);
}

TEST(AdMediationConfig, APlainRowHasTheDefaults) {
    AdMediationConfig row;
    EXPECT_EQ(row.Id, -1);
    EXPECT_EQ(row.Mediation, Mediation::None);
    EXPECT_FALSE(row.Enabled);
    EXPECT_TRUE(row.TargetGeos.empty());
    EXPECT_EQ(row.Metadata, "");
}

// The mediation and key are returned as given to the constructor, and the two flags can be left
// out, as the client tests do.
TEST(SerializableAdsConfiguration, AnswersItsFields) {
    SerializableAdsConfiguration plain;
    EXPECT_EQ(plain.Mediation(), Mediation::None);
    EXPECT_EQ(plain.SdkKey(), "");
    EXPECT_FALSE(plain.AutoReinitializeMediationOnInitFailed());
    SerializableAdsConfiguration set(Mediation::LevelPlay, "key-1", true, true);
    EXPECT_EQ(set.Mediation(), Mediation::LevelPlay);
    EXPECT_EQ(set.SdkKey(), "key-1");
    EXPECT_TRUE(set.AutoReinitializeMediationOnInitFailed());
    EXPECT_TRUE(set.AutoDisposeAdUnitsOnLocationFetched());
}

}  // namespace
}  // namespace Larkspan::Ads
