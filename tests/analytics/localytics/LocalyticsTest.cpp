/*
 * Checks which events the Localytics functions log, in what order and with which attributes. A
 * test prepares the inputs first, namely saved counters and, where the game matters, an installed
 * Facts object, then calls the logging functions and reads the result from HalcyonHelper's cache.
 * The live-event tests also start the analytics SDK and compare the copy it received. Most
 * expectations address events by position, so an added or missing event shifts those after it.
 */
#include "analytics/localytics/Localytics.h"

#include "ads/manager/AdsEvents.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/localytics/AnalyticsEvents.h"
#include "analytics/localytics/IGameAnalyticsFacts.h"
#include "analytics/sdk/FirebaseHelper.h"
#include "ads/manager/AdsManager.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Larkspan::HalcyonHelper;
using Larkspan::SaveDataHelper;

// The application is a member of the base fixture, so it exists before any member of a derived
// fixture and outlives them all.
struct LocalyticsTest : ::testing::Test {
    engine::testing::TestApp app;
    void SetUp() override { Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}}); }
    const std::deque<HalcyonHelper::CacheData>& Logs() { return HalcyonHelper::Instance().CachedEvents(); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& log : Logs()) names.push_back(log.eventName);
        return names;
    }
};

TEST_F(LocalyticsTest, EveryEventCarriesThePlayersBasicAttributes) {
    SaveDataHelper& store = SaveDataHelper::Instance();
    store.SetInt("Game_Count", 4);
    store.SetInt("User_Level", 9);
    store.SetInt("Session_Count", 3);
    store.SetInt("Currency_Amount", 250);
    Localytics::Log_InteractWithMenu("Setting");
    ASSERT_EQ(Logs().size(), 1u);
    const auto& log = Logs()[0];
    EXPECT_EQ(log.eventName, "InteractWithButton");
    // The whole map is compared, so an extra attribute fails as surely as a missing one. No flight
    // was set, which gives "-1".
    EXPECT_EQ(*log.eventData, (std::map<std::string, std::string>{{"button_name", "Setting"},
                                                                  {"game_count", "4"},
                                                                  {"user_level", "9"},
                                                                  {"session_count", "3"},
                                                                  {"flight", "-1"},
                                                                  {"coin_bal", "250"}}));
}

TEST_F(LocalyticsTest, EventTableRows) {
    SaveDataHelper::Instance().SetInt("playerScore", 77);
    // Skin 0 leaves no entry, so index 0 below belongs to skin 5 and index 1 to the first booster.
    Localytics::Log_SkinUnlocked(0);
    Localytics::Log_SkinUnlocked(5);
    Localytics::Log_BuyBooster(7);
    Localytics::Log_BuyBooster(1);
    Localytics::Log_UseBooster(true, false, true);
    Localytics::Log_Share();
    Localytics::Log_RateUs(2, "false");
    Localytics::Log_SelectLevel(12);
    Localytics::Log_CurrencyPurchase(12, "skin", "fail", 375);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Skin_Unlocked", "Buy booster", "Buy booster", "Use_Booster", "Share",
                                                 "Rate_Us", "Select_Level", "Soft_Currency_Purchase"}))
        << "skin 0 logs nothing";
    // Booster 7 has no name and is still logged, with an empty text; booster 1 has one.
    EXPECT_EQ(Logs()[1].eventData->at("buy_booster"), "");
    EXPECT_EQ(Logs()[2].eventData->at("buy_booster"), "longer turbo");
    // Booleans are written as "True" and "False", while the text given to Log_RateUs passes
    // through unchanged and stays lower case.
    EXPECT_EQ(Logs()[3].eventData->at("use_speed_up"), "True");
    EXPECT_EQ(Logs()[3].eventData->at("use_longer_turbo"), "False");
    EXPECT_EQ(Logs()[3].eventData->at("level"), "1");
    EXPECT_EQ(Logs()[4].eventData->at("current_score"), "77");
    EXPECT_EQ(Logs()[5].eventData->at("is_rewarded"), "false");
    EXPECT_EQ(Logs()[6].eventData->at("selected_level"), "12");
    EXPECT_EQ(Logs()[7].eventData->at("item_id"), "12");
    EXPECT_EQ(Logs()[7].eventData->at("type"), "skin");
    EXPECT_EQ(Logs()[7].eventData->at("state"), "fail");
    EXPECT_EQ(Logs()[7].eventData->at("value"), "375");
}

// The game as the facade sees it: a bonus level by default.
struct Facts final : Larkspan::IGameAnalyticsFacts {
    std::string mode = "bonus_level";
    GameCounters counters;
    // Empty means that no live event is running.
    std::optional<LiveEventStep> step;
    int CurrentLevelId() override { return 1003; }
    std::string GameMode() override { return mode; }
    int CurrentUsedSkinIndex() override { return 7; }
    GameCounters RunningGame() override { return counters; }
    std::optional<LiveEventStep> CurrentLiveEventStep() override { return step; }
};

// The analytics SDK's events as the forwarder delivered them, their text parameters as a map.
struct SdkEvents {
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    // Rebuilds the list from the SDK on each call, so a pointer from an earlier call is no longer
    // valid after the next one. Returns null when no event has the name.
    const std::map<std::string, std::string>* Last(const std::string& name) {
        events.clear();
        for (const auto& event : engine::AnalyticsSdk::events()) {
            std::map<std::string, std::string> parameters;
            // std::get throws if a parameter is not text, so a numeric parameter in any delivered
            // event fails the test.
            for (const auto& p : event.parameters) parameters[p.name] = std::get<std::string>(p.value);
            events.emplace_back(event.name, std::move(parameters));
        }
        // Searching from the back finds the newest event when a name occurs more than once.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == name) return &it->second;
        return nullptr;
    }
};

// A std::map iterates in key order, so the result is already sorted and can be compared with
// Sorted or WithBasic directly.
std::vector<std::string> KeysOf(const std::map<std::string, std::string>& attributes) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : attributes) keys.push_back(key);
    return keys;
}

std::vector<std::string> Sorted(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

const std::vector<std::string> kBasic{"game_count", "user_level", "session_count", "flight", "coin_bal"};

// Adds the basic keys to an event's own and sorts the lot. Duplicates are kept, so a basic key
// listed again by a test would make the comparison fail.
std::vector<std::string> WithBasic(std::vector<std::string> keys) {
    keys.insert(keys.end(), kBasic.begin(), kBasic.end());
    return Sorted(keys);
}

TEST_F(LocalyticsTest, OneGameCompleteFollowsEachGameStart) {
    Facts facts;
    // Declared after facts, so it is destroyed first and the installed pointer does not outlive
    // its object.
    Larkspan::testing::InstalledForTest<Larkspan::IGameAnalyticsFacts> installed(&facts);
    Localytics::pressGameStartDateTime() = engine::DateTime::now();
    // 150 frames of 0.02 seconds make the 3 seconds expected as loading_time, measured from the
    // press time set above.
    for (int i = 0; i < 150; ++i) app.step(0.02);
    Localytics::Log_GameStart();
    EXPECT_EQ(engine::Settings::getInt("loggamestart", 0), 1);
    // Ten steps of one second give the time_sec of "10".
    for (int i = 0; i < 10; ++i) app.step(1.0);
    Localytics::Log_GameComplete(true);
    // The first call used up the game start, so this one logs nothing.
    Localytics::Log_GameComplete(true);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Game_Start", "Game_Complete"}));
    EXPECT_EQ(Logs()[0].eventData->at("loading_time"), "3");
    EXPECT_EQ(Logs()[0].eventData->at("level_id"), "1003");
    EXPECT_EQ(Logs()[0].eventData->at("game_mode"), "bonus_level");
    EXPECT_EQ(Logs()[0].eventData->at("rv_ready"), "no fill");
    EXPECT_EQ(Logs()[1].eventData->at("time_sec"), "10");
    EXPECT_EQ(Logs()[1].eventData->at("victory"), "True");
    EXPECT_EQ(Logs()[1].eventData->at("day_of_playing"), "1");
}

TEST_F(LocalyticsTest, GameCompleteReportsTheRunningGamesCountersAndTheDevice) {
    Facts facts;
    facts.counters = {.tapCount = 41, .boostCount = 3, .boostItemCount = 2, .revived = true, .diamondGained = 15};
    Larkspan::testing::InstalledForTest<Larkspan::IGameAnalyticsFacts> installed(&facts);
    Localytics::Log_GameStart();
    Localytics::Log_GameComplete(false);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Game_Start", "Game_Complete"})) << "a bonus level logs no live-ops game";
    EXPECT_EQ(Logs()[0].eventData->at("skin_id"), "7");
    EXPECT_EQ(Logs()[0].eventData->at("aoa_fill"), "no fill");
    EXPECT_EQ(Logs()[1].eventData->at("aoa_fill"), "no fill");
    const auto& end = *Logs()[1].eventData;
    // Compares the complete key set, so adding or removing an attribute of Game_Complete means
    // updating this list too.
    EXPECT_EQ(KeysOf(end), WithBasic({"level_id", "game_mode", "time_sec", "victory", "level_progress", "level_piece_index",
                                      "max_pieces", "ad_ready", "ad_load_error", "rv_ready", "rv_load_error", "day_of_playing",
                                      "loading_time", "fps", "ram", "score", "tap_count", "boost_count", "revive",
                                      "boost_item_count", "diamond_gained", "aoa_fill"}));
    EXPECT_EQ(end.at("tap_count"), "41");
    EXPECT_EQ(end.at("boost_count"), "3");
    EXPECT_EQ(end.at("boost_item_count"), "2");
    EXPECT_EQ(end.at("revive"), "True");
    EXPECT_EQ(end.at("diamond_gained"), "15");
    EXPECT_EQ(end.at("victory"), "False");
    EXPECT_EQ(end.at("fps"), "0") << "no frame-rate sampler yet";
    // The amount of memory depends on the machine, so the test asks only for a positive number.
    EXPECT_GT(std::stod(end.at("ram")), 0.0);
}

TEST_F(LocalyticsTest, WithoutTheGameTheGamesAttributesAreLeftOut) {
    // No Facts object is installed here. Both events are still logged, but attributes that only
    // the game can supply are absent rather than empty or zero.
    Localytics::Log_GameStart();
    Localytics::Log_GameComplete(true);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Game_Start", "Game_Complete"}));
    EXPECT_EQ(Logs()[0].eventData->count("skin_id"), 0u);
    for (const char* key : {"level_id", "tap_count", "revive", "diamond_gained"}) EXPECT_EQ(Logs()[1].eventData->count(key), 0u) << key;
    EXPECT_EQ(Logs()[1].eventData->at("fps"), "0");
    // Without the game there is no live event to describe, so the count stays at two.
    Localytics::Log_Live_Ops_Step("StepStart");
    EXPECT_EQ(Logs().size(), 2u);
}

// The frame rate of the last whole second is sampled every sixth second; ten samples are kept.
TEST_F(LocalyticsTest, TheFrameRateSamplerKeepsTheLastTenSamplesOfEverySixthSecond) {
    auto* sampler = engine::SceneObject::create("Localytics")->addComponent<Localytics>();
    ASSERT_EQ(Localytics::Instance(), sampler);
    auto run = [&](double seconds, double frame) {
        // Adding 0.5 rounds to the nearest whole frame; plain truncation could lose one when the
        // quotient lands just under a whole number, such as 275 for 5.5 seconds.
        for (int i = 0; i < static_cast<int>(seconds / frame + 0.5); ++i) app.step(frame);
    };
    // The sixth second is not over yet, so there is no sample, and the average of an empty list is
    // 0.
    run(5.5, 0.02);
    EXPECT_TRUE(sampler->fpsList.empty());
    EXPECT_EQ(sampler->AverageFPS(), 0.0f);
    // At 6.5 seconds the first sample has been taken.
    run(1.0, 0.02);
    ASSERT_EQ(sampler->fpsList.size(), 1u);
    EXPECT_NEAR(sampler->fpsList.back(), 50.0f, 1.5f);
    // Sixty more seconds bring ten further samples, eleven in all, of which ten are kept.
    run(60.0, 0.02);
    EXPECT_EQ(sampler->fpsList.size(), Localytics::MAX_FPS_SAMPLES);
    // Twelve seconds at 0.04 per frame add two samples of about 25 at the back and push two of the
    // 50s out at the front: (8 * 50 + 2 * 25) / 10 = 45.
    run(12.0, 0.04);
    ASSERT_EQ(sampler->fpsList.size(), Localytics::MAX_FPS_SAMPLES) << "the oldest samples make room";
    EXPECT_NEAR(sampler->fpsList.back(), 25.0f, 1.0f);
    EXPECT_NEAR(sampler->fpsList.front(), 50.0f, 1.5f);
    EXPECT_NEAR(sampler->AverageFPS(), 45.0f, 1.5f) << "eight samples of 50 and two of 25";

    // With a sampler alive, Game_Complete reports its average instead of the "0" seen in the tests
    // without one.
    Localytics::Log_GameStart();
    Localytics::Log_GameComplete(true);
    EXPECT_NEAR(std::stof(Logs().back().eventData->at("fps")), sampler->AverageFPS(), 0.01f);
}

// A running live event with the SDK ready to receive. As installedFacts comes after facts, it is
// destroyed before the object it points to.
struct LiveOpsTest : LocalyticsTest {
    Facts facts;
    SdkEvents sdk;
    Larkspan::testing::InstalledForTest<Larkspan::IGameAnalyticsFacts> installedFacts{&facts};
    LiveOpsTest() {
        facts.mode = "live_event";
        // Task 1 is the second of three, since tasks count from 0, and its target is therefore 3.
        facts.step = Facts::LiveEventStep{
            .eventId = 2, .eventName = "Spring", .taskNum = 1, .taskTargets = {10, 3, 500}, .keysCollected = 4, .keysSpawned = 5};
        facts.counters = {.tapCount = 12, .boostCount = 1, .boostItemCount = 0, .revived = false, .diamondGained = 6};
    }
    void SetUp() override {
        LocalyticsTest::SetUp();
        // The SDK started and ready, so the forwarder hands each event over at once.
        AdsManager::SetLEDDecision(false);
        Larkspan::FirebaseHelper::Instance().Init({});
        // Start-up takes some frames, so the application runs until the helper reports ready. The
        // assertion stops the test here if that does not happen.
        ASSERT_TRUE(app.runUntil([] { return Larkspan::FirebaseHelper::Instance().IsInit(); }, 100000));
        SaveDataHelper& store = SaveDataHelper::Instance();
        // The keys end in the task and then the event, so this is task 1 of event 2. The 99 below
        // belongs to event 0 and would show up if the event were ignored.
        store.SetInt("LiveEventCollectedCountForTask_1_2", 7);
        store.SetInt("LiveEventCollectedCountForTask_1_0", 99);
        // Tasks 0, 1 and 2 of event 2 add up to 4 + 2 + 1 = 7. The 50 lies past the last task and
        // the 30 belongs to event 1, so counting either would be plain to see in the total.
        store.SetInt("LiveEventTaskGameCount_0_2", 4);
        store.SetInt("LiveEventTaskGameCount_1_2", 2);
        store.SetInt("LiveEventTaskGameCount_2_2", 1);
        store.SetInt("LiveEventTaskGameCount_3_2", 50);
        store.SetInt("LiveEventTaskGameCount_1_1", 30);
    }
};

TEST_F(LiveOpsTest, ALiveEventGameLogsItsStepBeforeTheGameComplete) {
    Localytics::Log_GameStart();
    Localytics::Log_GameComplete(true);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Game_Start", "Live_Ops_Game_Complete", "Game_Complete"}));
    const auto& step = *Logs()[1].eventData;
    EXPECT_EQ(KeysOf(step), WithBasic({"level_id", "game_mode", "time_sec", "victory", "level_progress", "level_piece_index",
                                       "max_pieces", "ad_ready", "rv_ready", "day_of_playing", "loading_time", "fps", "tap_count",
                                       "boost_count", "revive", "boost_item_count", "diamond_gained", "current_step", "details",
                                       "keys_collected", "keys_spawned", "total_keys_collected_this_step"}));
    EXPECT_EQ(step.at("game_mode"), "live_event");
    EXPECT_EQ(step.at("current_step"), "1");
    // Built from the event's id and name, the task number and that task's target: 2, Spring, 1 and
    // 3.
    EXPECT_EQ(step.at("details"), "2_Spring_Step1_3Keys");
    EXPECT_EQ(step.at("keys_collected"), "4");
    EXPECT_EQ(step.at("keys_spawned"), "5");
    EXPECT_EQ(step.at("total_keys_collected_this_step"), "7") << "this task of this event only";
    EXPECT_EQ(step.at("tap_count"), "12");
    EXPECT_EQ(step.at("victory"), "True");

    const auto* sdkStep = sdk.Last("Live_Ops_Game_Complete");
    ASSERT_NE(sdkStep, nullptr);
    // The SDK's copy also lacks loading_time and the tap, boost, boost item and diamond counts,
    // which the other copy carries.
    EXPECT_EQ(KeysOf(*sdkStep), Sorted({"level_id", "game_mode", "time_sec", "victory", "level_progress", "level_piece_index",
                                        "max_pieces", "ad_ready", "rv_ready", "day_of_playing", "fps", "revive", "current_step",
                                        "details", "keys_collected", "keys_spawned", "total_keys_collected_this_step"}))
        << "the SDK's copy has its own keys and no basic attributes";
    EXPECT_EQ(sdkStep->at("details"), "2_Spring_Step1_3Keys");
    // This call rebuilds the list that sdkStep points into, so it has to come after the last use
    // of sdkStep.
    EXPECT_NE(sdk.Last("Game_Complete"), nullptr);
}

TEST_F(LiveOpsTest, AStepCountsTheGamesOfEveryTaskOfTheEvent) {
    Localytics::Log_Live_Ops_Step("StepStart");
    ASSERT_EQ(Names(), (std::vector<std::string>{"Live_Ops_Step"}));
    const auto& step = *Logs()[0].eventData;
    EXPECT_EQ(KeysOf(step), WithBasic({"current_step", "details", "state", "total_event_games", "total_step_games"}));
    EXPECT_EQ(step.at("state"), "StepStart");
    EXPECT_EQ(step.at("details"), "2_Spring_Step1_3Keys");
    EXPECT_EQ(step.at("total_event_games"), "7") << "tasks 0 to 2 of event 2, not task 3 nor another event";
    // Only task 1 counts here, the current one, with its 2 games.
    EXPECT_EQ(step.at("total_step_games"), "2");
    const auto* sdkStep = sdk.Last("Live_Ops_Step");
    ASSERT_NE(sdkStep, nullptr);
    EXPECT_EQ(*sdkStep, step) << "the same map, basic attributes included";
}

// Three targets make 0 to 2 the valid task numbers, so -1 and 3 sit just outside on either side.
// The cases share one application, and their events pile up from pass to pass.
TEST_F(LiveOpsTest, NothingIsLoggedWithoutAnEventOrWithATaskOutsideIt) {
    struct Case {
        const char* name;
        std::optional<int> task;  // none: no current event
    };
    for (const Case& c : {Case{"no event", std::nullopt}, Case{"before the first task", -1}, Case{"past the last task", 3}}) {
        SCOPED_TRACE(c.name);
        if (c.task)
            facts.step->taskNum = *c.task;
        else
            facts.step.reset();
        Localytics::Log_Live_Ops_Step("StepEnd");
        Localytics::Log_GameStart();
        Localytics::Log_GameComplete(true);
        // The ordinary game events are still logged; only the live-event ones are held back.
        EXPECT_EQ(Names().back(), "Game_Complete");
        EXPECT_EQ(sdk.Last("Live_Ops_Step"), nullptr);
        EXPECT_EQ(sdk.Last("Live_Ops_Game_Complete"), nullptr);
        // Puts an event back after the first case, because the later cases write their task number
        // into it.
        if (!facts.step) facts.step = Facts::LiveEventStep{.eventId = 2, .eventName = "Spring", .taskTargets = {10, 3, 500}};
    }
    // Starting rfind at position 0 makes it a prefix test. The loop covers the events of all three
    // cases.
    for (const std::string& name : Names()) EXPECT_NE(name.rfind("Live_Ops", 0), 0u) << name;
}

TEST_F(LocalyticsTest, RegisteredListenersLogPopupAnswersAndAdEvents) {
    Localytics::RegisterEvents();
    // Registering again must not add second listeners, or the two answers below would log four
    // events.
    Localytics::RegisterEvents();
    OnInteractPopupEvent answer;
    answer.player_choice = "yes";
    answer.type = "refund";
    answer.value = "25";
    Larkspan::EventCenter::PostEvent(answer);
    // Text that is not a number is logged as "0", and the rejected text appears in the log output.
    answer.value = "lots";
    engine::LogCapture log;
    Larkspan::EventCenter::PostEvent(answer);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Interact_With_Popup", "Interact_With_Popup"})) << "registered once";
    EXPECT_EQ(Logs()[0].eventData->at("value"), "25");
    EXPECT_EQ(Logs()[1].eventData->at("value"), "0");
    EXPECT_TRUE(log.contains("lots"));

    OnAdsEventV2 paid;
    paid.adFormat = AdFormat::Rewarded;
    paid.state = AdsState::Success;
    paid.value = 0.0025;
    Larkspan::EventCenter::PostEvent(paid);
    EXPECT_EQ(Logs().back().eventName, "LTV_Ad_Video");
    // The reported value is a thousand times the event's own: 0.0025 becomes "2.5".
    EXPECT_EQ(Logs().back().eventData->at("value"), "2.5");
    EXPECT_EQ(Logs().back().eventData->at("count"), "1");
    EXPECT_EQ(Logs().back().eventData->at("state"), "success");
}

TEST_F(LocalyticsTest, AppOpenCountTodayRestartsOnANewLocalDay) {
    OnAdsEventV2 success;
    success.adFormat = AdFormat::AppOpen;
    success.state = AdsState::Success;
    Localytics::Log_AllAds(success);
    Localytics::Log_AllAds(success);
    EXPECT_EQ(Logs().back().eventData->at("count_today"), "2");
    // Twenty-five hours pass a local midnight whatever the starting time.
    for (int i = 0; i < 25; ++i) app.clock().advance(3600);
    OnAdsEventV2 attempt = success;
    attempt.state = AdsState::Attempt;
    // The attempt records the new day but leaves yesterday's 2 in place, so the success after it
    // finds today's date and counts on to 3.
    Localytics::Log_AllAds(attempt);
    EXPECT_EQ(Logs().back().eventData->at("count_today"), "2") << "an attempt only stamps the time";
    Localytics::Log_AllAds(success);
    EXPECT_EQ(Logs().back().eventData->at("count_today"), "3") << "the attempt stamped today";
    EXPECT_EQ(Logs().back().eventData->at("count"), "3");
    for (int i = 0; i < 25; ++i) app.clock().advance(3600);
    // No attempt comes before this success, so it notices the new day itself and starts again at
    // 1.
    Localytics::Log_AllAds(success);
    EXPECT_EQ(Logs().back().eventData->at("count_today"), "1");
    // The overall count ignores days and attempts: 2 + 1 + 1 successes make 4.
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("AppOpenAdCount", 0), 4);
}

TEST_F(LocalyticsTest, CustomDimensionsAreLowerCased) {
    HalcyonHelper::Instance().SetCustomDimension("Game_Count", engine::Value("3"));
    Localytics::InitCustomDimensions();
    Larkspan::Vireo::DimensionMap& dims = Larkspan::Vireo::HalcyonCloud::Dimensions();
    // The value set by hand is still there after InitCustomDimensions. The kinds differ on purpose
    // below: a boolean, a number and, for the flight, text.
    EXPECT_EQ(dims["game_count"], Larkspan::Vireo::JsonValue("3"));
    EXPECT_EQ(dims["is_led"], Larkspan::Vireo::JsonValue(false));
    EXPECT_EQ(dims["total_ram"], Larkspan::Vireo::JsonValue(4096));
    EXPECT_EQ(dims["flight_number"], Larkspan::Vireo::JsonValue("-1"));
}

}  // namespace
