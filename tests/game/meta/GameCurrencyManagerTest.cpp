/*
 * Checks the saved currency balance, the gain kept during a game and the lifetime gain, each at
 * the edges of its range. A test that starts from a saved balance writes it to the store and then
 * calls Initialize, since nothing is loaded on demand. Events are recorded to pin what is posted
 * and when.
 */
#include "game/meta/GameCurrencyManager.h"

#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using game_testing::GameTestApp;
using game_testing::PostRecorder;

TEST(GameCurrencyManagerTest, InitializeLoadsTheBalanceOncePerRun) {
    GameTestApp t;
    t.Store().SetInt("Currency_Amount", 120);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0) << "no load on demand";
    GameCurrencyManager::Initialize();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 120);
    // The store is changed behind the manager's back. A second Initialize that read it again would
    // give 7 and lose any balance held in memory.
    t.Store().SetInt("Currency_Amount", 7);
    GameCurrencyManager::Initialize();
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 120);
}

TEST(GameCurrencyManagerTest, BalanceWritesClampCountGainsAndAlwaysPost) {
    struct Case {
        int from, to;
        int amount, delta, gainAdded;
    };
    // The new balance is cut at 0 and the change is counted from the cut value: 30 to -5 stores 0
    // and posts -30. Only rises add to the lifetime gain, and setting 30 to 30 still posts, with a
    // change of 0.
    const Case cases[] = {
        {120, 100, 100, -20, 0}, {40, 65, 65, 25, 25}, {30, -5, 0, -30, 0}, {30, 30, 30, 0, 0}, {0, 1, 1, 1, 1},
        // A damaged saved balance far below 0: the change is the largest rise, not a wrapped one.
        {std::numeric_limits<int>::min(), 5, 5, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {-10, 5, 5, 15, 15},
    };
    for (const auto& c : cases) {
        // Each case needs its own app, because Initialize loads once per run and the lifetime gain
        // would add up across cases.
        GameTestApp t;
        t.Store().SetInt("Currency_Amount", c.from);
        GameCurrencyManager::Initialize();
        // Created after Initialize, so that it counts the post of the write under test and no
        // earlier one.
        PostRecorder<CurrencyAmountChangeEvent> posts;
        GameCurrencyManager::SetCurrencyAmount(c.to);
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        ASSERT_EQ(posts.posted.size(), 1u);
        EXPECT_EQ(posts.posted[0].Amount, c.amount);
        EXPECT_EQ(posts.posted[0].DeltaAmount, c.delta);
        // The fallback of -1 equals none of the expected amounts, so a balance that was not saved
        // cannot pass.
        EXPECT_EQ(t.Store().GetInt("Currency_Amount", -1), c.amount);
        EXPECT_EQ(PlayerPrefsProperties::TotalDiamondGain(), c.gainAdded);
        EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), c.amount);
    }
}

TEST(GameCurrencyManagerTest, AffordableAtExactlyTheBalance) {
    GameTestApp t;
    GameCurrencyManager::SetCurrencyAmount(50);
    EXPECT_TRUE(GameCurrencyManager::CheckAffordable(50));
    EXPECT_FALSE(GameCurrencyManager::CheckAffordable(51));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 50) << "checking takes nothing";
}

TEST(GameCurrencyManagerTest, GainInGameClampsAndPostsBeforeItChanges) {
    GameTestApp t;
    std::vector<int> seenDuringPost;
    Larkspan::EventCenter::RegisterEvent<CurrencyChangeInGameEvent>(
        Larkspan::EventCallbackWithData<CurrencyChangeInGameEvent>(&t, &t, [&](CurrencyChangeInGameEvent& e) {
            // Each post adds two numbers, the new amount and the value still held. Setting 3 gives
            // 3 and 0, then setting -2 is cut to 0 and gives 0 and 3.
            seenDuringPost.push_back(e.Amount);
            seenDuringPost.push_back(GameCurrencyManager::CurrencyGainInGame());
        }));
    GameCurrencyManager::SetCurrencyGainInGame(3);
    GameCurrencyManager::SetCurrencyGainInGame(-2);
    EXPECT_EQ(seenDuringPost, (std::vector<int>{3, 0, 0, 3}));
    EXPECT_EQ(GameCurrencyManager::CurrencyGainInGame(), 0);
    // This gain is kept in memory and not written to the store.
    EXPECT_FALSE(t.Store().HasKey("CurrencyGainInGame"));
}

TEST(GameCurrencyManagerTest, AddingSaturatesInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int from, amount, to;
    };
    // Sums stop at both ends: kMax - 10 plus 25 gives kMax, a posted change of 10, and 5 plus the
    // smallest int gives 0, a change of -5.
    const Case cases[] = {{40, 25, 65}, {65, -40, 25}, {10, -30, 0}, {kMax - 10, 25, kMax}, {kMax, kMax, kMax},
                          {5, std::numeric_limits<int>::min(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.amount));
        GameTestApp t;
        t.Store().SetInt("Currency_Amount", c.from);
        GameCurrencyManager::Initialize();
        game_testing::PostRecorder<CurrencyAmountChangeEvent> posts;
        GameCurrencyManager::AddCurrencyAmount(c.amount);
        EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), c.to);
        ASSERT_EQ(posts.posted.size(), 1u);
        EXPECT_EQ(posts.posted[0].DeltaAmount, c.to - c.from);
    }
}

TEST(GameCurrencyManagerTest, TheLifetimeGainSaturatesToo) {
    GameTestApp t;
    PlayerPrefsProperties::SetTotalDiamondGain(std::numeric_limits<int>::max() - 5);
    // The balance itself has room for 100, but the lifetime total has room for 5 and stops at the
    // maximum.
    GameCurrencyManager::SetCurrencyAmount(100);
    EXPECT_EQ(PlayerPrefsProperties::TotalDiamondGain(), std::numeric_limits<int>::max());
}

}  // namespace
