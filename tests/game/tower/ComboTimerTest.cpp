/*
 * Checks the combo gauge, a value from 0 to 1 that broken rings fill and time empties, and the
 * combo mode that a full gauge starts. The tests report ring breaks to the ComboTimer directly
 * instead of breaking rings through the tower. Time passes through App().step in frames of 0.01 s.
 * Gauge level, mode flag and gauge objects are then read back around the moment a change is due.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameEvents.h"
#include "game/tower/ComboTimer.h"

using namespace tower_testing;

struct ComboTimerTest : TowerFixture {
    void SetUp() override {
        database->levels.push_back(MakeLevel(Repeat(60)));
        Boot();
    }
    ComboTimer& Combo() { return *ComboTimer::Instance; }
    // Without an OnMouseUp in between, successive calls belong to one press and its count runs on:
    // Breaks(21) followed by Breaks(1) makes 22 rings.
    void Breaks(int n) {
        for (int i = 0; i < n; ++i) Combo().OnDestructPlatform();
    }
    // Seconds of scaled frame time.
    void Wait(float seconds) {
        // The small margin keeps rounding in t from adding a frame: 0.25 s gives 25 steps, not 26.
        for (float t = 0; t < seconds - 1e-4f; t += 0.01f) App().step(0.01);
    }
};

TEST_F(ComboTimerTest, TheFirstTwoRingsOfAPressNeverCountThenEachAddsAShare) {
    Breaks(2);
    EXPECT_FLOAT_EQ(Combo().comboTimer, 0.0f);
    EXPECT_FALSE(Combo().comboUiObject->activeSelf());
    Breaks(1);
    // The third ring of the press is the first that counts, for one share of 0.05.
    EXPECT_FLOAT_EQ(Combo().comboTimer, 0.05f);
    EXPECT_TRUE(Combo().comboUiObject->activeSelf());
    EXPECT_FLOAT_EQ(Combo().fill->fillAmount(), 0.05f);
    EXPECT_EQ(Combo().fill->color(), engine::Color::white());
}

TEST_F(ComboTimerTest, TwentyTwoRingsInOnePressStartComboMode) {
    game_testing::PostRecorder<DailyMissionProgressUpdatedEvent> missions;
    // 19 of these 21 rings count, 19 * 0.05 = 0.95, just short of full. One more makes 20 * 0.05 =
    // 1.0.
    Breaks(21);
    EXPECT_FALSE(Combo().IsComboReached);
    Breaks(1);
    EXPECT_TRUE(Combo().IsComboReached);
    EXPECT_EQ(Combo().fill->color(), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(Ball().BoostCount(), 1);
    ASSERT_EQ(missions.posted.size(), 1u);
    EXPECT_EQ(missions.posted[0].type, DailyMissionType::ComboBoostTimes);
    // In combo mode broken rings add nothing.
    const float level = Combo().comboTimer;
    Breaks(5);
    EXPECT_FLOAT_EQ(Combo().comboTimer, level);
}

TEST_F(ComboTimerTest, AFullGaugeDrainsOverTheActiveTimeWithTheWarningAtTheEnd) {
    struct Case {
        bool longTurbo;
        float seconds;
    };
    for (const Case& c : {Case{false, 2.5f}, Case{true, 3.75f}}) {
        // Both cases share one scene, so gauge and mode are put back by hand. The long boost
        // stretches the drain from 2.5 s to 3.75 s.
        Combo().comboTimer = 0;
        Combo().IsComboReached = false;
        if (c.longTurbo) Combo().ActivateLongTurboBoost();
        Combo().comboTimer = 1.0f;
        Combo().ActivateTimer(false);
        // The warning shows for the last fifth of the gauge.
        Wait(c.seconds * 0.8f - 0.05f);
        // In the 2.5 s case 1.95 s have passed, leaving 1 - 1.95 / 2.5 = 0.22. The next 0.1 s
        // brings the gauge to 0.18, across the 0.2 mark.
        EXPECT_TRUE(Combo().IsComboReached) << c.seconds;
        EXPECT_FALSE(Combo().warningObject->activeSelf());
        Wait(0.1f);
        EXPECT_TRUE(Combo().warningObject->activeSelf());
        // Brings the total to 0.05 s before the end, 2.45 s of 2.5 s. The last wait then passes
        // the end by 0.05 s.
        Wait(c.seconds * 0.2f - 0.1f);
        EXPECT_TRUE(Combo().IsComboReached) << c.seconds;
        Wait(0.1f);
        EXPECT_FALSE(Combo().IsComboReached) << c.seconds;
        EXPECT_FALSE(Combo().comboUiObject->activeSelf());
        EXPECT_FALSE(Combo().warningObject->activeSelf());
        EXPECT_FLOAT_EQ(Combo().comboTimer, 0.0f);
    }
}

TEST_F(ComboTimerTest, TheInvincibilityBoosterGivesComboModeForThreeSeconds) {
    Ball().isActiveInvincible = true;
    Combo().ActivateInvicibleBoost();
    EXPECT_TRUE(Combo().IsComboReached);
    EXPECT_FALSE(Ball().isActiveInvincible);
    Wait(2.95f);
    EXPECT_TRUE(Combo().IsComboReached);
    Wait(0.1f);
    EXPECT_FALSE(Combo().IsComboReached);
}

TEST_F(ComboTimerTest, ReleasingDrainsTheGaugeAndANewPressCountsItsRingsAfresh) {
    Breaks(10);
    const float level = Combo().comboTimer;
    Combo().OnMouseUp();
    EXPECT_EQ(Combo().destructInARow, 0);
    Wait(0.25f);
    // Eight counted rings gave 0.4, and a released gauge loses 0.4 a second, so about 0.3 is left.
    // The tolerance covers two frames' drain of 0.004 each.
    EXPECT_NEAR(Combo().comboTimer, level - 0.25f * 0.4f, 0.01f);
    // Pressing again: the first two rings do not count, the level is kept minus the drain.
    const float kept = Combo().comboTimer;
    Breaks(2);
    EXPECT_NEAR(Combo().comboTimer, kept, 1e-5);
}

TEST_F(ComboTimerTest, ATimeScaleOfZeroFreezesTheGauge) {
    Breaks(10);
    Combo().OnMouseUp();
    engine::Time::setTimeScale(0);
    const float level = Combo().comboTimer;
    // A hundred frames still run here. A drain on unscaled time would take 0.4 and empty the
    // gauge.
    Wait(1.0f);
    EXPECT_FLOAT_EQ(Combo().comboTimer, level);
    // The scale is engine-wide. The EXPECT above does not end the test, so this line is reached
    // even when that check fails.
    engine::Time::setTimeScale(1);
}

TEST_F(ComboTimerTest, AGameLostInComboModeLeavesTheGaugeUpUntilItDrains) {
    Combo().comboTimer = 1.0f;
    Combo().comboUiObject->setActive(true);
    Combo().ActivateTimer(false);
    // Reset leaves the gauge showing while IsComboReached is set. Once the flag is cleared, the
    // same call hides it.
    Combo().Reset();
    EXPECT_TRUE(Combo().comboUiObject->activeSelf());
    Combo().IsComboReached = false;
    Combo().Reset();
    EXPECT_FALSE(Combo().comboUiObject->activeSelf());
}

// The gauge is drawn beside the tower, never over it: a narrow upright bar at the left edge whose
// filled part grows from the bottom.
TEST_F(ComboTimerTest, TheGaugeIsAnUprightBarAtTheLeftEdgeThatFillsFromTheBottom) {
    // Ten counted rings fill the gauge to 0.5, so the filled part differs clearly from the whole
    // bar.
    Breaks(12);
    ASSERT_TRUE(Combo().comboUiObject->activeInHierarchy());
    engine::Image& bar = *Combo().fill;
    const auto corners = bar.rectTransform().worldCorners();
    const float width = corners[2].x - corners[0].x, height = corners[2].y - corners[0].y;
    const auto screen = engine::Device::screen();
    EXPECT_GT(corners[0].x, 0.0f);
    EXPECT_LT(corners[2].x, screen.width * 0.15f) << "clear of the tower in the middle";
    EXPECT_GT(height, 8 * width);
    EXPECT_GT(height, screen.height * 0.25f);
    EXPECT_LT(corners[2].y, screen.height * 0.85f) << "below the HUD's top edge";

    const engine::Rect whole = bar.drawnRect(), filled = bar.filledRect();
    // A fill from the top would have the same height but another y, so y is what pins the
    // direction.
    EXPECT_FLOAT_EQ(filled.y, whole.y);
    EXPECT_FLOAT_EQ(filled.width, whole.width);
    EXPECT_NEAR(filled.height, whole.height * Combo().comboTimer, 1e-3f);
    // The warning's glow stands behind the bar, around it.
    const auto glow = Combo().warningObject->getComponent<engine::RectTransform>()->worldCorners();
    EXPECT_LT(glow[0].x, corners[0].x);
    EXPECT_GT(glow[2].y, corners[2].y);
    EXPECT_LT(Combo().warningObject->siblingIndex(), bar.sceneObject().siblingIndex());
}
