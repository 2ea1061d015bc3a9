/*
 * Checks how ad and error records are filled from the data of two SDKs. For the first SDK, a
 * response supplies the creative id and extras, and its loaded adapter supplies the placement and,
 * through the class name table, the network. Each missing part has its own fallback text. The
 * second SDK hands over ready-made fields that are copied with few defaults. A payment builds a
 * new record from an existing one plus a value in micros.
 */
#include "ads/library/AdRecords.h"

#include <gtest/gtest.h>

namespace Larkspan::Ads {
namespace {

TEST(AdFormatExtensions, LoggingNamesOfEveryFormatAndUnknownOutside) {
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(AdFormat::None), "none");
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(AdFormat::Rewarded), "rewarded");
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(AdFormat::Interstitial), "interstitial");
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(AdFormat::Banner), "banner");
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(AdFormat::AppOpen), "app_open");
    // Neither 5 nor -1 is a named format, so the cast values test both ends, and a lookup by index
    // would need a check on each side.
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(static_cast<AdFormat>(5)), "unknown");
    EXPECT_STREQ(AdFormatExtensions::ToLoggingString(static_cast<AdFormat>(-1)), "unknown");
}

TEST(AdInfo, AnAbsentRewardedAdGivesTheFallbackTexts) {
    // A null response stands for an absent ad. The unit id and the format come from the arguments,
    // so they are filled even then.
    AdInfo info = AdInfo::For(nullptr, "rv-unit", AdFormat::Rewarded);
    EXPECT_EQ(info.AdUnitId, "rv-unit");
    EXPECT_EQ(info.AdFormat, "rewarded");
    EXPECT_EQ(info.AdNetwork, "undefined");
    EXPECT_EQ(info.PlacementName, "n/a");
    EXPECT_EQ(info.CreativeId, "n/a");
    EXPECT_EQ(info.MediationGroup, "unset");
    EXPECT_EQ(info.Revenue, 0);
    EXPECT_EQ(info.FillTime, 0);
}

TEST(AdInfo, ALoadedAdTakesItsResponseAndAdapter) {
    ResponseInfo response;
    response.ResponseId = "resp-7";
    // The class name gives the network, "applovin", and the second text gives the placement. The
    // two are independent of each other.
    response.LoadedAdapterResponseInfo = AdapterResponseInfo{"com.google.ads.mediation.applovin.Adapter", "AppLovin RTB", {}};
    response.ResponseExtras = std::map<std::string, std::string>{{"mediation_group_name", "Tier 1"}};
    AdInfo info = AdInfo::For(&response, "int-unit", AdFormat::Interstitial);
    EXPECT_EQ(info.AdFormat, "interstitial");
    EXPECT_EQ(info.CreativeId, "resp-7");
    EXPECT_EQ(info.PlacementName, "AppLovin RTB");
    EXPECT_EQ(info.AdNetwork, "applovin");
    EXPECT_EQ(info.MediationGroup, "Tier 1");
    // A response without a loaded adapter.
    response.LoadedAdapterResponseInfo.reset();
    AdInfo bare = AdInfo::For(&response, "ao", AdFormat::AppOpen);
    EXPECT_EQ(bare.AdFormat, "app_open");
    EXPECT_EQ(bare.PlacementName, "n/a");
    EXPECT_EQ(bare.AdNetwork, "undefined");
    EXPECT_EQ(bare.CreativeId, "resp-7");
}

// Separates absent from empty. No response, no extras and a missing key each give the caller's
// default, but a key that is present with an empty value returns that empty value.
TEST(AdInfo, TheMediationGroupComesFromTheExtrasWithUnsetWhenMissing) {
    ResponseInfo response;
    EXPECT_EQ(AdInfo::ExtractValueFromExtras(&response, "mediation_group_name", "unset"), "unset");
    response.ResponseExtras = std::map<std::string, std::string>{{"other", "x"}};
    EXPECT_EQ(AdInfo::ExtractValueFromExtras(&response, "mediation_group_name", "unset"), "unset");
    response.ResponseExtras = std::map<std::string, std::string>{{"mediation_group_name", ""}};
    EXPECT_EQ(AdInfo::ExtractValueFromExtras(&response, "mediation_group_name", "unset"), "");
    EXPECT_EQ(AdInfo::ExtractValueFromExtras(nullptr, "mediation_group_name", "d"), "d");
}

// Builds the source with distinct values so that a swapped or forgotten field shows up. Most of
// them are carried over, and the revenue, precision and currency come from the value.
TEST(AdInfo, APaidImpressionCopiesTheAdAndConvertsMicros) {
    AdInfo original;
    original.AdUnitId = "u";
    original.AdFormat = "rewarded";
    original.MediationGroup = "g";
    original.PlacementName = "p";
    original.CreativeId = "c";
    original.AdNetwork = "pangle";
    original.FillTime = 1.25f;
    original.WaitTime = 30.5f;
    original.Country = "de";
    original.AdId = "id";
    // The amount is in millionths of the currency unit: 1,500,000 / 1,000,000 = 1.5.
    AdValue value{AdValue::PrecisionType::Precise, 1'500'000, "EUR"};
    AdInfo paid = AdInfo::FromWithValue(original, value);
    EXPECT_DOUBLE_EQ(paid.Revenue, 1.5);
    EXPECT_EQ(paid.Precision, "Precise");
    EXPECT_EQ(paid.CurrencyCode, "EUR");
    EXPECT_EQ(paid.AdUnitId, "u");
    EXPECT_EQ(paid.AdFormat, "rewarded");
    EXPECT_EQ(paid.MediationGroup, "g");
    EXPECT_EQ(paid.PlacementName, "p");
    EXPECT_EQ(paid.CreativeId, "c");
    EXPECT_EQ(paid.AdNetwork, "pangle");
    EXPECT_FLOAT_EQ(paid.FillTime, 1.25f);
    EXPECT_FLOAT_EQ(paid.WaitTime, 30.5f);
    // The country and the ad id are not carried over, although the source has both. Code that
    // needs them on a paid record must set them itself.
    EXPECT_EQ(paid.Country, "");
    EXPECT_EQ(paid.AdId, "");
    EXPECT_EQ(paid.LifetimeRevenue, 0);
    // The given record is left as it was.
    EXPECT_EQ(original.Revenue, 0);
    EXPECT_EQ(original.CurrencyCode, "");
}

// Revenue and size are left unset at first, giving 0 and "UNKNOWN". The format text is taken as
// the SDK wrote it, so it stays "REWARDED" and differs from the lower-case logging name used for
// the first SDK.
TEST(AdInfo, AnAdOfTheSecondSdkTakesItsFieldsWithDefaultsForMissingOnes) {
    LevelPlayAdInfo ad;
    ad.AdUnitId = "lp";
    ad.AdFormat = "REWARDED";
    ad.AdNetwork = "ironsource";
    ad.Country = "US";
    AdInfo info = AdInfo::For(ad);
    EXPECT_EQ(info.Revenue, 0);
    EXPECT_EQ(info.BannerAdSize, "UNKNOWN");
    EXPECT_EQ(info.AdFormat, "REWARDED");
    EXPECT_EQ(info.AdNetwork, "ironsource");
    EXPECT_EQ(info.Country, "US");
    EXPECT_EQ(info.CurrencyCode, "");
    // The missing group is an empty text here, not the "unset" used for the first SDK.
    EXPECT_EQ(info.MediationGroup, "");
    ad.Revenue = 0.004;
    ad.AdSizeDescription = "320x50";
    info = AdInfo::For(ad);
    EXPECT_DOUBLE_EQ(info.Revenue, 0.004);
    EXPECT_EQ(info.BannerAdSize, "320x50");
}

// Steps through three states of one error: not a load error gives an empty network, a load error
// without a response gives "undefined", and a load error with a loaded adapter gives the network
// found from its class name.
TEST(AdError, TheSdkErrorNamesTheNetworkOnlyForALoadError) {
    SdkAdError error;
    error.Code = 3;
    error.Message = "No fill";
    EXPECT_EQ(AdError::For("u", error).AdNetwork, "");
    error.IsLoadError = true;
    EXPECT_EQ(AdError::For("u", error).AdNetwork, "undefined");
    ResponseInfo response;
    response.LoadedAdapterResponseInfo = AdapterResponseInfo{"com.google.ads.mediation.mintegral.Adapter", "", {}};
    error.Response = response;
    AdError named = AdError::For("u", error);
    EXPECT_EQ(named.AdNetwork, "mintegral");
    EXPECT_EQ(named.Code, 3);
    EXPECT_EQ(named.Message, "No fill");
    EXPECT_EQ(named.AdUnitId, "u");

    AdError second = AdError::For("lp", LevelPlayAdError{509, "Load failed"});
    // An error of the second SDK brings no adapter to look up, so its network stays empty even for
    // a failed load.
    EXPECT_EQ(second.AdNetwork, "");
    EXPECT_EQ(second.Code, 509);
    EXPECT_EQ(second.Message, "Load failed");
}

// The unit id "u" and the network "n" are left out of the text.
TEST(AdError, ItsTextIsCodeDashMessage) { EXPECT_EQ(AdError("u", "n", 3, "M").ToString(), "3 - M"); }

TEST(AdRecords, TheEmptyRecordsAreOneSharedObjectEach) {
    // Comparing addresses shows that each call returns a reference to the same object, so an empty
    // record can be recognised by identity as well as by content.
    EXPECT_EQ(&AdInfo::Empty(), &AdInfo::Empty());
    EXPECT_EQ(&AdError::Empty(), &AdError::Empty());
    EXPECT_EQ(AdInfo::Empty().AdNetwork, "");
    EXPECT_EQ(AdInfo::Empty().Revenue, 0);
    EXPECT_EQ(AdError::Empty().Code, 0);
    EXPECT_EQ(AdError::Empty().Message, "");
}

}  // namespace
}  // namespace Larkspan::Ads
