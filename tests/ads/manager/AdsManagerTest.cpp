/*
 * Drives the ads manager and the app-open manager inside a simulated app, with a scripted client
 * in the SDK's place and a recording game behind the manager. Calls into the game and the
 * completion callbacks a test hands over go into one shared log, so a test can check the order
 * between them. Time moves only when a test steps frames or advances the clock. Singletons and
 * once-per-run decisions outlive a single query, so tests with several independent cases restart
 * the app, or build a new one, and set everything up again.
 */
#include "ads/manager/AdsManager.h"

#include "ads/manager/AdsEvents.h"
#include "ads/manager/AppOpenAdsManager.h"
#include "ads/manager/IAdsGameServices.h"
#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"
#include "tests/support/ScriptedAdsClient.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::ScriptedAdsClient;

// The game's side as the ads manager sees it, recording each call in order.
struct RecordingGame final : Larkspan::IAdsGameServices {
    // Null until the fixture's SetUp points it at the log; each recording call writes through it
    // unchecked, so the game must not be used before that.
    std::vector<std::string>* log = nullptr;
    bool gameStarted = false;
    bool chatOpen = false;
    void PauseAudio(bool paused) override { log->push_back(paused ? "pause audio" : "resume audio"); }
    void TmpCloseSoundEffect() override { log->push_back("mute sounds"); }
    void TmpOpenSoundEffect() override { log->push_back("unmute sounds"); }
    void PlayRandomMusic() override { log->push_back("music"); }
    bool IsGameStarted() override { return gameStarted; }
    bool IsOpeningSupportChat() override { return chatOpen; }
};

// Builds the flight reply as JSON text from (table, row) pairs. Pairs that name the same table
// stay separate entries in the list, so a test can give two EnableFeatures rows.
std::string FlightWith(const std::vector<std::pair<std::string, std::string>>& rows) {
    engine::ValueList summary;
    for (const auto& [table, row] : rows)
        summary.push_back(engine::Value::map({{"dataType", engine::Value(table)}, {"dataValue", engine::Value(row)}}));
    return R"({"status":"ok","timestamp":1,"result":)" +
           engine::Json::write(engine::Value::map({{"flight", engine::Value(1)}, {"summaryData", engine::Value(summary)}})).value() +
           "}";
}

class AdsManagerTest : public ::testing::Test {
protected:
    // The app is declared before the game and its installation, so it is built first and destroyed
    // last. The installation keeps the game's address and is declared after it for the same
    // reason.
    explicit AdsManagerTest(engine::testing::TestAppOptions options = {})
        : app(std::move(options)), installedGame(&game) {}

    // The log and the scripted client are in place before the manager is created, so they also
    // cover what it does while being added. Tests that restart the app call this again: client and
    // manager are then new, but the log keeps its earlier entries.
    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        game.log = &log;
        ads = ScriptedAdsClient::Install();
        manager = engine::SceneObject::create("AdsManager")->addComponent<AdsManager>();
    }
    // Only supplies the data. A test whose flight may already have been loaded calls
    // ReloadFlightData afterwards.
    void UseFlight(const std::vector<std::pair<std::string, std::string>>& rows) {
        engine::Resources::add("flight", FlightWith(rows));
    }
    // Steps whole quarter-second frames, rounding up: Wait(5.5) is 22 frames, and Wait(0.3) would
    // be 2, half a second.
    void Wait(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) app.step(0.25);
    }
    std::function<void(bool)> Success() {
        return [this](bool earned) { log.push_back(earned ? "success true" : "success false"); };
    }
    std::function<void()> Closed() {
        return [this] { log.push_back("closed"); };
    }

    engine::testing::TestApp app;
    RecordingGame game;
    Larkspan::testing::InstalledForTest<Larkspan::IAdsGameServices> installedGame;
    std::vector<std::string> log;
    std::shared_ptr<ScriptedAdsClient> ads;
    // Not deleted by the fixture; after an app restart it must be replaced through SetUp before
    // further use.
    AdsManager* manager = nullptr;
};

// Pins both limits of the decision: 1600 MB is low-end and 1601 MB is not, while OpenGL ES 2.0 or
// lower is low-end even with 4096 MB. Turning segmentation off, or EnableRvInSLED on, gives false
// even for 1024 MB with ES 2.0.
TEST(AdsManagerLowEndTest, DecisionFromSwitchesMemoryAndGraphics) {
    struct Case {
        const char* segmentation;  // EnableDeviceSegmentation cell, "" for none
        const char* rvInSled;
        int memory;
        const char* graphics;
        bool led;
    };
    const Case cases[] = {
        {"", "", 4096, "OpenGL ES 3.2", false},    {"", "", 1600, "OpenGL ES 3.2", true},
        {"", "", 1601, "OpenGL ES 3.2", false},    {"", "", 4096, "OpenGL ES 2.0 V@1", true},
        {"", "", 4096, "OpenGL ES 1.1", true},     {"False", "", 1024, "OpenGL ES 2.0", false},
        {"", "True", 1024, "OpenGL ES 2.0", false},
    };
    // The identity is given when the app is built and the decision is kept for the run, so each
    // case needs an app of its own.
    for (const auto& c : cases) {
        engine::testing::TestAppOptions options;
        options.identity.systemMemoryMegabytes = c.memory;
        options.identity.graphicsDeviceVersion = c.graphics;
        engine::testing::TestApp app(options);
        Larkspan::testing::UseEnvironment();
        // A row unrelated to the decision, so the flight has content even in cases that set
        // neither switch.
        std::vector<std::pair<std::string, std::string>> rows = {{"GameConfig", "pk_id=Other;value=1;"}};
        // Tests the first character: an empty string adds no row at all, which differs from a row
        // with an empty value.
        if (*c.segmentation) rows.push_back({"EnableFeatures", std::string("pk_id=EnableDeviceSegmentation;value=") + c.segmentation + ";"});
        if (*c.rvInSled) rows.push_back({"EnableFeatures", std::string("pk_id=EnableRvInSLED;value=") + c.rvInSled + ";"});
        engine::Resources::add("flight", FlightWith(rows));
        SCOPED_TRACE(std::to_string(c.memory) + " " + c.graphics);
        EXPECT_EQ(AdsManager::CheckIfLED(), c.led);
        EXPECT_EQ(AdsManager::IsLED(), c.led);
    }
}

// 1024 MB decides for low-end. The forced false then wins over the device until it is unset.
TEST(AdsManagerLowEndTest, DecidedOncePerRun) {
    engine::testing::TestAppOptions options;
    options.identity.systemMemoryMegabytes = 1024;
    engine::testing::TestApp app(options);
    Larkspan::testing::UseEnvironment();
    EXPECT_TRUE(AdsManager::IsLED());
    AdsManager::SetLEDDecision(false);
    EXPECT_FALSE(AdsManager::IsLED());
    AdsManager::SetLEDDecision(std::nullopt);
    EXPECT_TRUE(AdsManager::IsLED()) << "unset: the next query decides again";
}

// Follows one request through its whole life. The close is only noted when the SDK reports it; the
// next frame delivers the result, restores music and sounds, and calls the close callback last.
// That frame runs with the time scale still at 0, so delivery must not depend on scaled time.
TEST_F(AdsManagerTest, RewardedVideoStopsTimeAndSoundAndReportsOneFrameAfterItsClose) {
    ads->rewardedReady = true;
    manager->ShowRV("revive", Success(), Closed());
    EXPECT_EQ(log, (std::vector<std::string>{"pause audio", "mute sounds"}));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(manager->IsPlayingVideoAd);
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 1);
    EXPECT_EQ(manager->_lastSource, "revive");
    ads->FinishRewardedVideo(true);
    EXPECT_EQ(log.size(), 2u) << "nothing until the next frame";
    app.step();
    EXPECT_EQ(log, (std::vector<std::string>{"pause audio", "mute sounds", "success true", "music", "unmute sounds",
                                             "closed"}));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // The playing flag is checked one frame after the callbacks; its value during the reporting
    // frame is left open here.
    app.step();
    EXPECT_FALSE(manager->IsPlayingVideoAd);
    // A second close report finds no request left, so the log stays at its six entries.
    ads->FinishRewardedVideo(true);
    app.step();
    EXPECT_EQ(log.size(), 6u) << "a request completes once";
}

TEST_F(AdsManagerTest, RewardedVideoClosedWithoutTheRewardOrFailingReportsFalse) {
    ads->rewardedReady = true;
    manager->ShowRV("double_coin", Success(), Closed());
    ads->FinishRewardedVideo(false);
    app.step();
    // Entries 0 and 1 are the pause and the mute from ShowRV, so the result is entry 2.
    EXPECT_EQ(log[2], "success false");
    log.clear();
    manager->ShowRV("double_coin", Success(), Closed());
    // Unlike a close, a failed show completes inside this call: the log is compared without
    // stepping a frame.
    ads->FailRewardedVideo("no fill at show");
    EXPECT_EQ(log, (std::vector<std::string>{"pause audio", "mute sounds", "success false", "music", "unmute sounds",
                                             "closed"}));
    EXPECT_EQ(manager->_lastRewardedVideoAdError, "no fill at show");
}

// The second request must not overwrite the first one's callbacks. Each true adds 1 to successes,
// so 2 means both were told of the reward, and the extra frames would expose a repeated
// completion.
TEST_F(AdsManagerTest, TwoRequestsBeforeTheCloseBothCompleteOnce) {
    ads->rewardedReady = true;
    int successes = 0, closes = 0;
    for (int i = 0; i < 2; ++i)
        manager->ShowRV("revive", [&](bool earned) { successes += earned; }, [&] { ++closes; });
    ads->FinishRewardedVideo(true);
    app.runFrames(3);
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(closes, 2);
}

// With nothing to show, the callbacks run inside ShowRV, and audio and time are never stopped. The
// number after the slash is the event's adsType cast to int.
TEST_F(AdsManagerTest, NoVideoReportsANoFillAndFalseAtOnce) {
    std::vector<std::string> noFills;
    Larkspan::EventCenter::RegisterEvent<OnAdsNoFillEvent>(Larkspan::EventCallbackWithData<OnAdsNoFillEvent>(
        this, this, [&](OnAdsNoFillEvent& e) { noFills.push_back(e.source + "/" + std::to_string(static_cast<int>(e.adsType))); }));
    manager->ShowRV("skin_unlock", Success(), Closed());
    EXPECT_EQ(log, (std::vector<std::string>{"success false", "closed"}));
    EXPECT_EQ(noFills, (std::vector<std::string>{"skin_unlock/2"}));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// The reward is given as if the video had been watched. Music and sounds come back before the
// callbacks here, whereas after a real video the result is reported first.
TEST_F(AdsManagerTest, LowEndDeviceGrantsAReadyVideoWithoutShowingIt) {
    AdsManager::SetLEDDecision(true);
    ads->rewardedReady = true;
    manager->ShowRV("revive", Success(), Closed());
    EXPECT_EQ(log, (std::vector<std::string>{"music", "unmute sounds", "success true", "closed"}));
    EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 0);
    // A low-end interstitial only restarts the pacing clock and closes.
    EXPECT_TRUE(manager->ShowInterstitialAd("game_complete", Success(), Closed()));
    EXPECT_EQ(ads->CallCount("ShowInterstitialAd"), 0);
    EXPECT_EQ(log.back(), "closed");
}

// The fallback depends on both the source and the time spent loading: 10 s is too short and 15.5 s
// is enough for "revive", while "skin_unlock" stays ineligible after the same wait.
TEST_F(AdsManagerTest, EntryBasedSourcesFallBackToAnInterstitialAfterTheTimeout) {
    UseFlight({{"EnableFeatures", "pk_id=RVSwitchToIntEnabled;value=True;"}});
    ads->interstitialReady = true;
    // Starts the loading clock by hand at the present moment, so the waits below measure from
    // here.
    manager->rvLoadStartTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    Wait(10);
    EXPECT_FALSE(manager->IsRvIntFallbackEligible("revive"));
    Wait(5.5);
    EXPECT_TRUE(manager->IsRvIntFallbackEligible("revive"));
    EXPECT_FALSE(manager->IsRvIntFallbackEligible("skin_unlock"));
    // No rewarded video was made ready, so the request goes to the interstitial and still keeps
    // its own source name.
    manager->ShowRV("revive", Success(), Closed());
    EXPECT_EQ(ads->CallCount("ShowInterstitialAd"), 1);
    EXPECT_EQ(manager->_lastSource, "revive");
    ads->CloseInterstitial();
    // An interstitial pauses audio without muting sounds, and its close is reported with no frame
    // in between. The caller gets a reward of true, as from a video.
    EXPECT_EQ(log, (std::vector<std::string>{"pause audio", "success true", "resume audio", "closed"}));
    EXPECT_FALSE(manager->IsRvIntFallbackEligible("revive")) << "the close restarts the loading clock";
}

// Separates the reasons for a refusal: an ad that is not ready posts a no-fill event, while the
// first-level rule returns false silently.
TEST_F(AdsManagerTest, PostGameInterstitialWaitsForItsFirstLevelAndItsDelay) {
    std::vector<std::string> noFills;
    Larkspan::EventCenter::RegisterEvent<OnAdsNoFillEvent>(Larkspan::EventCallbackWithData<OnAdsNoFillEvent>(
        this, this, [&](OnAdsNoFillEvent& e) { noFills.push_back(e.source); }));
    EXPECT_FALSE(manager->TryShowInterstitial(Closed()));
    EXPECT_EQ(noFills, std::vector<std::string>{"game_complete"}) << "nothing ready is a no-fill";
    ads->interstitialReady = true;
    // Long enough to satisfy the delay, which leaves the missing completed level as the only
    // reason to refuse.
    Wait(40);
    EXPECT_FALSE(manager->TryShowInterstitial(Closed())) << "no completed level yet";
    EXPECT_EQ(noFills.size(), 1u) << "held back by the first-game rule posts nothing";

    Larkspan::SaveDataHelper::Instance().SetInt("LeveCompleteCount", 1);
    // The ad closes during the show call, so the close callback is already logged when the call
    // returns.
    ads->interstitialClosesAtOnce = true;
    EXPECT_TRUE(manager->TryShowInterstitial(Closed()));
    EXPECT_EQ(log.back(), "closed");
    Wait(20);
    EXPECT_FALSE(manager->TryShowInterstitial(Closed())) << "20 s after the last one";
    // Brings the gap since the last ad to 31 s; together with the refusal at 20 s this brackets
    // the default delay.
    Wait(11);
    EXPECT_TRUE(manager->TryShowInterstitial(Closed()));
}

// A configured 0 must not mean "no delay". If it were adopted, the attempt at 40 s would show an
// ad; with 45 kept, that one is refused and the one at 46 s passes.
TEST_F(AdsManagerTest, ADelayOfZeroKeepsTheLastPositiveDelay) {
    UseFlight({{"GameConfig", "pk_id=adShowInterstitialDelay;value=0;"}});
    Larkspan::SaveDataHelper::Instance().SetInt("LeveCompleteCount", 1);
    ads->interstitialReady = true;
    manager->showInterstitialDelay = 45;
    Wait(40);
    EXPECT_FALSE(manager->TryShowInterstitial(Closed()));
    Wait(6);
    EXPECT_TRUE(manager->TryShowInterstitial(Closed()));
    EXPECT_EQ(manager->showInterstitialDelay, 45);
}

// Early requests are queued one by one and not merged: three calls before the start give three
// shows after it, and a later call goes straight through as the fourth. Losing focus then hides
// the banner.
TEST_F(AdsManagerTest, BannersAskedForBeforeMediationShowAfterIt) {
    for (int i = 0; i < 3; ++i) manager->StartShowingBannerAds();
    EXPECT_EQ(ads->CallCount("ShowBanner"), 0);
    manager->InitializeMediation();
    EXPECT_TRUE(AdsManager::IsMediationInitialized());
    EXPECT_EQ(ads->CallCount("ShowBanner"), 3);
    manager->StartShowingBannerAds();
    EXPECT_EQ(ads->CallCount("ShowBanner"), 4);
    app.platform().queueFocus(false);
    app.step();
    EXPECT_FALSE(ads->bannerShown);
}

TEST_F(AdsManagerTest, MediationThatNeverAnswersLeavesAdsOff) {
    // Has to be set before InitializeMediation, since the client otherwise answers within that
    // call.
    ads->mediationStarts = false;
    manager->InitializeMediation();
    manager->StartShowingBannerAds();
    EXPECT_FALSE(AdsManager::IsMediationInitialized());
    EXPECT_EQ(ads->CallCount("ShowBanner"), 0);
}

// The first session neither shows nor owes an ad. From the second on, a ready ad is shown and one
// that is not ready is owed for later, but a game already started cancels both.
TEST_F(AdsManagerTest, LaunchAdFromTheSecondStartOn) {
    struct Case {
        int sessions;
        bool ready;
        bool gameStarted;
        int shown;
        bool owed;
    };
    const Case cases[] = {
        {1, true, false, 0, false}, {2, true, false, 1, false}, {2, false, false, 0, true}, {3, true, true, 0, false},
    };
    for (const auto& c : cases) {
        // The launch check works once per run, so each case gets a new run. SetUp also installs a
        // new client, so its call counts start at zero again.
        TearDown();
        app.restart();
        SetUp();
        Larkspan::SaveDataHelper::Instance().SetInt("Session_Count", c.sessions);
        ads->appOpenReady = c.ready;
        game.gameStarted = c.gameStarted;
        AppOpenAdsManager& appOpen = AppOpenAdsManager::Instance();
        appOpen.CheckIfShowFirstAd();
        SCOPED_TRACE(c.sessions);
        EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), c.shown);
        EXPECT_EQ(appOpen.isFirstTimeNotShown, c.owed);
        EXPECT_FALSE(appOpen.IsFirstTime);
        if (c.shown) {
            EXPECT_EQ(manager->_lastSource, "app_launch");
        }
        appOpen.CheckIfShowFirstAd();
        EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), c.shown) << "once per run";
    }
}

// Being low-end outranks readiness: the last case has an ad ready and still answers "not met".
TEST_F(AdsManagerTest, TheAppOpenFillStateForAnalytics) {
    struct Case {
        bool lowEnd;
        bool ready;
        const char* state;
    };
    for (const Case& c : {Case{false, true, "ready"}, Case{false, false, "no fill"}, Case{true, true, "not met"}}) {
        SCOPED_TRACE(c.state);
        AdsManager::SetLEDDecision(c.lowEnd);
        ads->appOpenReady = c.ready;
        AppOpenAdsManager& appOpen = AppOpenAdsManager::Instance();
        // The cases share one run, so the flag is set each time instead of relying on what the
        // previous case left.
        appOpen.isFirstTimeNotShown = true;
        EXPECT_EQ(appOpen.GetAdFillState(), c.state);
    }
    // A forced decision holds until it is unset, so it is withdrawn at the end.
    AdsManager::SetLEDDecision(std::nullopt);
}

// Once armed, leaving the app and coming back shows the return-to-app ad after the cool-down,
// but not when the trip was a full-screen ad or the game's support chat.
TEST_F(AdsManagerTest, TheReturnToAppAdWaitsOutTheCoolDownAndSkipsTheWayBackFromAnAdOrTheChat) {
    struct Case {
        const char* what;
        bool switchOn;
        double awaySeconds;
        bool videoPlaying;
        bool chatOpen;
        bool gameStarted;
        int shown;
    };
    // Each case after the first changes one condition of the first, so a 0 can be traced to that
    // condition. The cool-down lies above 200 s and at most at 301 s.
    const Case cases[] = {
        {"away past the cool-down", true, 301, false, false, false, 1},
        {"away within the cool-down", true, 200, false, false, false, 0},
        {"back from a video", true, 301, true, false, false, 0},
        {"back from the support chat", true, 301, false, true, false, 0},
        {"back into a running game", true, 301, false, false, true, 0},
        {"switch off: never armed", false, 301, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        app.restart();
        SetUp();
        // Forces a device that is not low-end, so the simulated hardware cannot be the reason an
        // ad is held back.
        AdsManager::SetLEDDecision(false);
        UseFlight({{"EnableFeatures", std::string("pk_id=EnableAppOpenAds;value=") + (c.switchOn ? "True" : "False") + ";"}});
        // Must come before the first question about the switch, whose answer is kept for the run.
        Larkspan::GlobalContext::Flight().ReloadFlightData();
        ads->appOpenReady = true;
        AppOpenAdsManager& appOpen = AppOpenAdsManager::Instance();
        appOpen.CheckIfShowFirstAd();  // the first start: no launch ad, none owed
        appOpen.Init();
        // The video and chat flags are true only while the app is being left and are cleared
        // before it returns, so they must be noted at the pause. The running game is set later and
        // judged on the way back.
        manager->IsPlayingVideoAd = c.videoPlaying;
        game.chatOpen = c.chatOpen;
        Larkspan::EventCenter::PostEvent(Larkspan::OnApplicationPauseEvent{{}, true});
        manager->IsPlayingVideoAd = false;
        game.chatOpen = false;
        game.gameStarted = c.gameStarted;
        app.clock().advance(c.awaySeconds);
        Larkspan::EventCenter::PostEvent(Larkspan::OnApplicationPauseEvent{{}, false});
        EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), c.shown);
        if (c.shown) {
            EXPECT_EQ(manager->_lastSource, "multi_task");
        }
    }
}

// The first query, made without a flight, fixes the answer to false; the reload that turns the
// switch on comes too late for it but does reach the wait limit.
TEST_F(AdsManagerTest, AppOpenSwitchIsReadOncePerRun) {
    EXPECT_FALSE(AppOpenAdsManager::EnableAppOpenAds());
    UseFlight({{"EnableFeatures", "pk_id=EnableAppOpenAds;value=True;"},
               {"GameConfig", "pk_id=AppOpenAdMaxWaitSec;value=7;"}});
    Larkspan::GlobalContext::Flight().ReloadFlightData();
    EXPECT_FALSE(AppOpenAdsManager::EnableAppOpenAds());
    EXPECT_EQ(AppOpenAdsManager::AppOpenAdMaxWaitSec(), 7) << "the wait limit is read at every query";
}

}  // namespace
