#include "analytics/sdk/TenjinHelper.h"

#include "engine/log/Log.h"
#include "engine/sdk/AttributionSdk.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/IConsentStatus.h"
#include "framework/core/IDeviceRegion.h"
#include "framework/privacy/PrivacyHelper.h"
#include "online/server/GeoHelper.h"
#include "tests/analytics/support/ForwarderFlight.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Larkspan {
namespace {

using engine::AttributionSdk;
using testing::SwitchRow;
using testing::UseSwitches;

// Both answers start as false, so a case has to turn on what it needs. The object is installed by
// pointer and declared before its installer, which is therefore destroyed first.
struct Consent final : IConsentStatus {
    bool enabled = false;
    bool purpose1 = false;
    bool EnableCmpHelper() override { return enabled; }
    bool HasUserConsentedToPurpose1() override { return purpose1; }
};

struct Region final : IDeviceRegion {
    std::string code;
    std::string GetRegion() override { return code; }
};

void UseRelease(std::initializer_list<std::pair<std::string, engine::Value>> more = {}) {
    testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}, {"tenjinApiKey", engine::Value("attribution-key")}});
    // Only these two switches are understood; any other name is passed over without an error. They
    // are written to the environment after it has been set up.
    for (const auto& [name, value] : more) {
        if (name == "enableTenjinOptInOutUsingCmp") GlobalContext::Environment().enableTenjinOptInOutUsingCmp = value.asBool();
        if (name == "enableTenjinConsentDMA") GlobalContext::Environment().enableTenjinConsentDMA = value.asBool();
    }
}

// The calls after the instance was asked for, which every start begins with.
std::vector<std::string> StartCalls() {
    // Dropping this call leaves the lists with the calls that differ between cases. A test that
    // cares about the instance being asked for reads the SDK's calls directly.
    std::vector<std::string> calls;
    for (const auto& call : AttributionSdk::calls())
        if (call != "getInstance") calls.push_back(call);
    return calls;
}

// The texts all differ, so swapped fields show up in the JSON. PlacementName is left unset, and
// tests rely on that to see what is sent in its place.
Ads::AdInfo Impression() {
    Ads::AdInfo info;
    info.Ab = "A";
    info.AdNetwork = "net";
    info.AdUnitId = "unit";
    info.AuctionId = "auc";
    info.Country = "de";
    info.InstanceId = "i1";
    info.InstanceName = "inst";
    info.Precision = "exact";
    info.Revenue = 0.5;
    info.SegmentName = "seg";
    info.EncryptedCpm = "cpm";
    info.CurrencyCode = "USD";
    info.CreativeId = "cr";
    return info;
}

TEST(TenjinHelperTest, TheStartAppliesConsentAndOptOutThenConnects) {
    struct Case {
        const char* name;
        bool cmpSwitches;  // the build switch and the flight row
        bool cmpRuns;
        bool purpose1;
        bool optedOut;
        bool dma;
        std::vector<std::string> expected;
    };
    // The consent strings take the place of the plain opt-out: with the flow running and purpose 1
    // granted, an opted-out player gives optInOutUsingCmp and no optOut. With the flow off, the
    // same player falls back to optOut. The markets act switch always leads to a call, in or out
    // by purpose 1. Whatever applies comes before connect.
    const std::vector<Case> cases{
        {"nothing to apply", false, false, false, false, false, {"setAppStoreType(googleplay)", "connect"}},
        {"opted out", false, false, false, true, false, {"optOut", "setAppStoreType(googleplay)", "connect"}},
        {"consent strings", true, true, true, true, false, {"optInOutUsingCmp", "setAppStoreType(googleplay)", "connect"}},
        {"consent flow off", true, false, true, true, false, {"optOut", "setAppStoreType(googleplay)", "connect"}},
        {"no purpose 1", true, true, false, false, false, {"setAppStoreType(googleplay)", "connect"}},
        {"markets act, consented", false, false, true, false, true,
         {"optInGoogleDma", "setAppStoreType(googleplay)", "connect"}},
        {"markets act, not consented", false, false, false, false, true,
         {"optOutGoogleDma", "setAppStoreType(googleplay)", "connect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::TestApp app;
        UseRelease({{"enableTenjinOptInOutUsingCmp", engine::Value(c.cmpSwitches)}, {"enableTenjinConsentDMA", engine::Value(c.dma)}});
        // Both flight rows stay on throughout, so the build switches alone decide between the
        // cases.
        UseSwitches({SwitchRow("GameConfig", "EnableTenjinOptInOutUsingCMP", true),
                     SwitchRow("GameConfig", "EnableTenjinConsentDMA", true)});
        Consent consent;
        consent.enabled = c.cmpRuns;
        consent.purpose1 = c.purpose1;
        testing::InstalledForTest<IConsentStatus> installed(&consent);
        // Set before Init, so the opt-out is part of the start and not a later change.
        if (c.optedOut) PrivacyHelper::Instance().SetIsOptOut(true);
        TenjinHelper::Instance().Init();
        EXPECT_EQ(StartCalls(), c.expected);
        EXPECT_TRUE(TenjinHelper::Instance().IsInit());
        // A fatal check, because the next line takes the first instance.
        ASSERT_EQ(AttributionSdk::instances().size(), 1u);
        EXPECT_EQ(AttributionSdk::instances()[0]->apiKey(), "attribution-key") << "the key comes from the configuration";
    }
}

struct TenjinHelperEventsTest : ::testing::Test {
    engine::testing::TestApp app;
    engine::LogCapture log;
    void SetUp() override {
        UseRelease();
        // One row is present but off, and "missing_row" has none at all; neither kind of event may
        // be sent.
        UseSwitches({SwitchRow("TenjinEvents", "level_complete_7", true), SwitchRow("TenjinEvents", "level_complete_14", false),
                     SwitchRow("TenjinEvents", "early", true), SwitchRow("TenjinEvents", "late", true)});
    }
};

TEST_F(TenjinHelperEventsTest, OnlyEventsTheTableSwitchesOnAreSentAndEarlyOnesGoAtTheStart) {
    TenjinHelper& helper = TenjinHelper::Instance();
    // Logged before the start, so it has to be kept and then sent right after connect, ahead of
    // anything logged later.
    helper.LogEvent("early");
    helper.LogEvent("level_complete_14");
    // Not even the instance is asked for by logging an event.
    EXPECT_TRUE(AttributionSdk::calls().empty()) << "nothing before the start";
    helper.Init();
    helper.LogEvent("level_complete_7");
    helper.LogEvent("missing_row");
    helper.LogEvent("late");
    EXPECT_EQ(StartCalls(), (std::vector<std::string>{"setAppStoreType(googleplay)", "connect", "sendEvent(early)",
                                                      "sendEvent(level_complete_7)", "sendEvent(late)"}));
}

TEST_F(TenjinHelperEventsTest, ADebugBuildSendsNoEvent) {
    // The table row is still on from SetUp, so the debug build alone is what holds the events
    // back.
    GlobalContext::Environment().isDebugBuild = true;
    TenjinHelper& helper = TenjinHelper::Instance();
    // Logged once before and once after the start, to cover both the held-back and the direct way
    // to the SDK.
    helper.LogEvent("level_complete_7");
    helper.Init();
    helper.LogEvent("level_complete_7");
    for (const auto& call : AttributionSdk::calls()) EXPECT_EQ(call.rfind("sendEvent", 0), std::string::npos) << call;
}

TEST_F(TenjinHelperEventsTest, AnOptOutDuringTheRunAndAFocusGainReachTheSdk) {
    TenjinHelper::Instance().Init();
    PrivacyHelper::Instance().SetIsOptOut(true);
    // Losing focus is stepped on its own first. It adds no call, so the last two calls belong to
    // the gain.
    app.platform().queueFocus(false);
    app.step();
    app.platform().queueFocus(true);
    app.step();
    // The full list is used instead of StartCalls, because the second getInstance is part of what
    // is checked.
    EXPECT_EQ(AttributionSdk::calls(), (std::vector<std::string>{"getInstance", "setAppStoreType(googleplay)", "connect", "optOut",
                                                                 "getInstance", "connect"}))
        << "a focus gain asks for the instance again and connects it";
}

TEST_F(TenjinHelperEventsTest, TheImpressionFormFollowsTheMediationInUse) {
    Region region;
    region.code = "gb";
    testing::InstalledForTest<IDeviceRegion> installed(&region);
    TenjinHelper& helper = TenjinHelper::Instance();
    helper.Init();
    Ads::AdInfo info = Impression();
    // The same impression goes out once under each mediation, so the two forms can be compared
    // field by field.
    helper.SendAdmobImpression(&info, "rewarded", Ads::Mediation::LevelPlay);
    helper.SendAdmobImpression(&info, "rewarded", Ads::Mediation::AdMob);
    info.PlacementName = "revive";
    helper.SendAdmobImpression(&info, "interstitial", Ads::Mediation::AdMob);
    const auto taken = AttributionSdk::impressions();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].form, AttributionSdk::ImpressionForm::Mediation);
    // This form takes the country from the impression as it is, "de", sends an empty placement and
    // leaves out the ad format.
    EXPECT_EQ(taken[0].json,
              R"({"ab":"A","ad_network":"net","ad_unit":"unit","auction_id":"auc","country":"de","instance_id":"i1",)"
              R"("instance_name":"inst","placement":"","precision":"exact","revenue":0.5,"segment_name":"seg","encrypted_cpm":"cpm"})");
    EXPECT_EQ(taken[1].form, AttributionSdk::ImpressionForm::Generic);
    // Here the country is the device region in capitals, GB and not "de", and a missing placement
    // becomes N/A.
    EXPECT_EQ(taken[1].json,
              R"({"revenue":0.5,"ad_revenue_currency":"USD","country":"GB","network_name":"net","ad_unit_id":"unit",)"
              R"("format":"rewarded","placement":"N/A","network_placement":"N/A","creative_id":"cr","revenue_precision":"exact"})");
    // The third impression differs by having a placement, which now replaces the N/A.
    EXPECT_EQ(*taken[2].fields.asMap().get("placement").ifText(), "revive");
}

// An empty country from the lookup used to count as set and went out as "country":"".
TEST(TenjinHelperCountryTest, TheCountryIsTheLookupsElseTheDeviceRegionAndWithNeitherTheImpressionIsDropped) {
    struct Case {
        const char* name;
        const char* lookup;  // none: no answer yet
        const char* region;
        const char* country;  // none: dropped
    };
    // With both sources present the lookup wins, so "fr" beats "gb". Either one is sent in
    // capitals.
    for (const Case& c : {Case{"lookup", "fr", "gb", "FR"}, Case{"no lookup", nullptr, "gb", "GB"},
                          Case{"neither", nullptr, "", nullptr}}) {
        SCOPED_TRACE(c.name);
        engine::testing::TestApp app;
        engine::LogCapture log;
        UseRelease();
        Region region;
        region.code = c.region;
        testing::InstalledForTest<IDeviceRegion> installed(&region);
        // The lookup's answer is handed over as if the server had replied, before the impression
        // is sent. With no answer the device region has to serve.
        if (c.lookup)
            GeoHelper::Instance().OnCountryCodeReceived(
                true, std::string(R"({"status":"ok","result":{"countryCode":")") + c.lookup + R"("},"timestamp":1})", "");
        TenjinHelper::Instance().Init();
        Ads::AdInfo info = Impression();
        TenjinHelper::Instance().SendAdmobImpression(&info, "banner", Ads::Mediation::AdMob);
        const auto taken = AttributionSdk::impressions();
        // The impression's own "de" does not step in: with no lookup and no region it is dropped
        // with one log line.
        if (!c.country) {
            EXPECT_TRUE(taken.empty());
            EXPECT_EQ(log.count("Error parsing ad impression: "), 1);
            continue;
        }
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(*taken[0].fields.asMap().get("country").ifText(), c.country);
    }
}

TEST_F(TenjinHelperEventsTest, ImpressionsWaitOnlyOnceTheInstanceExists) {
    Region region;
    region.code = "us";
    testing::InstalledForTest<IDeviceRegion> installed(&region);
    TenjinHelper& helper = TenjinHelper::Instance();
    Ads::AdInfo info = Impression();
    info.PlacementName = "dropped";
    // No instance exists yet, so this one is lost and not held back.
    helper.SendAdmobImpression(&info, "banner", Ads::Mediation::AdMob);
    helper.SendAdmobImpression(nullptr, "banner", Ads::Mediation::AdMob);
    // Creates the instance without starting it, and from here on impressions are kept until Init.
    helper.TenjinInstance();
    info.PlacementName = "kept";
    helper.SendAdmobImpression(&info, "banner", Ads::Mediation::AdMob);
    // An empty ad format is refused, so of the calls made before Init only "kept" survives.
    helper.SendAdmobImpression(&info, "", Ads::Mediation::AdMob);
    EXPECT_TRUE(AttributionSdk::impressions().empty());
    helper.LogEvent("early");
    helper.Init();
    info.PlacementName = "after";
    helper.SendAdmobImpression(&info, "banner", Ads::Mediation::AdMob);
    const auto taken = AttributionSdk::impressions();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(*taken[0].fields.asMap().get("placement").ifText(), "kept");
    EXPECT_EQ(*taken[1].fields.asMap().get("placement").ifText(), "after");
    const auto calls = StartCalls();
    // The last four calls are enough, since they begin at connect. For "early" to come first, the
    // start has to send the held events before the held impressions, whichever was added first.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"connect", "sendEvent(early)", "impression(Generic)", "impression(Generic)"}))
        << "kept events go first, then kept impressions";
}

TEST_F(TenjinHelperEventsTest, ImpressionsFromAnAdThreadDuringTheStartAreNeitherLostNorSentTwice) {
    Region region;
    region.code = "us";
    testing::InstalledForTest<IDeviceRegion> installed(&region);
    TenjinHelper& helper = TenjinHelper::Instance();
    // Needed before the thread starts: impressions without an instance are dropped, and the final
    // count would fall short of 300.
    helper.TenjinInstance();
    constexpr int kCount = 300;
    // The thread fills in its own AdInfo, so the helper is the only object both threads work on.
    std::thread adThread([&] {
        Ads::AdInfo info = Impression();
        for (int i = 0; i < kCount; ++i) helper.SendAdmobImpression(&info, "banner", Ads::Mediation::AdMob);
    });
    // Runs while the other thread is sending, so some impressions may be held and others go
    // straight out. The split varies from run to run, but the sum must not.
    helper.Init();
    adThread.join();
    // Counted only after the join, when the last send has returned. Fewer than 300 would mean a
    // loss at the changeover, more would mean one sent both from the queue and directly.
    EXPECT_EQ(AttributionSdk::impressions().size(), static_cast<size_t>(kCount));
}

}  // namespace
}  // namespace Larkspan
