/*
 * Checks how an initializer starts a mediation SDK and retries after failures, with a scripted SDK
 * that counts attempts and lets the test decide each result. A failure sets up a retry on game
 * time, so the tests step frames until the attempt count rises and measure the time between. The
 * rest checks which class a mediation gets, depending on whether SDK classes are installed for it.
 */
#include "ads/mediation/MediationInitializer.h"

#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

class Initializer : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    // Must be declared before the initializer: its constructor installs the AdMob classes that
    // For() then builds from.
    ads_testing::ScriptedMediation sdk;
    std::shared_ptr<MediationInitializer> initializer =
        MediationInitializer::For(SerializableAdsConfiguration(Mediation::AdMob, "k"), ExponentialBackoff(1, 8, 2));
    std::vector<std::string> outcomes;

    void Start(const std::string& key = "key-1") {
        initializer->Initialize(
            [&](const MediationInitializationSuccessResult& r) { outcomes.push_back(std::string("ok reinit=") + (r.IsReinit ? "1" : "0")); },
            [&](const MediationInitializationFailedResult& r) {
                outcomes.push_back(std::string("fail reinit=") + (r.IsReinit ? "1" : "0") + " " + std::to_string(r.ErrorCode));
            },
            key);
    }
    // Seconds of game time until the SDK is asked again (frames of a quarter second).
    double SecondsUntilNextAttempt() {
        const int before = sdk.initializer->Attempts();
        const double start = engine::Time::time();
        app.runUntil([&] { return sdk.initializer->Attempts() > before; }, 2000, 0.25);
        return sdk.initializer->Attempts() > before ? engine::Time::time() - start : -1;
    }
};

TEST_F(Initializer, StartsAtOnceWithTheKey) {
    ASSERT_EQ(initializer, sdk.initializer);
    Start();
    EXPECT_EQ(sdk.journal, std::vector<std::string>{"StartInternal(key-1)"});
    EXPECT_TRUE(outcomes.empty());
}

// The first outcome has reinit=0 and the later ones 1. Waits double from 4 s, and the success puts
// the next one back to 4. The tolerance of 0.26 covers one quarter-second frame.
TEST_F(Initializer, FailuresRetryAfterGrowingDelaysUntilASuccessResetsThem) {
    Start();
    std::vector<double> waits;
    for (int i = 0; i < 3; ++i) {
        sdk.initializer->Fail(100 + i);
        waits.push_back(SecondsUntilNextAttempt());
    }
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_NEAR(waits[0], 4, 0.26);
    EXPECT_NEAR(waits[1], 8, 0.26);
    EXPECT_NEAR(waits[2], 16, 0.26);
    sdk.initializer->Succeed();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"fail reinit=0 100", "fail reinit=1 101", "fail reinit=1 102", "ok reinit=1"}));
    sdk.initializer->Fail();
    EXPECT_NEAR(SecondsUntilNextAttempt(), 4, 0.26);
    EXPECT_EQ(sdk.journal.back(), "StartInternal(key-1)");
}

// Doubling from 4 s reaches 256 at index 6; index 8 would be 1024 without the cap.
TEST_F(Initializer, TheLongestWaitIs256Seconds) {
    Start();
    std::vector<double> waits;
    for (int i = 0; i < 9; ++i) {
        sdk.initializer->Fail();
        waits.push_back(SecondsUntilNextAttempt());
    }
    EXPECT_NEAR(waits[6], 256, 0.26);
    EXPECT_NEAR(waits[8], 256, 0.26);
}

TEST_F(Initializer, ARetryWaitsOnGameTimeSoAPausedGameHoldsIt) {
    Start();
    sdk.initializer->Fail();
    engine::Time::setTimeScale(0);
    // 25 s of frames, well past the 4 s wait, yet no attempt is made and the full wait still
    // remains once time runs again.
    app.runFrames(100, 0.25);
    EXPECT_EQ(sdk.initializer->Attempts(), 1);
    engine::Time::setTimeScale(1);
    EXPECT_NEAR(SecondsUntilNextAttempt(), 4, 0.26);
}

// The second call starts attempt 2 at once without cancelling the retry already waiting, which
// becomes attempt 3. The old callbacks keep only the failure from before the replacement.
TEST_F(Initializer, ASecondInitializeReplacesCallbacksAndKeyAndTheWaitingRetryUsesThem) {
    Start("old");
    sdk.initializer->Fail();
    std::vector<std::string> second;
    initializer->Initialize([&](const MediationInitializationSuccessResult&) { second.push_back("ok"); },
                            [&](const MediationInitializationFailedResult&) { second.push_back("fail"); }, "new");
    EXPECT_EQ(sdk.journal.back(), "StartInternal(new)") << "a new attempt at once";
    app.runUntil([&] { return sdk.initializer->Attempts() == 3; }, 100, 0.25);
    EXPECT_EQ(sdk.journal.back(), "StartInternal(new)") << "the waiting retry uses the new key";
    sdk.initializer->Succeed();
    EXPECT_EQ(second, std::vector<std::string>{"ok"});
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail reinit=0 1"});
}

TEST(MediationInitializerFor, NoneAndMaxGetTheInitializerThatNeverCallsBack) {
    engine::testing::TestApp app;
    ads_testing::ScriptedMediation sdk;
    // LevelPlay belongs here because the scripted classes are installed for AdMob only; a
    // mediation without installed classes gets the silent ones too.
    for (Mediation m : {Mediation::None, Mediation::MAX, Mediation::LevelPlay}) {
        auto initializer = MediationInitializer::For(SerializableAdsConfiguration(m, "k"), ExponentialBackoff(1, 8, 2));
        EXPECT_NE(dynamic_cast<EmpyMediationInitializer*>(initializer.get()), nullptr) << static_cast<int>(m);
        bool called = false;
        initializer->Initialize([&](const auto&) { called = true; }, [&](const auto&) { called = true; }, "k");
        app.runFrames(10);
        EXPECT_FALSE(called);
        EXPECT_NE(dynamic_cast<EmptyMediationUtility*>(MediationUtility::For(m).get()), nullptr);
    }
    EXPECT_TRUE(sdk.journal.empty());
}

TEST(MediationUtilityFor, TheMediationsUtilityGetsTheChoices) {
    engine::testing::TestApp app;
    // Installed for LevelPlay this time, so the same lookup now finds a real utility, and the
    // strings must arrive unchanged.
    ads_testing::ScriptedMediation sdk(Mediation::LevelPlay);
    auto utility = MediationUtility::For(Mediation::LevelPlay);
    utility->SetConsent(true, "TCF-1");
    utility->SetDoNotSell("false");
    EXPECT_EQ(sdk.journal, (std::vector<std::string>{"SetConsent(true,TCF-1)", "SetDoNotSell(false)"}));
}

}  // namespace
}  // namespace Larkspan::Ads
