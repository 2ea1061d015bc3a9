/*
 * Drives the app from boot through the Init scene into the game and checks the order, timing and
 * outcome of the start-up steps, then the rules for later scene loads. Progress is read from
 * outside, through listener counts, asset reference counts, the loader's state and the scenes the
 * fixture records, and the small predicates at the top turn these into conditions to wait for. One
 * fixture covers the start-up itself, one begins with the game scene already up, and one acts
 * before any LoadScene call. Flight rows go in before Boot, or are followed by ReloadFlightData
 * once the app runs.
 */
#include "game/template/SceneLoader.h"

#include "ads/manager/AdsEvents.h"
#include "ads/manager/AdsManager.h"
#include "ads/manager/AppOpenAdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/HalcyonCloud.h"
#include "engine/assets/Assets.h"
#include "engine/http/WebRequest.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/sdk/GamesService.h"
#include "engine/settings/Settings.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/core/SaveDataUpgrader.h"
#include "game/meta/ModelPreviewController.h"
#include "game/screens/CloudSaveSelectFilePopup.h"
#include "game/template/AudioController.h"
#include "online/account/LoginToLarkspan.h"
#include "plugins/startup/TrellisPlugin.h"
#include "tests/game/support/StartupFixture.h"
#include "tests/support/ScriptedAdsClient.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using game_testing::StartupFixture;
using Orchard::SceneLoader;
using Orchard::Scenes;
using Transition = SceneLoader::SceneTransition;

// Takes the first listener for the ads event as the sign that the managers are up, so it would
// report too early if something subscribed before them.
bool ManagersStarted() { return Larkspan::EventCenter::ListenerCount<OnAdsEventV2>() > 0; }
bool LiveEventLoaderStarted() { return Larkspan::EventCenter::ListenerCount<OnLiveEventTableUpdated>() > 0; }
// The null check lets this be polled from boot on, before the Init scene has made a loader.
bool SkinDataLoaded() { return SceneLoader::instance() && SceneLoader::instance()->isSkinDataLoaded; }
// The current scene changes when a load is requested, not when the new scene appears, so this
// marks the moment of the request.
bool GameRequested() { return SceneLoader::CurrentScene() != Scenes::Init; }

struct SceneLoaderTest : StartupFixture {
    void UseFlight(const std::vector<FlightRow>& rows) { game_testing::UseBuiltInFlight(rows); }
};

TEST_F(SceneLoaderTest, StartsFromTheEngineHooksThroughInitIntoTheGameScene) {
    Boot();
    // Before the first scene: the save store was checked and the dimensions set, then the global
    // context made.
    EXPECT_TRUE(Larkspan::Vireo::HalcyonCloud::Dimensions().ContainsKey("is_led"));
    EXPECT_NE(Larkspan::GlobalContext::Instance(), nullptr);
    ASSERT_TRUE(RunUntilScene("Init"));
    // One frame after Init appears. The checks up to the cloud-save flag all look at the state
    // that this single frame leaves behind.
    app.step();
    SceneLoader* loader = SceneLoader::instance();
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->sceneObject().persistent());
    // The first frame's steps.
    EXPECT_FALSE(engine::Input::multiTouchEnabled());
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().SingleSaveKeys().size(), 5u);
    EXPECT_TRUE(Larkspan::SaveDataHelper::Instance().HasKey(SaveDataUpgrader::VERSION_KEY));
    EXPECT_TRUE(Larkspan::TrellisPlugin::Instance().IsInit());
    EXPECT_TRUE(loader->background->activeSelf());
    EXPECT_TRUE(Larkspan::LoginToLarkspan::Instance().IsDone()) << "offline: reported at once";
    EXPECT_TRUE(loader->isLsCloudSaveDone) << "cloud save off: the check finished at once";

    ASSERT_TRUE(RunUntilScene("Game"));
    // The whole list is compared, so a scene loaded twice or an extra one in between would fail.
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Bootstrap", "Init", "Game"}));
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game);
    EXPECT_EQ(SceneLoader::PrevScene(), Scenes::Init);
    EXPECT_TRUE(ManagersStarted());
    EXPECT_TRUE(LiveEventLoaderStarted());
    EXPECT_TRUE(SkinDataLoaded());
    EXPECT_TRUE(AppOpenAdsManager::Instance().IsFirstTime) << "the first app-open check comes a frame later";
    app.step();
    EXPECT_FALSE(AppOpenAdsManager::Instance().IsFirstTime);
    // The same pointer as before the change, so the game scene has not brought a second loader.
    EXPECT_EQ(SceneLoader::instance(), loader) << "the loader outlives the scene change";
    EXPECT_FALSE(AddressableLoadManager::Instance().IsSceneLoading());
    ASSERT_NE(Orchard::AudioController::instance(), nullptr) << "the game scene has its audio";
    ASSERT_NE(ModelPreviewController::instance(), nullptr) << "the preview stage outlives the start-up scene";
    EXPECT_TRUE(ModelPreviewController::instance()->sceneObject().persistent());
}

TEST_F(SceneLoaderTest, TheLoadingSequenceRunsItsStepsHalfASecondApart) {
    Boot();
    ASSERT_TRUE(RunUntilScene("Init"));
    double start = SceneTime("Init");
    double managers = TimeWhen(ManagersStarted);
    double liveEvents = TimeWhen(LiveEventLoaderStarted);
    // Either sign will do: a reference on the asset shows that loading has begun, the flag that it
    // is done. The time found is therefore that of the step's start, even if the load spans
    // several frames or finishes within one.
    double skins = TimeWhen([] { return engine::Assets::referenceCount("ProgressionList") > 0 || SkinDataLoaded(); });
    double requested = TimeWhen(GameRequested);
    ASSERT_TRUE(RunUntilScene("Game"));
    double game = SceneTime("Game");
    struct Step {
        const char* name;
        // from and to are times on the app's clock in seconds; least and most bound their
        // difference.
        double from, to, least, most;
    };
    // Each row begins where the one before it ended, so the rows cover the time from Init to Game
    // without a gap. The bounds lie around half a second and leave room for the frame in which a
    // change is noticed.
    const Step steps[] = {
        {"wait, cache, cloud save: managers", start, managers, 0.49, 0.6},
        {"live-event loader", managers, liveEvents, 0.49, 0.54},
        {"skin data", liveEvents, skins, 0.49, 0.54},
        {"app-open and busy waits end at once: scene requested", skins, requested, 0.45, 0.54},
        {"the fade covers the screen before the load", requested, game, 0.49, 0.6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_GE(s.to - s.from, s.least);
        EXPECT_LE(s.to - s.from, s.most);
    }
}

TEST_F(SceneLoaderTest, AppOpenAdWaitPollsOnceASecondUpToItsLimit) {
    struct Case {
        const char* what;
        bool enabled, firstLaunch, lowEnd, ready;
        int limit;
        // Seconds expected on top of the fixed half-second pause, not the whole time between the
        // two steps.
        double wait;
    };
    // The first case is the plain wait and each later one changes a single column of it. The two
    // extreme limits show the bounds: the largest int is cut to MAX_APP_OPEN_AD_WAIT_SECONDS, the
    // smallest gives no wait at all.
    const Case cases[] = {
        {"no ad arrives: the whole limit", true, false, false, false, 3, 3.0},
        {"an ad is there at once", true, false, false, true, 3, 0.0},
        {"first launch ever", true, true, false, false, 3, 0.0},
        {"low-end device", true, false, true, false, 3, 0.0},
        {"a limit of zero", true, false, false, false, 0, 0.0},
        {"a remote limit past the bound", true, false, false, false, std::numeric_limits<int>::max(),
         static_cast<double>(Orchard::SceneLoader::MAX_APP_OPEN_AD_WAIT_SECONDS)},
        {"a negative limit", true, false, false, false, std::numeric_limits<int>::min(), 0.0},
        {"switched off", false, false, false, false, 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs a fresh start-up, since the sequence runs at launch. Client, settings,
        // device decision and flight rows all have to be in place before Boot below.
        app.restart();
        Configure();
        auto ads = test_support::ScriptedAdsClient::Install();
        ads->appOpenReady = c.ready;
        ads->mediationStarts = false;
        // The data folder outlives the restart: the earlier runs count as launches.
        if (c.firstLaunch)
            engine::Settings::deleteKey(Larkspan::SaveKeys::IS_FIRST_LAUNCH);
        else
            engine::Settings::setInt(Larkspan::SaveKeys::IS_FIRST_LAUNCH, 1);
        if (c.lowEnd) AdsManager::SetLEDDecision(true);
        UseFlight({{"EnableFeatures", std::string("pk_id=EnableAppOpenAds;value=") + (c.enabled ? "True" : "False") + ";"},
                   {"GameConfig", "pk_id=AppOpenAdMaxWaitSec;value=" + std::to_string(c.limit) + ";"}});
        // The fixture's scene record would otherwise still hold the scenes of the case before.
        scenes.clear();
        Boot();
        double skins = TimeWhen([] { return engine::Assets::referenceCount("ProgressionList") > 0 || SkinDataLoaded(); });
        // The larger limit leaves room for the case that waits up to the loader's own bound.
        double requested = TimeWhen(GameRequested, 1000);
        ASSERT_GT(requested, 0);
        // With a limit of 3 and no ad, the request comes about 3.5 s after the skin step; less the
        // fixed 0.5 s that leaves 3.0. The tolerance is far below the one-second poll, so one poll
        // too many or too few fails.
        EXPECT_NEAR(requested - skins - 0.5, c.wait, 0.06);
    }
}

TEST_F(SceneLoaderTest, TheFirstAppOpenAdShowsAFrameAfterTheGameSceneFromTheSecondSession) {
    auto ads = test_support::ScriptedAdsClient::Install();
    ads->appOpenReady = true;
    // A stored 1 marks the first launch as past. With the key missing this would count as the
    // first launch, as in the wait test above.
    engine::Settings::setInt(Larkspan::SaveKeys::IS_FIRST_LAUNCH, 1);
    // The start-up adds this run to the stored 1, which makes it session two.
    Larkspan::SaveDataHelper::Instance().SetInt("Session_Count", 1);
    Boot();
    ASSERT_TRUE(RunUntilScene("Game"));
    // The ad is ready, yet nothing may be shown in the frame the scene appears; the single step
    // below makes the difference between 0 and 1.
    EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), 0);
    app.step();
    EXPECT_EQ(ads->CallCount("ShowAppOpenAd"), 1) << "the lifecycle logger made this the second session";
}

TEST_F(SceneLoaderTest, TheBusyWaitEndsAfterFiveSecondsOfRealTime) {
    Boot();
    ASSERT_TRUE(RunUntilScene("Init"));
    // A remote load that never answers keeps the manager busy.
    AddressableLoadManager::Instance().OnAssetStartLoading(true);
    double skins = TimeWhen([] { return engine::Assets::referenceCount("ProgressionList") > 0 || SkinDataLoaded(); });
    double requested = TimeWhen(GameRequested);
    ASSERT_GT(requested, 0);
    // The usual pause of 0.5 s plus the five-second limit, 5.5 s in all. The load never finishes,
    // so it is the limit that lets the start-up go on.
    EXPECT_NEAR(requested - skins, 0.5 + 5.0, 0.06);
}

TEST_F(SceneLoaderTest, ACloudSaveConflictHoldsTheStartUpUntilThePlayerChooses) {
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // A local save written on an earlier day, a newer copy in the cloud.
    app.clock().setUtcNow(engine::DateTime::parse("2025-01-01 08:00:00").value().toTimePoint());
    // Saved while the clock stands in January, which makes the June copy below the newer one and
    // brings up the conflict.
    Larkspan::SaveDataHelper::Instance().SetInt("User_Level", 3);
    Larkspan::SaveDataHelper::Instance().SaveImmediate();
    app.restart();
    Configure();
    // Repeated after Configure, so that this value is the one in force when the app boots.
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    // With the switch off the check finishes at once, as the first test shows, and there would be
    // no conflict to wait on.
    UseFlight({{"EnableFeatures", "pk_id=enableLsCloudSave;value=True;"}});
    Larkspan::SaveData cloud;
    cloud.SetInt("User_Level", 9);
    cloud.SetLastUpdateTime(engine::DateTime::parse("2025-06-01 08:00:00").value());
    std::string text = cloud.Serialize();
    engine::GamesService::store("GameSave", {std::vector<std::uint8_t>(text.begin(), text.end()), 0, "", {}});
    Boot();
    ASSERT_TRUE(RunUntilScene("Init"));
    app.runFrames(5);
    SceneLoader* loader = SceneLoader::instance();
    ASSERT_NE(loader, nullptr);
    // The loader swaps its canvases for the popup: the logo one goes off and the UI one, under
    // which the popup sits, comes on.
    EXPECT_TRUE(loader->uiCanvasObj->activeSelf());
    EXPECT_FALSE(loader->logoCanvasObj->activeSelf());
    auto popups = loader->uiCanvasObj->getComponentsInChildren<CloudSaveSelectFilePopup>();
    ASSERT_EQ(popups.size(), 1u);
    // The cloud copy holds a level and no skins, hence the zero.
    EXPECT_EQ(popups[0]->cloudSkinText->text(), "Skins: 0");
    // Many times the half second after which the managers start in an undisturbed run, so their
    // absence shows a real hold and not a slow step.
    app.runFrames(240);
    EXPECT_FALSE(ManagersStarted()) << "the sequence waits at the cloud-save step";
    EXPECT_FALSE(GameRequested());

    popups[0]->OnDeviceButtonClick();
    // Read with no frame in between: the choice finishes the cloud-save step inside the click
    // handler.
    EXPECT_TRUE(loader->isLsCloudSaveDone);
    ASSERT_TRUE(RunUntilScene("Game"));
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().GetInt("User_Level", 0), 3) << "the device save stayed";
}

// ---- every scene load goes through LoadScene ----

struct LoadSceneTest : StartupFixture {
    // Leaves every test with the game scene up. The 60 extra frames let the fade of the start-up
    // load run out, so that no transition is under way when a test begins its own.
    void SetUp() override {
        StartupFixture::SetUp();
        Boot();
        ASSERT_TRUE(RunUntilScene("Game"));
        app.runFrames(60);
    }
    // Order in which the callbacks ran. It lives in the fixture because entries registered as
    // lasting stay with the loader when the test body ends, and they refer to this vector.
    std::vector<std::string> calls;
};

TEST_F(LoadSceneTest, TheNewUiSwitchSwapsTheGameSceneAndAReloadKeepsIt) {
    // The switch is given as 1 here and as True in other tests; both turn it on.
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=EnableNewUi;value=1;"}});
    // The app is already running, so the new rows count after a reload of the flight data.
    Larkspan::GlobalContext::Flight().ReloadFlightData();
    std::vector<bool> loaded;
    // Collects every callback instead of keeping a flag, so the comparison below also shows that
    // it ran exactly once.
    SceneLoader::LoadScene(Scenes::Game, Transition::None, [&](bool ok) { loaded.push_back(ok); });
    // The request named Game; the swap has already happened when the call returns, before the new
    // scene is on screen.
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game_newUI);
    EXPECT_EQ(SceneLoader::PrevScene(), Scenes::Game);
    ASSERT_TRUE(RunUntilScene("Game_newUI"));
    EXPECT_EQ(loaded, std::vector<bool>{true});
    scenes.clear();
    // Reloads the scene that is current after the swap. With the record emptied, the list below
    // shows that the reload did not pass through Game first.
    SceneLoader::ReloadScene(Transition::None);
    ASSERT_TRUE(RunUntil([&] { return !scenes.empty(); }));
    EXPECT_EQ(SceneNames(), std::vector<std::string>{"Game_newUI"});
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game_newUI);
}

TEST_F(LoadSceneTest, AWaitingFlightTakesEffectAtTheNextLoadSceneNotAtAReload) {
    Larkspan::FlightHelper& flight = Larkspan::GlobalContext::Flight();
    // Hands in a downloaded reply directly. It stays waiting at first, which is the state that the
    // reload and the load treat differently.
    flight.OnFlightDownloaded(true, game_testing::FlightReply(9, {{"EnableFeatures", "pk_id=EnableNewUi;value=True;"}}), "");
    ASSERT_TRUE(flight.HasNewDownloadedData());
    SceneLoader::ReloadScene(Transition::None);
    ASSERT_TRUE(RunUntil([&] { return !AddressableLoadManager::Instance().IsSceneLoading(); }));
    EXPECT_TRUE(flight.HasNewDownloadedData()) << "a reload applies nothing";
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Game");
    // The waiting data is applied before the scene is chosen. That order is why this very call
    // already ends up at Game_newUI and not the one after it.
    SceneLoader::LoadScene(Scenes::Game, Transition::None);
    EXPECT_FALSE(flight.HasNewDownloadedData());
    EXPECT_EQ(flight.FlightNumber(), 9);
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game_newUI) << "the new switch counts at once";
    ASSERT_TRUE(RunUntilScene("Game_newUI"));
}

TEST_F(LoadSceneTest, LeaveCallbacksRunLastToFirstAndOnceEntriesGo) {
    // The last argument decides whether an entry is dropped after it has run: true here, false for
    // the lasting ones below.
    SceneLoader::OnSceneLeave(Scenes::Game, [&] { calls.push_back("A once"); }, true);
    SceneLoader::OnSceneLeave(Scenes::Game, [&] { calls.push_back("B"); }, false);
    SceneLoader::OnSceneLeave(Scenes::Init, [&] { calls.push_back("C"); }, false);
    SceneLoader::OnSceneOpened(Scenes::Game, [&] { calls.push_back("opened"); }, true);
    // Leaving Game runs its two entries in reverse order of registration, inside the call. The
    // entry for Init stays silent, as that scene is not being left.
    SceneLoader::LoadScene(Scenes::Game, Transition::None);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A once"}));
    // The third entry arrives later, since the opened callback waits for the scene to be loaded.
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls.back(), "opened");
    SceneLoader::LoadScene(Scenes::Game, Transition::None);
    EXPECT_EQ(calls.back(), "B");
    ASSERT_TRUE(RunUntil([&] { return !AddressableLoadManager::Instance().IsSceneLoading(); }));
    // In full: B, A once, opened, then B alone for the second load, which makes four.
    EXPECT_EQ(calls.size(), 4u) << "the open entry ran once";
}

TEST_F(LoadSceneTest, AFailedLoadIsReportedAndTheShownSceneStaysCurrent) {
    // Game_newUI is listed as content but names a builder that does not exist, so the loader
    // accepts the request and the load itself fails. The restart below makes the app start with
    // this content.
    Content(R"("Init": {"kind": "scene"}, "Game": {"kind": "scene"}, "Game_newUI": {"kind": "scene", "builder": "NoSuchScene"})");
    app.restart();
    Configure();
    Boot();
    ASSERT_TRUE(RunUntilScene("Game"));
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=EnableNewUi;value=True;"}});
    Larkspan::GlobalContext::Flight().ReloadFlightData();
    engine::LogCapture log;
    std::vector<bool> loaded;
    SceneLoader::LoadScene(Scenes::Game, Transition::None, [&](bool ok) { loaded.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return !loaded.empty(); }));
    EXPECT_EQ(loaded, std::vector<bool>{false});
    EXPECT_TRUE(log.contains("[SceneLoader] Failed to load scene Game_newUI"));
    // The request had already moved the current scene to Game_newUI. The failure must put both
    // values back, or a reload would go for a scene that is not shown.
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game) << "the scene on screen";
    EXPECT_EQ(SceneLoader::PrevScene(), Scenes::Init);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Game");
    // The loading state has to end after a failure too, not just after a scene has appeared.
    EXPECT_FALSE(AddressableLoadManager::Instance().IsSceneLoading());
}

TEST_F(LoadSceneTest, TheFadeCoversTheScreenBeforeTheLoadAndUncoversItAfter) {
    SceneLoader* loader = SceneLoader::instance();
    engine::Image* panel = loader->fadePanel.get();
    int changed = 0;
    // Declared after the counter it refers to, so it disconnects first when the test ends and
    // never writes to a dead variable.
    engine::ScopedConnection c = SceneLoader::OnSceneChanged().connect([&] { ++changed; });
    scenes.clear();
    SceneLoader::LoadScene(Scenes::Game, Transition::Fade);
    EXPECT_TRUE(panel->sceneObject().activeSelf());
    EXPECT_TRUE(panel->raycastTarget()) << "the panel catches the pointer while it covers";
    // About the middle of the half-second fade. The wide bounds check that the panel is between
    // clear and opaque without fixing the curve.
    app.runFrames(15);
    float halfWay = panel->color().a;
    EXPECT_GT(halfWay, 0.3f);
    EXPECT_LT(halfWay, 0.95f);
    EXPECT_EQ(changed, 0);
    ASSERT_TRUE(RunUntil([&] { return changed == 1; }, 40));
    // The change is announced when the panel is fully opaque, so nothing of the old scene is seen
    // going away.
    EXPECT_NEAR(panel->color().a, 1.0f, 1e-3);
    ASSERT_TRUE(RunUntil([&] { return !panel->sceneObject().activeSelf(); }, 60));
    EXPECT_EQ(SceneNames(), std::vector<std::string>{"Game"});
    EXPECT_FLOAT_EQ(panel->color().a, 0.0f);
    // A cleared panel that still took the pointer would block the game beneath it, so the flag has
    // to go back together with the colour.
    EXPECT_FALSE(panel->raycastTarget());
}

TEST_F(LoadSceneTest, OnALowEndDeviceBothTransitionsLoadAtOnce) {
    AdsManager::SetLEDDecision(true);
    for (Transition transition : {Transition::Fade, Transition::Animation}) {
        int changed = 0;
        engine::ScopedConnection c = SceneLoader::OnSceneChanged().connect([&] { ++changed; });
        // The announcement and the start of the load both happen before this returns; no panel is
        // shown and no frame passes.
        SceneLoader::LoadScene(Scenes::Game, transition);
        EXPECT_EQ(changed, 1) << "inside the call";
        EXPECT_TRUE(AddressableLoadManager::Instance().IsSceneLoading());
        EXPECT_FALSE(SceneLoader::instance()->fadePanel->sceneObject().activeSelf());
        EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Game);
        // Game is loaded over itself, so the previous scene equals the current one.
        EXPECT_EQ(SceneLoader::PrevScene(), Scenes::Game);
        // Lets the load finish before the second transition is tried, so its checks do not see the
        // first one's loading state.
        ASSERT_TRUE(RunUntil([&] { return !AddressableLoadManager::Instance().IsSceneLoading(); }));
    }
}

TEST_F(LoadSceneTest, TheAnimationTransitionLoadsWhenItsFadeInHasPlayed) {
    int changed = 0;
    engine::ScopedConnection c = SceneLoader::OnSceneChanged().connect([&] { ++changed; });
    scenes.clear();
    SceneLoader::LoadScene(Scenes::Game, Transition::Animation);
    // Differs from the fade transition: the change is announced inside the call, while the load
    // itself still waits for the animation.
    EXPECT_EQ(changed, 1);
    app.runFrames(20);
    EXPECT_TRUE(scenes.empty()) << "half a second of fade-in first";
    ASSERT_TRUE(RunUntil([&] { return !scenes.empty(); }, 60));
    engine::Animator* animator = SceneLoader::instance()->transitionAnimator.get();
    // The short limit ties the fade-out closely to the load; the longer one after it gives the
    // clip time to play out and return to Idle.
    EXPECT_TRUE(RunUntil([&] { return animator->currentStateInfo(0).isName("FadeOut"); }, 10))
        << "the fade-out follows the load";
    EXPECT_TRUE(RunUntil([&] { return animator->currentStateInfo(0).isName("Idle"); }, 60));
}

struct BeforeTheFirstLoadTest : StartupFixture {};

TEST_F(BeforeTheFirstLoadTest, AReloadBeforeAnyLoadSceneReloadsInit) {
    Boot();
    ASSERT_TRUE(RunUntilScene("Init"));
    app.step();
    scenes.clear();
    // No LoadScene has run yet, so the current scene still has its starting value, Init, and that
    // is what gets reloaded.
    SceneLoader::ReloadScene(Transition::None);
    ASSERT_TRUE(RunUntil([&] { return !scenes.empty(); }));
    EXPECT_EQ(SceneNames(), std::vector<std::string>{"Init"});
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Init);
}

TEST_F(BeforeTheFirstLoadTest, ALoadingScenePathLoadsTheFirstSceneWithoutTheSequence) {
    // An "Init" whose loader names a loading scene.
    engine::SceneRegistry::add("Init", [] {
        engine::SceneObject* object = engine::SceneObject::create("SceneLoader");
        // Kept inactive while the component is added, so that loadingScene is set before the
        // loader's start-up runs. Adding it to an active object would start the loader with the
        // field still empty.
        object->setActive(false);
        object->addComponent<SceneLoader>()->loadingScene = Scenes::Game;
        object->setActive(true);
    });
    Boot();
    ASSERT_TRUE(RunUntilScene("Game", 60));
    EXPECT_FALSE(ManagersStarted());
    // The scene came up through its path and not through LoadScene, so the current scene keeps its
    // starting value although Game is on screen.
    EXPECT_EQ(SceneLoader::CurrentScene(), Scenes::Init) << "the path names no scene";
    // Puts the real scene builders back, since the replaced Init would otherwise stay registered
    // for the tests that follow.
    Orchard::GameScenes::Register();
}

}  // namespace
