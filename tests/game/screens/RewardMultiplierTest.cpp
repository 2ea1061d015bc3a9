/*
 * The bar with a sweeping arrow that multiplies the gems won is checked in two ways. Some tests
 * leave the bar inactive, place the arrow by hand and read the multiplier under it; others
 * activate the bar and let time pass, to see the layout, the sweep, the shown amounts and the stop
 * button. The arrow's place is a value from 0 to 100, which the bar maps to a segment: equal
 * segments on the fixed bar, weighted and shuffled ones on the other. Weights come from the
 * flight, so a test that changes them does so before calling CheckIfInitFlight.
 */
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/screens/RewardMultiplier.h"
#include "game/tower/PlayerController.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using game_testing::ScreensTestApp;

// A bar of `segments` segments on a 700-unit inner area, built inactive; the test shows it.
struct Bar {
    // The kind of bar and its references are set while the root is inactive, because the bar lays
    // itself out and counts the gems when it is activated.
    Bar(ScreensTestApp& t, int segments, bool weighted) {
        root = t.Object("RewardMultiplier");
        root->setActive(false);
        bar = root->addComponent<RewardMultiplier>();
        bar->isRamdomMultiplier = weighted;
        engine::SceneObject* inner = t.Object("Inner", root);
        auto* innerRect = inner->getComponent<engine::RectTransform>();
        // With both anchors at the same point the size delta is the rectangle's whole size, so the
        // inner bar is 700 wide whatever its parent measures.
        innerRect->setAnchorMin({0.5f, 0.5f});
        innerRect->setAnchorMax({0.5f, 0.5f});
        innerRect->setSizeDelta({700, 100});
        bar->innerBarRect = innerRect;
        for (int i = 0; i < segments; ++i) bar->multipliers.push_back(t.Object("x" + std::to_string(i), inner)->getComponent<engine::RectTransform>());
        bar->arrowRect = t.Object("Arrow", root)->getComponent<engine::RectTransform>();
        engine::SceneObject* stop = t.Object("Stop", root);
        stop->addComponent<engine::Image>();
        bar->stopBtn = stop->addComponent<engine::Button>();
        bar->gemAmountText = t.Label("Gems", root);
        bar->defaultGemAmountText = t.Label("Default", root);
    }
    // Places the arrow and reads the multiplier at once; no frame runs in between, so the sweep
    // cannot move it.
    int At(float value) {
        bar->spinValue = value;
        return bar->GetMultiplierValue();
    }
    engine::SceneObject* root;
    RewardMultiplier* bar;
};

// A place on the bar from 0 to 100 and the multiplier expected there.
struct Arrow {
    float at;
    int multiplier;
};

TEST(RewardMultiplierTest, FixedBarReadsEachEqualSegmentUpToItsEdgeAndTheRightEndAsX2) {
    ScreensTestApp t;
    Bar b(t, 7, false);
    // Each edge belongs to the segment on its left; the sums of 100 / 7 fall short of 100 in
    // floating point, and the arrow clamped at 100 still reads the last segment.
    for (const Arrow& a : {Arrow{0, 2}, Arrow{14.28f, 2}, Arrow{14.3f, 3}, Arrow{28.57f, 3}, Arrow{28.6f, 4}, Arrow{42.85f, 4},
                           Arrow{50, 5}, Arrow{57.14f, 5}, Arrow{57.2f, 4}, Arrow{71.4f, 4}, Arrow{71.5f, 3}, Arrow{85.7f, 3},
                           Arrow{85.8f, 2}, Arrow{99.99f, 2}, Arrow{100, 2}})
        EXPECT_EQ(b.At(a.at), a.multiplier) << a.at;
}

TEST(RewardMultiplierTest, WeightedBarPicksByTheRawWeightsInTheShownOrder) {
    ScreensTestApp t;
    Bar b(t, 4, true);
    RewardMultiplier::CheckIfInitFlight();
    // The weights are listed by segment, x2, x3, x4 and x5, and not by the place each is shown at.
    ASSERT_EQ(RewardMultiplier::flightWeight(), (std::vector<int>{20, 20, 40, 20}));
    // Shown x4, x2, x5, x3: x4 up to 40, x2 up to 60, x5 up to 80, x3 up to 100.
    b.bar->randomMultiplierOrder = {2, 0, 3, 1};
    // At 40 the arrow still reads x4 and at 41 it reads x2, so a weighted segment owns its right
    // edge too.
    for (const Arrow& a : {Arrow{0, 4}, Arrow{39, 4}, Arrow{40, 4}, Arrow{41, 2}, Arrow{75, 5}, Arrow{99, 3}, Arrow{100, 3}})
        EXPECT_EQ(b.At(a.at), a.multiplier) << a.at;
}

TEST(RewardMultiplierTest, WeightsSummingShortOfTheBarLeaveTheRestToTheFirstShownSegment) {
    ScreensTestApp t;
    game_testing::UseBuiltInFlight({{"GameConfig", "pk_id=rewardMultiplierWeight_x5;value=0;"}});
    Bar b(t, 4, true);
    RewardMultiplier::CheckIfInitFlight();
    ASSERT_EQ(RewardMultiplier::flightWeight(), (std::vector<int>{20, 20, 40, 0}));
    // Shown x3, x5, x2, x4 with weights 20, 0, 20, 40, so the running ends are 20, 20, 40 and 80.
    // 21 passes over the empty x5 to x2, and 90 lies beyond 80, so it falls to x3, the first
    // shown.
    b.bar->randomMultiplierOrder = {1, 3, 0, 2};
    EXPECT_EQ(b.At(90), 3);
    EXPECT_EQ(b.At(15), 3);
    EXPECT_EQ(b.At(21), 2);
}

TEST(RewardMultiplierTest, WeightsThatCannotSizeTheBarFallBackToTheDefaults) {
    ScreensTestApp t;
    game_testing::UseBuiltInFlight({{"GameConfig", "pk_id=rewardMultiplierWeight_x2;value=-50;"}});
    RewardMultiplier::CheckIfInitFlight();
    // The sum with -50 is still positive, 30, but one negative weight is enough to bring back all
    // four defaults.
    EXPECT_EQ(RewardMultiplier::flightWeight(), (std::vector<int>{20, 20, 40, 20}));
}

TEST(RewardMultiplierTest, LayoutSizesTheSegmentsAndShowsTheShuffledOrder) {
    ScreensTestApp t;
    Bar fixed(t, 7, false);
    fixed.root->setActive(true);
    // 700 units shared by seven segments make 100 each.
    for (const auto& segment : fixed.bar->multipliers) EXPECT_FLOAT_EQ(segment->sizeDelta().x, 100);

    Bar weighted(t, 4, true);
    weighted.root->setActive(true);
    // Shares of the 700 units by weight: 20 of 100 gives 140 and 40 of 100 gives 280. They are
    // indexed by segment, so the shuffle does not move them.
    const std::vector<float> widths{140, 140, 280, 140};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(weighted.bar->multipliers[k]->sizeDelta().x, widths[k]) << k;
    std::vector<int> order = weighted.bar->randomMultiplierOrder;
    // The order is random, so the test sorts a copy to see that each segment occurs once, then
    // uses the unsorted one to check the places.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3})) << "a permutation of the segments";
    // order[p] is the segment shown at place p, so that segment's object must be the p-th child.
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(weighted.bar->multipliers[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])]->sceneObject().siblingIndex(), p);
}

TEST(RewardMultiplierTest, TheArrowSweepsBothWaysAndTheGemsFollowIt) {
    ScreensTestApp t;
    GameCurrencyManager::SetCurrencyGainInGame(10);
    Bar b(t, 7, false);
    b.root->setActive(true);
    EXPECT_EQ(b.bar->totalGemGain, 10);
    EXPECT_EQ(b.bar->defaultGemAmountText->text(), "10");
    // The tolerance of 2 stays inside the x4 segment, which runs from about 28.6 to 42.9, so 10
    // gems show as 40 anywhere in it.
    t.Seconds(0.5);
    // 80 units a second: about 40 along, the x4 segment.
    EXPECT_NEAR(b.bar->spinValue, 40, 2);
    EXPECT_EQ(b.bar->gemAmountText->text(), "40");
    // The place is turned into units from the centre of the 700-unit bar: at 40 this is -350 + 280
    // = -70.
    EXPECT_NEAR(b.bar->arrowRect->transform().localPosition().x, -350 + 700 * b.bar->spinValue / 100, 0.5f);
    t.Seconds(1.0);
    // Past the right end and back: 120 units swept, 20 back from 100.
    EXPECT_NEAR(b.bar->spinValue, 80, 2);
}

TEST(RewardMultiplierTest, TheStopButtonWakesAfterAMomentAndTheArrowKeepsItsPlace) {
    ScreensTestApp t;
    Bar b(t, 7, false);
    // Set before the bar is shown, so the sweep has a place to start from. The button then wakes
    // between 0.5 s and 0.7 s after activation.
    b.bar->spinValue = 30;
    b.root->setActive(true);
    EXPECT_FALSE(b.bar->stopBtn->interactable());
    t.Seconds(0.5);
    EXPECT_FALSE(b.bar->stopBtn->interactable());
    t.Seconds(0.2);
    EXPECT_TRUE(b.bar->stopBtn->interactable());
    b.bar->OnStopBtnClick();
    const float stopped = b.bar->spinValue;
    t.Seconds(0.5);
    EXPECT_EQ(b.bar->spinValue, stopped) << "the arrow froze";
    EXPECT_FALSE(b.bar->stopBtn->sceneObject().activeSelf());
}

TEST(RewardMultiplierTest, TheBarCountsTheLevelEndRewardWithTheGemsPickedUp) {
    ScreensTestApp t;
    engine::SceneObject* ball = t.Object("Ball");
    ball->setActive(false);
    PlayerController* player = ball->addComponent<PlayerController>();
    // The component is added while the ball is inactive and becomes PlayerController::instance by
    // the time the ball is active. The bar takes the level-end reward from there: 50 + 10 = 60.
    ball->setActive(true);
    ASSERT_EQ(PlayerController::instance, player);
    player->normalLevelEndReward = 50;
    GameCurrencyManager::SetCurrencyGainInGame(10);
    Bar b(t, 7, false);
    b.root->setActive(true);
    EXPECT_EQ(b.bar->totalGemGain, 60);
    EXPECT_EQ(b.bar->defaultGemAmountText->text(), "60");
    // The text is compared with the multiplier read in the same frame, so it must follow the arrow
    // without lag; in the x4 segment it shows 240.
    for (int i = 0; i < 60; ++i) {
        t.Frames(1);
        EXPECT_EQ(b.bar->gemAmountText->text(), std::to_string(60 * b.bar->GetMultiplierValue()));
    }
}

TEST(RewardMultiplierTest, RewardsAtTheIntMaximumShowTheLargestAmountUnwrapped) {
    ScreensTestApp t;
    engine::SceneObject* ball = t.Object("Ball");
    PlayerController* player = ball->addComponent<PlayerController>();
    player->normalLevelEndReward = std::numeric_limits<int>::max();
    GameCurrencyManager::SetCurrencyGainInGame(10);
    Bar b(t, 7, false);
    b.root->setActive(true);
    // The maximum plus 10 gems does not fit an int. The total stays at the maximum, and so does
    // the amount after multiplying.
    EXPECT_EQ(b.bar->totalGemGain, std::numeric_limits<int>::max());
    t.Frames(30);
    EXPECT_EQ(b.bar->gemAmountText->text(), std::to_string(std::numeric_limits<int>::max()));
}

TEST(RewardMultiplierTest, WithoutGemsEveryMultiplierShowsZero) {
    ScreensTestApp t;
    Bar b(t, 7, false);
    b.root->setActive(true);
    for (int i = 0; i < 60; ++i) {
        t.Frames(1);
        EXPECT_EQ(b.bar->gemAmountText->text(), "0");
    }
}

}  // namespace
