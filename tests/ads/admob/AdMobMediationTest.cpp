/*
 * Runs the AdMob start-up and consent code against a scripted AdSdk and checks what it reports and
 * calls. The fixture installs the AdMob module, gets an initializer for it and collects every
 * success and failure its callbacks deliver. Most start-up tests set the script, call Start and
 * then step frames until enough outcomes have arrived, while the report table hands each status
 * straight to Evaluate. The consent test takes the other route, calling a utility's setters and
 * comparing the SDK's call log. That script and log are static state shared by all of them, so the
 * script has to be set before the attempt that is to read it.
 */
#include "ads/admob/AdMobMediation.h"

#include "ads/admob/AdMobInstall.h"
#include "engine/sdk/AdSdk.h"
#include "engine/testing/TestApp.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

using engine::AdSdk;
using Adapters = std::map<std::string, AdSdk::AdapterStatus>;
// Key of the SDK's own entry in the adapter map. It weighs more than the others: when it is
// present and not ready the whole start-up fails, while another adapter that is not ready is only
// listed in the success report.
constexpr const char* kOwn = "com.google.android.gms.ads.MobileAds";

AdSdk::AdapterStatus Ready(int latency) { return {AdSdk::AdapterState::Ready, "", latency}; }
AdSdk::AdapterStatus NotReady(const std::string& description) { return {AdSdk::AdapterState::NotReady, description, 0}; }

class AdMobStartUp : public ::testing::Test {
protected:
    // Declared first, so it is built before the initializer and the result lists and destroyed
    // after them.
    engine::testing::TestApp app;
    std::shared_ptr<MediationInitializer> initializer;
    std::vector<MediationInitializationSuccessResult> successes;
    std::vector<MediationInitializationFailedResult> failures;

    void SetUp() override {
        // Has to come before For, which can only hand out the AdMob types while the module is
        // installed.
        InstallAdMob();
        // The same back-off arguments give delays of 4, 8, 16 and so on up to 256 in
        // ExponentialBackoffTest.
        initializer = MediationInitializer::For(SerializableAdsConfiguration(Mediation::AdMob, "key"), ExponentialBackoff(1, 8, 2));
    }
    void Start() {
        initializer->Initialize([&](const MediationInitializationSuccessResult& r) { successes.push_back(r); },
                                [&](const MediationInitializationFailedResult& r) { failures.push_back(r); }, "key");
    }
    size_t Outcomes() const { return successes.size() + failures.size(); }
    // The count is cumulative over both lists since they were last cleared, so a test waiting for
    // a retry after one failure asks for 2, not 1.
    bool WaitForOutcomes(size_t count) {
        return test_support::stepUntil(app, [&] { return Outcomes() >= count; }, 100'000, 0.25);
    }
};

TEST_F(AdMobStartUp, TheAdMobMediationGetsTheSdkInitializerAndTheConsentUtility) {
    EXPECT_NE(std::dynamic_pointer_cast<AdMobMediationInitializer>(initializer), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AdMobMediationUtility>(MediationUtility::For(Mediation::AdMob)), nullptr);
    // The choice is made when For is called, so asking again after the uninstall is enough to see
    // the fallback.
    UninstallAdMob();
    EXPECT_EQ(std::dynamic_pointer_cast<AdMobMediationUtility>(MediationUtility::For(Mediation::AdMob)), nullptr)
        << "without the SDK's module the mediation gets the empty utility";
}

TEST_F(AdMobStartUp, TheSdkCompletionIsEvaluatedOnTheMainThreadAtALaterFrame) {
    AdSdk::script().adapters = {{kOwn, Ready(3)}, {"com.applovin.mediation.ApplovinAdapter", Ready(120)}};
    Start();
    // The SDK call is made inside Start itself; only the evaluation of its answer waits for a
    // frame.
    EXPECT_EQ(AdSdk::calls(), std::vector<std::string>{"initialize"});
    EXPECT_EQ(Outcomes(), 0u) << "the SDK answers on its own thread, the report comes on a frame";
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0].Mediation, "Google");
    // The SDK's own entry counts as an adapter too.
    EXPECT_EQ(successes[0].NumberOfAdapters, 2);
    // Entries come in the map's key order, not in the order written above: "com.applovin" sorts
    // before "com.google", so 120 precedes 3. The SDK's own key names no ad network and is
    // reported as "undefined".
    EXPECT_EQ(successes[0].AdapterLatencies, "applovin.120;undefined.3;");
    EXPECT_FALSE(successes[0].IsReinit);
}

// One adapter map and the report it must give. For a row that fails only errorMessage is compared;
// the counts and lists are there to fill the row.
struct ReportCase {
    const char* name;
    std::optional<Adapters> adapters;  // none: the SDK reports no status
    bool succeeds;
    int adapterCount, readyCount;
    const char* latencies;
    const char* failedAdapters;
    const char* failedDescriptions;
    const char* failedStates;
    const char* errorMessage;
};

// The own entry decides first: with it not ready, a ready vungle adapter does not save the start.
// An absent own entry or an empty map still succeeds. In the mixed row pangle and chartboost give
// "pangle.120;chartboost.5;", while mintegral is left out of the latencies and goes into the three
// failed lists under its full key. Each list closes every item with a semicolon.
TEST_F(AdMobStartUp, TheStartUpReportFollowsTheAdapterMap) {
    const ReportCase cases[] = {
        {"no status", std::nullopt, false, 0, 0, "", "", "", "",
         "Google.MobileAds failed to initialize due to InitializationStatus being null."},
        {"own entry not ready", Adapters{{kOwn, NotReady("no network")}, {"com.vungle.Adapter", Ready(5)}}, false, 0, 0,
         "", "", "", "",
         "com.google.android.gms.ads.MobileAds adapter failed to initialize with description 'no network'."},
        {"no own entry", Adapters{{"com.vungle.Adapter", Ready(5)}}, true, 1, 1, "vungle.5;", "", "", "", ""},
        {"two ready, one not", Adapters{{"a.pangle.Adapter", Ready(120)}, {"b.mintegral.Adapter", NotReady("timed out")},
                                         {"c.chartboost.Adapter", Ready(5)}},
         true, 3, 2, "pangle.120;chartboost.5;", "b.mintegral.Adapter;", "timed out;", "NotReady;", ""},
        {"empty map", Adapters{}, true, 0, 0, "", "", "", "", ""},
    };
    Start();  // the callbacks; the SDK's own answer waits for a frame, and none is stepped
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one initializer and its callbacks, so results of the previous row would
        // break the size checks below.
        successes.clear();
        failures.clear();
        // The rows bypass the SDK's answer by calling Evaluate, which is reached through the AdMob
        // type.
        auto* admob = dynamic_cast<AdMobMediationInitializer*>(initializer.get());
        ASSERT_NE(admob, nullptr);
        admob->Evaluate(c.adapters ? std::optional<AdSdk::InitializationStatus>(AdSdk::InitializationStatus{*c.adapters})
                                   : std::nullopt);
        // A failure carries a mediation, code and message but no adapter lists, hence the early
        // continue.
        if (!c.succeeds) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].Mediation, "Google");
            EXPECT_EQ(failures[0].ErrorCode, 0);
            EXPECT_EQ(failures[0].ErrorMessage, c.errorMessage);
            EXPECT_TRUE(successes.empty());
            continue;
        }
        ASSERT_EQ(successes.size(), 1u);
        const auto& r = successes[0];
        EXPECT_EQ(r.Mediation, "Google");
        EXPECT_EQ(r.NumberOfAdapters, c.adapterCount);
        EXPECT_EQ(r.NumberOfAdaptersReady, c.readyCount);
        EXPECT_EQ(r.AdapterLatencies, c.latencies);
        EXPECT_EQ(r.FailedAdapters, c.failedAdapters);
        EXPECT_EQ(r.FailedAdapterDescriptions, c.failedDescriptions);
        EXPECT_EQ(r.FailedAdapterStates, c.failedStates);
    }
}

TEST_F(AdMobStartUp, AFailedStartIsRetriedAndTheLaterSuccessIsAReinit) {
    AdSdk::script().missingStatus = true;
    Start();
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].IsReinit);
    // Changed before any further frame is stepped, so the retry made inside the next wait finds a
    // status.
    AdSdk::script().missingStatus = false;
    AdSdk::script().adapters = {{kOwn, Ready(1)}};
    ASSERT_TRUE(WaitForOutcomes(2)) << "the base retries after its back-off";
    ASSERT_EQ(successes.size(), 1u);
    // IsReinit marks a report after the first attempt, even though no earlier attempt succeeded.
    EXPECT_TRUE(successes[0].IsReinit);
    EXPECT_EQ(AdSdk::calls(), (std::vector<std::string>{"initialize", "initialize"}));
}

TEST_F(AdMobStartUp, ADeviceWithoutTheSdkFailsEveryAttempt) {
    AdSdk::script().installed = false;
    Start();
    // Two outcomes without a success means both are failures, so index 1 exists below.
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_TRUE(successes.empty());
    EXPECT_TRUE(failures[1].IsReinit);
}

// Keeps the log's order and drops other calls such as "initialize". The rfind with position 0 can
// match only at the start, so it is a prefix test.
std::vector<std::string> PrivacyCalls() {
    std::vector<std::string> privacy;
    for (const auto& call : AdSdk::calls())
        if (call.rfind("privacy(", 0) == 0) privacy.push_back(call);
    return privacy;
}

struct PrivacyCase {
    const char* name;
    std::function<void(MediationUtility&)> call;
    std::vector<std::string> expected;
};

TEST(AdMobConsent, ThePrivacySettersAreCalledInOrderWithTheirValues) {
    // Networks differ in polarity and format. For do-not-sell "true", AppLovin gets doNotSell=true
    // but EngineAds gets consent=false, and the US privacy string has Y in its third place (1YYN
    // against 1YNN). "True" with a capital counts as no opt-out everywhere, yet IronSource
    // receives the text unchanged. On a refusal DTExchange clears its stored data instead of
    // taking the string, while LiftoffMonetize still gets it.
    const PrivacyCase cases[] = {
        {"consent given",
         [](MediationUtility& u) { u.SetConsent(true, "TCF-STRING"); },
         {"privacy(AppLovin.hasUserConsent=true)", "privacy(Chartboost.gdprDataUse=Behavioral)",
          "privacy(DTExchange.gdprConsent=true)", "privacy(DTExchange.gdprConsentString=TCF-STRING)",
          "privacy(EngineAds.gdpr.consent=true)", "privacy(LiftoffMonetize.gdprStatus=true,TCF-STRING)",
          "privacy(IronSource.consent=true)", "privacy(Mintegral.consentStatus=true)"}},
        {"consent refused clears the stored consent data",
         [](MediationUtility& u) { u.SetConsent(false, "TCF-STRING"); },
         {"privacy(AppLovin.hasUserConsent=false)", "privacy(Chartboost.gdprDataUse=NonBehavioral)",
          "privacy(DTExchange.gdprConsent=false)", "privacy(DTExchange.clearGdprConsentData=)",
          "privacy(EngineAds.gdpr.consent=false)", "privacy(LiftoffMonetize.gdprStatus=false,TCF-STRING)",
          "privacy(IronSource.consent=false)", "privacy(Mintegral.consentStatus=false)"}},
        {"do not sell",
         [](MediationUtility& u) { u.SetDoNotSell("true"); },
         {"privacy(AppLovin.doNotSell=true)", "privacy(Chartboost.ccpaDataUse=OptOutSale)",
          "privacy(DTExchange.usPrivacyString=1YYN)", "privacy(Pangle.paConsent=0)",
          "privacy(EngineAds.privacy.consent=false)", "privacy(LiftoffMonetize.ccpaStatus=false)",
          "privacy(IronSource.do_not_sell=true)", "privacy(Bigo.ccpaConsent=false)"}},
        {"only the exact text \"true\" is do-not-sell; the metadata keeps the text",
         [](MediationUtility& u) { u.SetDoNotSell("True"); },
         {"privacy(AppLovin.doNotSell=false)", "privacy(Chartboost.ccpaDataUse=OptInSale)",
          "privacy(DTExchange.usPrivacyString=1YNN)", "privacy(Pangle.paConsent=1)",
          "privacy(EngineAds.privacy.consent=true)", "privacy(LiftoffMonetize.ccpaStatus=true)",
          "privacy(IronSource.do_not_sell=True)", "privacy(Bigo.ccpaConsent=true)"}},
    };
    for (const PrivacyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with a new app and install, because the comparison covers the whole
        // privacy log and must see this row's calls alone.
        engine::testing::TestApp app;
        InstallAdMob();
        auto utility = MediationUtility::For(Mediation::AdMob);
        c.call(*utility);
        EXPECT_EQ(PrivacyCalls(), c.expected);
    }
}

}  // namespace
}  // namespace Larkspan::Ads
