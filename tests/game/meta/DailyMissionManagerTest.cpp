/*
 * Runs daily missions from the draw to the claim and reads the outcome back from the stored lists
 * of keys, states and progress, where one index means one mission in all three. Start has to come
 * first, because it installs the table rows before the global context is created. A test then
 * either draws a set with RefreshMissions or writes one with StoreSet, and creates a manager if
 * posted events are to reach the missions. Those events raise progress and complete missions, and
 * ClaimReward pays the completed ones. The second fixture repeats this inside a live event run,
 * where the special mission can be the event one.
 */
#include "game/meta/DailyMissionManager.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "engine/core/SceneObject.h"
#include "engine/random/Random.h"
#include "engine/time/DateTime.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyQuestConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/QuestRows.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using game_testing::Utc;
using Type = DailyMissionType;

using game_testing::Quest;

// Every base type at every difficulty (keys 0..11, type-major), then the special rows.
std::vector<FlightRow> FullTable(bool withSpecial = true) {
    std::vector<FlightRow> rows;
    int key = 0;
    for (Type type : {Type::CompleteLevels, Type::DestroyStacks, Type::ComboBoostTimes, Type::ReviveTimes})
        for (Difficulty d : {Difficulty::Easy, Difficulty::Medium, Difficulty::Hard}) {
            // Requirement and reward follow from the position, so a row can be told by its
            // numbers. DestroyStacks at Medium, for example, gets key 4, requirement 3 and reward
            // 50.
            rows.push_back(Quest(key, type, 2 + static_cast<int>(d), 10 * (key + 1), d));
            ++key;
        }
    // The special rows go on counting at 12 and 13. The keys must have no gap, since the table is
    // read by row number and reading ends at the first missing one.
    if (withSpecial) {
        rows.push_back(Quest(key++, Type::PlayDailyChallenge, 1, 50, Difficulty::Easy));
        rows.push_back(Quest(key++, Type::PlayLiveEvent, 1, 60, Difficulty::Easy));
    }
    return rows;
}

// GoogleTest builds a new fixture for each test, so each one starts with an app of its own and
// calls Start with the rows it needs.
struct DailyMissionManagerTest : ::testing::Test {
    game_testing::GameTestApp t;

    // The rows must be in place before the context exists, and the balance is loaded last, so that
    // a claim has a currency manager to pay into.
    void Start(const std::vector<FlightRow>& rows) {
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
    }
    // Each call makes another object with another manager. A test that wants a stored set calls
    // StoreSet first, because a manager created without a set of today draws its own.
    DailyMissionManager* Manager() {
        return engine::SceneObject::create("DailyMissionManager")->addComponent<DailyMissionManager>();
    }
    // A stored set of the given rows, nothing done yet.
    void StoreSet(const std::vector<int>& keys) {
        // The three lists are written with equal lengths, as slots beyond the shortest list get
        // cut. Today's date as refresh time keeps the manager from replacing the set with a fresh
        // draw.
        PlayerPrefsProperties::SetDailyMissionKeys(keys);
        PlayerPrefsProperties::SetDailyMissionState(std::vector<MissionState>(keys.size(), MissionState::NotCompleted));
        PlayerPrefsProperties::SetDailyMissionProgress(std::vector<int>(keys.size(), 0));
        PlayerPrefsProperties::SetDailyMissionRefreshTime(engine::DateTime::now().date());
    }
    void Post(Type type, int value = 1) { Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(type, value)); }
    // Copies the cached analytics events of one name in the order they were logged, so an index
    // into the result tells an earlier claim from a later one.
    std::vector<Larkspan::HalcyonHelper::CacheData> Events(const std::string& name) {
        std::vector<Larkspan::HalcyonHelper::CacheData> logs;
        for (const auto& log : Larkspan::HalcyonHelper::Instance().CachedEvents())
            if (log.eventName == name) logs.push_back(log);
        return logs;
    }
    // Gives null for a key without a row, so callers that are not sure of the key check before
    // they read from it.
    const DailyMissionData* Row(int key) { return DailyQuestConfig::Instance().GetDataByKey(key); }
};

TEST_F(DailyMissionManagerTest, TheDrawGivesOneMissionADifficultyEachOfItsOwnTypeAndTheChallenge) {
    Start(FullTable());
    // Collects the base type that each draw leaves out: four types compete for three difficulty
    // slots.
    std::set<int> leftOut;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // A fixed seed makes each draw repeatable, and the trace names the seed of a draw that
        // fails.
        engine::Random::seed(seed);
        DailyMissionManager::RefreshMissions();
        const std::vector<int> keys = PlayerPrefsProperties::DailyMissionKeys();
        ASSERT_EQ(keys.size(), 4u);
        std::set<Type> types;
        // Starts at the sum of the four type numbers and loses the number of each type drawn,
        // which leaves the missing one. Types 0, 1 and 3 leave 6 - 4 = 2, ComboBoostTimes.
        int missing = 0 + 1 + 2 + 3;
        // The slot index doubles as the difficulty, since the draw fills Easy, Medium and Hard in
        // that order and puts the special mission behind them.
        for (int slot = 0; slot < 3; ++slot) {
            const DailyMissionData* row = Row(keys[static_cast<std::size_t>(slot)]);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->difficulty, static_cast<Difficulty>(slot));
            types.insert(row->questType);
            missing -= static_cast<int>(row->questType);
        }
        EXPECT_EQ(types.size(), 3u);
        leftOut.insert(missing);
        EXPECT_EQ(Row(keys[3])->questType, Type::PlayDailyChallenge) << "no live event runs before a game scene";
        EXPECT_EQ(PlayerPrefsProperties::DailyMissionState(), std::vector<MissionState>(4, MissionState::NotCompleted));
        EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress(), std::vector<int>(4, 0));
    }
    // Forty draws that left out the same type would mean that one type can never appear, even
    // though each single draw looks valid.
    EXPECT_GT(leftOut.size(), 1u) << "the type left out varies";
}

TEST_F(DailyMissionManagerTest, ADayWithoutASpecialRowHasThreeMissions) {
    Start(FullTable(false));
    DailyMissionManager::RefreshMissions();
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys().size(), 3u);
}

TEST_F(DailyMissionManagerTest, ADifficultyLeftWithoutACandidateIsSkipped) {
    // Easy and Medium offer only levels: once Easy took it, Medium has nothing left.
    Start({Quest(0, Type::CompleteLevels, 1, 10, Difficulty::Easy), Quest(1, Type::CompleteLevels, 2, 10, Difficulty::Medium),
           Quest(2, Type::ReviveTimes, 1, 10, Difficulty::Hard)});
    DailyMissionManager::RefreshMissions();
    // The skipped difficulty leaves no placeholder: the Hard mission moves up to index 1, so here
    // an index no longer equals a difficulty.
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys(), (std::vector<int>{0, 2}));
    // The second flight has no mission rows. The next refresh must overwrite the stored {0, 2}
    // with empty lists instead of keeping keys that lead nowhere.
    game_testing::ApplyDownloadedFlight(2, {});
    DailyMissionManager::RefreshMissions();
    EXPECT_TRUE(PlayerPrefsProperties::DailyMissionKeys().empty()) << "no table, no missions";
}

TEST_F(DailyMissionManagerTest, ProgressAddsUpPastTheRequirementAndCompletesOnce) {
    Start({Quest(0, Type::DestroyStacks, 100, 30, Difficulty::Easy), Quest(1, Type::ReviveTimes, 1, 20, Difficulty::Medium)});
    StoreSet({0, 1});
    Manager();
    // 60 of 100 leaves the mission open. The next 50 bring it to 110, which is stored as it is and
    // not cut to the requirement, while the ReviveTimes mission stays at 0.
    Post(Type::DestroyStacks, 60);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[0], MissionState::NotCompleted);
    Post(Type::DestroyStacks, 50);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress(), (std::vector<int>{110, 0}));
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[0], MissionState::Completed);
    // The state is looked at before anything is added, so this post changes no progress and logs
    // no second completion.
    Post(Type::DestroyStacks, 50);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress()[0], 110) << "a completed mission counts no more";
    ASSERT_EQ(Events("Complete_Achievement").size(), 1u);
    EXPECT_TRUE(DailyMissionManager::haveUnclaimedQuest());
}

TEST_F(DailyMissionManagerTest, ARequirementCheckCompletesWithoutTouchingProgress) {
    Start({Quest(0, Type::ComboBoostTimes, 5, 30, Difficulty::Easy)});
    StoreSet({0});
    Manager();
    // This event carries a total to compare with the requirement, not an amount to add. 4 is below
    // 5 and changes nothing, 5 meets it exactly, and the stored progress stays 0 both times.
    Larkspan::EventCenter::PostEvent(DailyMissionRequirementCheckEvent(Type::ComboBoostTimes, 4));
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[0], MissionState::NotCompleted);
    Larkspan::EventCenter::PostEvent(DailyMissionRequirementCheckEvent(Type::ComboBoostTimes, 5));
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[0], MissionState::Completed);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress()[0], 0);
}

TEST_F(DailyMissionManagerTest, ClaimPaysEveryCompletedMissionOnceAndLogsEveryClaim) {
    Start({Quest(0, Type::CompleteLevels, 1, 30, Difficulty::Easy), Quest(1, Type::ReviveTimes, 1, 20, Difficulty::Medium),
           Quest(2, Type::DestroyStacks, 99, 70, Difficulty::Hard)});
    StoreSet({0, 1, 2});
    Manager();
    // A balance other than 0 shows that the claim adds to it: 5 + 30 + 20 = 55. The Hard mission
    // is still open, so its 70 is left out.
    GameCurrencyManager::SetCurrencyAmount(5);
    Post(Type::CompleteLevels);
    Post(Type::ReviveTimes);
    DailyMissionManager::ClaimReward();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 55);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState(),
              (std::vector<MissionState>{MissionState::Claimed, MissionState::Claimed, MissionState::NotCompleted}));
    EXPECT_FALSE(DailyMissionManager::haveUnclaimedQuest());
    // After the first claim no mission is in the Completed state, so this one pays nothing. It is
    // still logged, with a count of 0.
    DailyMissionManager::ClaimReward();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 55);
    const auto claims = Events("Claim_Achievement");
    ASSERT_EQ(claims.size(), 2u);
    // The lookup throws when the key is absent, so it also holds the logged key to exactly this
    // spelling.
    EXPECT_EQ(claims[0].eventData->at("calim_reward_num"), "2");
    EXPECT_EQ(claims[1].eventData->at("calim_reward_num"), "0");
    EXPECT_EQ(claims[1].eventData->at("type"), "Daily quest");
}

TEST_F(DailyMissionManagerTest, StoredSlotsWhoseRowIsGoneAreDropped) {
    // The set was drawn from a longer table; the new one has lost row 7.
    Start({Quest(0, Type::CompleteLevels, 1, 30, Difficulty::Easy), Quest(1, Type::ReviveTimes, 1, 20, Difficulty::Medium)});
    PlayerPrefsProperties::SetDailyMissionKeys({0, 7, 1});
    // The lost row's slot is the one marked Completed. If it stayed in the set, haveUnclaimedQuest
    // would report a reward for which no amount can be found.
    PlayerPrefsProperties::SetDailyMissionState({MissionState::NotCompleted, MissionState::Completed, MissionState::NotCompleted});
    PlayerPrefsProperties::SetDailyMissionProgress({0, 3, 0});
    PlayerPrefsProperties::SetDailyMissionRefreshTime(engine::DateTime::now().date());
    Manager();
    EXPECT_FALSE(DailyMissionManager::haveUnclaimedQuest()) << "the lost mission's reward cannot be paid";
    // The slot leaves all three lists at the same index, so key 1 moves from index 2 to index 1
    // together with its state and progress. The next post must complete it there.
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys(), (std::vector<int>{0, 1}));
    Post(Type::ReviveTimes);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState(), (std::vector<MissionState>{MissionState::NotCompleted, MissionState::Completed}));

    // Lists of different lengths (a damaged save) are cut to the shortest.
    PlayerPrefsProperties::SetDailyMissionKeys({0, 1});
    // Keys and states still hold two entries and progress now holds one, so one slot survives. The
    // ReviveTimes mission is the one cut, and the post finds nothing to complete.
    PlayerPrefsProperties::SetDailyMissionProgress({0});
    Post(Type::ReviveTimes);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys(), (std::vector<int>{0}));
}

TEST_F(DailyMissionManagerTest, TheManagerDrawsOnALaterDayOnlyAndKeepsTheFirstCopy) {
    Start(FullTable());
    DailyMissionManager* first = Manager();
    EXPECT_EQ(DailyMissionManager::instance(), first);
    // No set has been stored in this test, so the first manager draws one and stamps it with
    // today's date.
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys().size(), 4u);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionRefreshTime(), engine::DateTime::now().date());

    // A single key serves as a marker, since a new draw from this table would replace it with
    // four.
    PlayerPrefsProperties::SetDailyMissionKeys({0});
    // The handle turns false once its object is destroyed, where a plain pointer would dangle. The
    // frame that follows gives the destruction time to take effect.
    engine::Handle<DailyMissionManager> second(Manager());
    t.app.runFrames(1);
    EXPECT_EQ(DailyMissionManager::instance(), first);
    EXPECT_FALSE(second) << "a later copy destroys itself";
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys(), (std::vector<int>{0})) << "the same day draws nothing";
}

TEST_F(DailyMissionManagerTest, AnIndexOutsideTheListChangesNothing) {
    Start({Quest(0, Type::CompleteLevels, 1, 30, Difficulty::Easy)});
    StoreSet({0});
    // The function is static and works on the stored lists, so no manager is needed. 3 lies past
    // the one stored slot and -1 before it, and neither may write or grow the list.
    DailyMissionManager::UpdateProgressValue(3, 9);
    DailyMissionManager::UpdateProgressValue(-1, 9);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress(), (std::vector<int>{0}));
}

// The game scene of a run with the live event "Spring" (1 to 7 March) and the mission table.
struct LiveEventMissionTest : game_testing::LiveEventFixture {
    void Begin(const engine::DateTime& now) {
        // The special rows are held back so that the event mission can have a requirement of 2.
        // They are added below with keys 12 and 13, which follow the twelve base rows without a
        // gap.
        for (FlightRow& row : FullTable(false)) rows.push_back(std::move(row));
        rows.push_back(Quest(12, Type::PlayDailyChallenge, 1, 50, Difficulty::Easy));
        // A mission of two games: the first leaves it open.
        rows.push_back(Quest(13, Type::PlayLiveEvent, 2, 60, Difficulty::Easy));
        // The base fixture starts the run from rows, so the mission table has to be complete by
        // now. The qualified name is needed because this method hides the one of the base.
        game_testing::LiveEventFixture::Begin(now);
        engine::SceneObject::create("DailyMissionManager")->addComponent<DailyMissionManager>();
    }
    const DailyMissionData* Row(int key) { return DailyQuestConfig::Instance().GetDataByKey(key); }
    // The special type of a fresh draw.
    Type DrawSpecial(std::uint32_t seed) {
        // The special mission is the last slot, index 3. If the draw has another size, the result
        // is CompleteLevels, which is no special type, so the comparisons made with it fail
        // instead of reading past the list.
        engine::Random::seed(seed);
        DailyMissionManager::RefreshMissions();
        const std::vector<int> keys = PlayerPrefsProperties::DailyMissionKeys();
        EXPECT_EQ(keys.size(), 4u);
        const DailyMissionData* row = keys.size() == 4 ? Row(keys[3]) : nullptr;
        return row ? row->questType : Type::CompleteLevels;
    }
    // Each seed stands for one day's draw. The set keeps the distinct types, so a single
    // unexpected special among the forty shows up in it.
    std::set<Type> SpecialsOf40Days() {
        std::set<Type> seen;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) seen.insert(DrawSpecial(seed));
        return seen;
    }
};

TEST_F(LiveEventMissionTest, ARunningEventIsPlayedForItsSpecialMissionAndPaysOnTheClaim) {
    Begin(Utc(2026, 3, 3, 12));
    ASSERT_NE(Events().CurrentLiveEvent(), nullptr);
    EXPECT_EQ(SpecialsOf40Days(), (std::set<Type>{Type::PlayDailyChallenge, Type::PlayLiveEvent}));

    // Seeds are tried from 1 upwards until the draw holds the event mission. The bound turns a
    // draw that never gives it into a failure instead of an endless loop.
    std::uint32_t seed = 1;
    while (DrawSpecial(seed) != Type::PlayLiveEvent) ASSERT_LT(++seed, 100u);
    ASSERT_EQ(Row(PlayerPrefsProperties::DailyMissionKeys()[3])->requirement, 2);

    // The next free game is dated two days before the run's clock, so its time has already come
    // when the event is started.
    PlayerPrefsProperties::SetNextLiveEventFreeGameTime(Id(), Utc(2026, 3, 1));
    Events().StartLiveEvent({});
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress()[3], 1);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[3], MissionState::NotCompleted);
    EXPECT_FALSE(DailyMissionManager::haveUnclaimedQuest());
    // The second game brings progress to 2 of 2, and this is the step that completes the mission
    // and makes its reward claimable.
    Events().StartLiveEvent({});
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress()[3], 2);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[3], MissionState::Completed);
    EXPECT_TRUE(DailyMissionManager::haveUnclaimedQuest());

    // The payment is measured from the balance just before the claim, so the check does not depend
    // on what the run left there.
    const int before = GameCurrencyManager::CurrencyAmount();
    DailyMissionManager::ClaimReward();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), before + 60);
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState()[3], MissionState::Claimed);
    Events().StartLiveEvent({});
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress()[3], 2) << "a claimed mission counts no more";
}

TEST_F(LiveEventMissionTest, AnEventThatHasEndedDrawsNoEventMission) {
    // Two days after the event's last day. Row 13 is still in the table, so it is the missing
    // current event that keeps it out of the draw.
    Begin(Utc(2026, 3, 9, 12));
    ASSERT_EQ(Events().CurrentLiveEvent(), nullptr);
    EXPECT_EQ(SpecialsOf40Days(), std::set<Type>{Type::PlayDailyChallenge});
}

TEST_F(LiveEventMissionTest, AnEventWithEveryTaskDoneDrawsNoEventMission) {
    Begin(Utc(2026, 3, 3, 12));
    for (int task = 0; task < 3; ++task) Done(task);
    // The date lies within the event, so the finished tasks are what rules it out. They are marked
    // first, and this call makes the event take notice before the draws begin.
    Events().OnServerTime(false);
    ASSERT_TRUE(Events().allTasksCompleted);
    EXPECT_EQ(SpecialsOf40Days(), std::set<Type>{Type::PlayDailyChallenge});
}

}  // namespace
