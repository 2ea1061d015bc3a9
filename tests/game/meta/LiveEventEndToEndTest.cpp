#include "engine/loop/FrameSystems.h"
#include "engine/random/Random.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventEndPanels.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

namespace {

using game_testing::Utc;

// One live event played headless on the virtual clock: a free event game from the menu, keys
// collected in the level until the task is done, the end panel, the next scene paying the
// task's skin in the claim panel, the cage opening on it, and the skin worn.
struct LiveEventRoad : game_testing::LiveEventFixture {
    static inline std::uint32_t SEED = 7;
    // The player turns the tower so that the head ring's key lies under the ball, before the
    // ball's update of every frame and fixed step.
    void AimAtKey() {
        Platform* head = LevelController::instance ? Tower().CurrentPlatform() : nullptr;
        if (!head) return;
        const int key = head->collectableTargetPosIndex;
        if (key >= 0 && key < static_cast<int>(head->platformParts.size()) &&
            head->platformParts[static_cast<std::size_t>(key)]->tag() == Platform::COLLECTABLE_TAG)
            PutSegmentUnderBall(key);
    }
    // Holds the finger down until the event's end panel shows.
    bool FallCatchingKeys() {
        WaitForZone();
        engine::FrameSystem aim(engine::FramePoint::Input, "aim at the key", [this] { AimAtKey(); });
        engine::FrameSystem aimStep(engine::FramePoint::FixedStep, "aim at the key", [this] { AimAtKey(); }, -1);
        Press();
        return RunUntil([&] { return Hub().liveEventGameOverPanel && Shown(Hub().liveEventGameOverPanel); }, 3000);
    }
};

TEST_F(LiveEventRoad, KeysOfALevelCompleteTheTaskWhoseSkinIsPaidRevealedAndWorn) {
    events[0]["Requirement"] = "3-3-50";
    Begin(Utc(2026, 3, 3, 12));
    TranslateEvents();
    const int id = Id();
    ASSERT_TRUE(Events().IsFreeGameDue());

    // The level's keys are placed by the engine's draws.
    engine::Random::seed(SEED);
    Menu().OnLiveEventButtonClick();
    ASSERT_TRUE(Game().IsGameStarted());
    ASSERT_TRUE(Game().IsLiveEvent);
    ASSERT_GE(Tower().eventKeySpawnPosition.size(), 3u);
    ASSERT_TRUE(FallCatchingKeys());
    Release();

    EXPECT_EQ(PlayerPrefsProperties::GetLiveEventCollectedCount(0, id), 3);
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventTaskDone(0, id));
    EXPECT_EQ(PlayerPrefsProperties::GetLiveEventTaskGameCount(0, id), 1) << "a won game that completed the task";
    EXPECT_EQ(Logged("LiveEvent_TaskDone", "tasknum", "0"), 1);
    LiveEventGameOverPanel& end = *Hub().liveEventGameOverPanel;
    EXPECT_TRUE(end.isWin);
    EXPECT_TRUE(end.isTaskDone);
    EXPECT_EQ(end.bannerText->text(), "Freedom");
    EXPECT_FALSE(skins->CheckUnlockState(101)) << "paid in the next scene";
    end.OnLiveEventWinScreenContinueButtonClick();
    EXPECT_TRUE(end.isClosing);

    // The game scene again, as the panel's load brings it.
    Reload();
    EXPECT_EQ(Events().currentTaskNum, 1);
    EXPECT_FALSE(Game().IsGameStarted());
    EXPECT_TRUE(skins->CheckUnlockState(101));
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(0, id));
    LiveEventAutoClaimRewardPanel* claim = Events().autoClaimRewardPanel.get();
    ASSERT_NE(claim, nullptr);
    ASSERT_TRUE(Shown(&claim->sceneObject()));
    LiveEventSkinUnlockViewController* cage = Events().liveEventSkinUnlockView_script.get();
    ASSERT_NE(cage, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Shown(claim->equipButton); }, 600)) << "the cage opens, then the buttons come";
    EXPECT_TRUE(cage->cageAnimator->currentStateInfo(0).isName("cage3_unlock_done"));
    ASSERT_TRUE(cage->previewModel);
    EXPECT_EQ(cage->modelKey, "Skin_Norter");

    claim->OnUseButtonClicked();
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 101);
    EXPECT_FALSE(Shown(&claim->sceneObject()));
    EXPECT_FALSE(Shown(&cage->sceneObject()));
    EXPECT_EQ(Logged("LiveEvent_RewardClaimed", "tasknum", "0"), 1);
    EXPECT_EQ(Logged("Skin_Changed", "skin_id", "101"), 1);
}

}  // namespace
