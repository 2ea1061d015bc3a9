/*
 * Checks the default values of the game events and how EventCenter hands them from poster to
 * listeners. Each delivery test registers its listener or recorder first and posts afterwards.
 * Whether the poster sees a listener's change depends on how the listener takes the event, by
 * reference or by value.
 */
#include "game/core/GameEvents.h"

#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::GameTestApp;
using Larkspan::EventCenter;

TEST(GameEventsTest, ConstructorDefaultsOfTheMissionEvents) {
    EXPECT_EQ(DailyMissionProgressUpdatedEvent(DailyMissionType::CompleteLevels).value, 1);
    EXPECT_EQ(DailyMissionProgressSetEvent(DailyMissionType::DestroyStacks).value, 1);
    EXPECT_EQ(DailyMissionRequirementCheckEvent(DailyMissionType::ReviveTimes).value, 0);
    EXPECT_FALSE(OnEventItemCollected().CanCollect);
    CurrencyAmountChangeEvent change;
    EXPECT_EQ(change.Amount, 0);
    EXPECT_EQ(change.DeltaAmount, 0);
    EXPECT_EQ(static_cast<int>(DailyMissionType::PlayDailyChallenge), 5);
}

TEST(GameEventsTest, PostsWithoutListenersDoNothing) {
    GameTestApp t;
    EventCenter::PostEvent<CheckWinStreakQuestEvent>();
    EventCenter::PostEvent(CurrencyChangeInGameEvent{});
    // An event type without a registration counts as -1, not 0, and posting it leaves that
    // unchanged.
    EXPECT_EQ(EventCenter::ListenerCount<CheckWinStreakQuestEvent>(), -1);
}

// A class event is one object shared by its listeners; a value record reaches a listener that
// takes it by value as its own copy.
struct Listeners {
    static void Raise(DailyMissionProgressUpdatedEvent& e) { e.value += 10; }
    static void Keep(CurrencyAmountChangeEvent e) {
        e.Amount = -1;
        kept = e.Amount;
    }
    static inline int kept = 0;
};

TEST(GameEventsTest, ListenersShareAClassEventAndCopyValueRecords) {
    GameTestApp t;
    EventCenter::RegisterEvent<DailyMissionProgressUpdatedEvent>(
        Larkspan::EventCallbackWithData<DailyMissionProgressUpdatedEvent>(&Listeners::Raise));
    std::vector<int> seen;
    EventCenter::RegisterEvent<DailyMissionProgressUpdatedEvent>(Larkspan::EventCallbackWithData<
        DailyMissionProgressUpdatedEvent>(&t, &t, [&](DailyMissionProgressUpdatedEvent& e) { seen.push_back(e.value); }));
    // Raise was registered first and adds 10 to the shared object, so the second listener records
    // 3 + 10 = 13.
    DailyMissionProgressUpdatedEvent win(DailyMissionType::DestroyStacks, 3);
    EventCenter::PostEvent(win);
    EXPECT_EQ(seen, std::vector<int>{13});

    EventCenter::RegisterEvent<CurrencyAmountChangeEvent>(
        Larkspan::EventCallbackWithData<CurrencyAmountChangeEvent>(&Listeners::Keep));
    CurrencyAmountChangeEvent change;
    change.Amount = 100;
    EventCenter::PostEvent(change);
    // Keep wrote -1 into its own copy, so the poster still holds 100. The -1 in kept shows that
    // the listener did run, since kept starts at 0.
    EXPECT_EQ(change.Amount, 100);
    EXPECT_EQ(Listeners::kept, -1);
}

TEST(GameEventsTest, ItemCollectedCarriesEnterAndLeave) {
    GameTestApp t;
    // Both posts have to be kept, in posting order, so that entering (true) and leaving (false)
    // stay distinct.
    game_testing::PostRecorder<OnEventItemCollected> posts;
    EventCenter::PostEvent(OnEventItemCollected(true));
    EventCenter::PostEvent(OnEventItemCollected(false));
    ASSERT_EQ(posts.posted.size(), 2u);
    EXPECT_TRUE(posts.posted[0].CanCollect);
    EXPECT_FALSE(posts.posted[1].CanCollect);
}

}  // namespace
