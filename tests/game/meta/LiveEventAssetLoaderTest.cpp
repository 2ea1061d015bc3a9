/*
 * Drives the live event asset loader against a small served catalogue and checks two jobs:
 * fetching the bundles of remote events in passes, and handing out screen templates for the event
 * that runs now. The base fixture gives the loader a callback that reads the events vector, so a
 * test changes the list by assigning to it and then calls Init, posts a table update or lets time
 * pass. Transfers finish on other threads, so results are awaited with Until, which steps the app.
 * The derived fixture replaces the flight table with two consecutive local events and moves the
 * server clock to choose the current one.
 */
#include "game/meta/LiveEventAssetLoader.h"

#include "ads/manager/AdsManager.h"
#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "engine/log/Log.h"
#include "game/core/GameEvents.h"
#include "game/core/AddressableLoadManager.h"
#include "game/scenes/LiveEventScreenLayouts.h"
#include "game/meta/LiveEventTable.h"
#include "game/tower/GameController.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LiveEventAssetLoaderTest : engine::testing::ContentFixture {
    std::vector<std::string> events;
    LiveEventAssetLoader* loader = nullptr;

    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        // Payloads are filler of 40 and 50 bytes. Summer gets a banner entry but no panel, which
        // the test of a missing screen relies on, and no event called Winter exists here, which
        // the retry test relies on.
        catalogue(remote("Spring", "bundle", "spring.bundle", std::string(40, 's')) + "," +
                  remote("Summer", "bundle", "summer.bundle", std::string(50, 'u')) + "," +
                  LiveEventScreenLayouts::CatalogueEntries("Spring") +
                  R"("Summer_BANNER": {"kind": "template", "builder": "LiveEventBanner"},)" +
                  R"("LiveEventSkinUnlockView": {"kind": "template"})");
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        loader = &LiveEventAssetLoader::Instance();
        // The callback captures the fixture and returns the vector as it is at the time of the
        // call, so assigning to events later changes what the loader is told without setting a new
        // source.
        loader->SetEventSource([this] { return events; });
    }
    // Frames of game time while the loopback's threads do the transfers (see test_support::stepUntil).
    bool Until(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition); }
};

TEST_F(LiveEventAssetLoaderTest, DownloadsTheListedEventsAndFollowsTableChanges) {
    events = {"Spring"};
    loader->Init();
    EXPECT_TRUE(loader->IsDownloading());
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
    EXPECT_FALSE(loader->IsDownloading());
    events = {"Spring", "Summer"};
    Larkspan::EventCenter::PostEvent<OnLiveEventTableUpdated>();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Summer"); }));
    // The second pass lists Spring again beside Summer, yet the server has handed out its bundle
    // once.
    EXPECT_EQ(served("spring.bundle"), 1u) << "already in the cache";
}

TEST_F(LiveEventAssetLoaderTest, ATableChangeDuringAPassPlansOneMorePassAfterIt) {
    events = {"Spring"};
    loader->Init();
    // The running pass was started for Spring. Swapping the list and posting the update at once,
    // with no frame in between, makes the change arrive while that pass is still busy.
    events = {"Summer"};
    Larkspan::EventCenter::PostEvent<OnLiveEventTableUpdated>();
    EXPECT_TRUE(loader->IsDownloading());
    EXPECT_EQ(served("summer.bundle"), 0u) << "not beside the running pass";
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Summer"); }));
}

TEST_F(LiveEventAssetLoaderTest, AFailedPassIsTriedAgainThirtySecondsLater) {
    // Winter has no catalogue entry, so this pass ends without the event. The list is then
    // corrected without posting an update, which leaves the timed retry as the way for Spring to
    // arrive.
    events = {"Winter"};
    loader->Init();
    ASSERT_TRUE(Until([&] { return !loader->IsDownloading(); }));
    events = {"Spring"};
    // 29 * 4 steps of 0.25 s are 29 seconds, just short of the retry. The 8 steps further down add
    // 2 more, which takes the clock to 31 and past the thirty-second mark.
    for (int i = 0; i < 29 * 4; ++i) app.step(0.25);
    EXPECT_FALSE(loader->IsEventDownloaded("Spring"));
    for (int i = 0; i < 8; ++i) app.step(0.25);
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
}

TEST_F(LiveEventAssetLoaderTest, NothingOnALowEndDevice) {
    // The decision has to be made before Init, since Init is where the loader is expected to hold
    // back: no pass starts and it does not listen for table updates. The listener count is
    // compared with -1, not 0.
    AdsManager::SetLEDDecision(true);
    events = {"Spring"};
    loader->Init();
    EXPECT_FALSE(loader->IsDownloading());
    EXPECT_EQ(Larkspan::EventCenter::ListenerCount<OnLiveEventTableUpdated>(), -1);
}

TEST_F(LiveEventAssetLoaderTest, WithoutASourceTheEventTableNamesTheRemoteEvents) {
    game_testing::UseBuiltInFlight(
        {{LiveEventTable::TABLE, "pk_id=0;EventName=Spring;Enable=1;IsRemote=True;StartDate=2026-03-05 00:00;"
                                 "EndDate=2026-03-09 00:00;Requirement=5;Reward=101;RequirementType=GAMES;"},
         {LiveEventTable::TABLE, "pk_id=1;EventName=Summer;Enable=1;IsRemote=True;StartDate=2026-06-01 00:00;"
                                 "EndDate=2026-06-09 00:00;Requirement=5;Reward=102;RequirementType=GAMES;"}});
    // On 3 March Spring is two days from its start on the 5th, inside the three-day window, while
    // Summer starts on 1 June and must not be requested at all.
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 3, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    // An empty function takes away the source set in SetUp, so the names have to come from the
    // rows above. The events vector no longer plays a part.
    loader->SetEventSource({});
    loader->Init();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); })) << "starts within three days";
    EXPECT_FALSE(loader->IsEventDownloaded("Summer"));
    EXPECT_EQ(served("summer.bundle"), 0u);
}

TEST_F(LiveEventAssetLoaderTest, AnEventNameThatLooksLikeAPathIsRefused) {
    // The bad name stands first, so the test also shows that refusing it does not keep the valid
    // name after it from being downloaded.
    events = {"../Spring", "Spring"};
    engine::LogCapture log;
    loader->Init();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
    EXPECT_TRUE(log.contains("the asset key '../Spring' looks like a path and is refused"));
    EXPECT_FALSE(loader->IsDownloading()) << "the refused name is not waited for";
}

// A remote running event whose bundle comes in while the menu shows: the scene is loaded again
// so that its screens appear; during a game it is not.
TEST_F(LiveEventAssetLoaderTest, TheRunningEventsBundleReloadsTheMenuButNotAGame) {
    game_testing::UseBuiltInFlight(
        {{LiveEventTable::TABLE, "pk_id=0;EventName=Spring;Enable=1;IsRemote=True;StartDate=2026-03-01 00:00;"
                                 "EndDate=2026-03-09 00:00;Requirement=5;Reward=101;RequirementType=GAMES;GameType=COLLECTKEYS;"}});
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 3, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    auto* game = engine::SceneObject::create("GameController")->addComponent<GameController>();
    struct Case {
        bool playing;
        bool reloads;
    };
    // The case during a game comes first. By the second turn Spring has already been downloaded,
    // and the reload is expected all the same.
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        game->isGameStarted = c.playing;
        // A new capture for each turn keeps messages logged during one case from counting in the
        // other.
        engine::LogCapture log;
        events = {"Spring"};
        loader->PreDownloadEventAssets();
        ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded("Spring"); }));
        EXPECT_EQ(log.contains("ReloadScene"), c.reloads) << c.playing;
    }
}

// Two local events, one after the other, and the clock inside the first.
struct LiveEventTemplates : LiveEventAssetLoaderTest {
    void SetUp() override {
        // The base SetUp has to run first, because it creates the global context, initializes the
        // app and sets the loader pointer that the tests here use.
        LiveEventAssetLoaderTest::SetUp();
        std::vector<game_testing::FlightRow> rows;
        // This local array hides the fixture's events vector, which stays empty, so the loader's
        // source names nothing to download. The rows carry no IsRemote cell: these are the local
        // events.
        const char* events[][3] = {{"Spring", "2026-03-01 00:00", "2026-03-07 23:59"}, {"Summer", "2026-03-08 00:00", "2026-03-14 23:59"}};
        for (int i = 0; i < 2; ++i)
            rows.push_back({LiveEventTable::TABLE, "pk_id=" + std::to_string(i) + ";EventName=" + events[i][0] + ";Enable=1;StartDate=" +
                                                       events[i][1] + ";EndDate=" + events[i][2] +
                                                       ";Requirement=5;Reward=101;RequirementType=GAMES;GameType=COLLECTKEYS;"});
        game_testing::UseBuiltInFlight(rows);
        game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 3, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    }
    // The template the loader hands out for the type, frames run until it does.
    engine::SceneObject* Template(LiveEventAssetType type, int* calls = nullptr) {
        engine::SceneObject* delivered = nullptr;
        bool answered = false;
        // The callback may run inside this call when the template is cached, or in a later frame,
        // so it records its answer in the locals and the wait below tests the flag, not the
        // pointer. The result is null both for an answer without a template and when no answer
        // came while waiting.
        loader->GetCurrentEventPrefab(type, [&delivered, &answered, calls](engine::SceneObject* t) {
            delivered = t;
            answered = true;
            if (calls) ++*calls;
        });
        // A failed load answers too, with none.
        Until([&] { return answered; });
        return delivered;
    }
    // A key that is not held counts as 0, so the same check covers a screen that was given back
    // and one that was never loaded.
    static int References(const std::string& key) {
        const auto* held = AddressableLoadManager::Instance().SceneObjects().Find(key);
        return held ? held->refNum : 0;
    }
};

TEST_F(LiveEventTemplates, AScreenIsLoadedOnceAndKeptForItsEventOnly) {
    // The key is built from the name of the current event and the type. The clock stands at 3
    // March, inside Spring's week, and the same call would name Summer from the 8th on.
    EXPECT_EQ(LiveEventAssetLoader::GetAssetKey(LiveEventAssetType::BANNER), "Spring_BANNER");
    engine::SceneObject* spring = Template(LiveEventAssetType::BANNER);
    ASSERT_NE(spring, nullptr);
    int calls = 0;
    EXPECT_EQ(Template(LiveEventAssetType::BANNER, &calls), spring);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(References("Spring_BANNER"), 1) << "the second request came from the cache";

    // The next event runs in the same process: its own screens, and the first one's given back.
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 9, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    engine::SceneObject* summer = Template(LiveEventAssetType::BANNER);
    ASSERT_NE(summer, nullptr);
    // The pointer is compared but not followed: by now Spring's template has been given back, as
    // the reference counts below confirm.
    EXPECT_NE(summer, spring);
    EXPECT_EQ(References("Summer_BANNER"), 1);
    EXPECT_EQ(References("Spring_BANNER"), 0);
}

TEST_F(LiveEventTemplates, NothingIsHandedOutWithoutACurrentEventOrForAMissingScreen) {
    // Neither case calls back, so the test waits for what the loader does instead: nothing at
    // all without an event, and a load of the missing screen that ends and is given back.
    int answers = 0;
    auto ask = [&] { loader->GetCurrentEventPrefab(LiveEventAssetType::PANEL, [&](engine::SceneObject*) { ++answers; }); };
    auto loading = [](const char* key) { return AddressableLoadManager::Instance().SceneObjects().Find(key) != nullptr; };

    // 1 April lies after the end of both events, the later of which closes on 14 March, so there
    // is no current event and the asset key is empty.
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 4, 1, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    EXPECT_EQ(LiveEventAssetLoader::GetAssetKey(LiveEventAssetType::PANEL), "");
    ask();
    // No load starts, so nothing can answer later: the frames only show that nothing does.
    for (int frame = 0; frame < 30; ++frame) {
        app.step();
        ASSERT_FALSE(loading("Spring_PANEL") || loading("Summer_PANEL"));
    }
    EXPECT_EQ(answers, 0);

    // Summer's panel is not in the catalogue.
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 9, 0, 0, 0, 0, engine::DateTimeKind::Utc));
    ask();
    // Sampled before the first frame as well as in the wait, because the load may begin inside
    // ask. Without this flag, a key that is not held could mean either that the load has ended or
    // that it has not begun.
    bool started = loading("Summer_PANEL");
    ASSERT_TRUE(Until([&] {
        started |= loading("Summer_PANEL");
        // An unwanted answer ends the wait too, so that the check on answers below reports it
        // instead of the wait running out.
        return answers > 0 || (started && !loading("Summer_PANEL"));
    }));
    EXPECT_TRUE(started);
    EXPECT_EQ(answers, 0) << "a screen that does not load is not handed out";
    EXPECT_EQ(References("Summer_PANEL"), 0) << "a failed load is given back";
}

TEST_F(LiveEventTemplates, TheCageViewIsLoadedOnceAndAFailedLoadStillAnswers) {
    std::vector<engine::SceneObject*> answers;
    auto ask = [&] { loader->GetLiveEventSkinUnlockViewPrefab([&](engine::SceneObject* t) { answers.push_back(t); }); };
    ask();
    ASSERT_TRUE(Until([&] { return !answers.empty(); }));
    ASSERT_NE(answers[0], nullptr);
    ask();
    // No frame is stepped between the second request and this check, so the callback must have run
    // inside the call.
    ASSERT_EQ(answers.size(), 2u) << "a cached view answers at once, once";
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(References(LiveEventAssetLoader::UNLOCK_VIEW_KEY), 1);
}

TEST_F(LiveEventTemplates, ALocalEventIsAlwaysThereARemoteOneOnceDownloaded) {
    LiveEvent local;
    local.eventName = "Winter";
    // Winter is in no catalogue and nothing has been downloaded yet. A local event counts as
    // present whatever its name, since IsRemote is what makes the loader look for a bundle.
    EXPECT_TRUE(loader->IsEventDownloaded(local));
    LiveEvent remoteEvent = local;
    remoteEvent.IsRemote = true;
    remoteEvent.eventName = "Spring";
    EXPECT_FALSE(loader->IsEventDownloaded(remoteEvent));
    events = {"Spring"};
    loader->Init();
    ASSERT_TRUE(Until([&] { return loader->IsEventDownloaded(remoteEvent); }));
}

}  // namespace
