#include "engine/random/Random.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderModel.h"
#include "engine/scene/Scene.h"
#include "game/core/GameEvents.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/tower/PlayerModelController.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>

namespace {

using game_testing::Utc;

// A player's finger in a key event that decides from what the frame shows: the ball and the
// keys standing on the rings below it. The finger stays down while no key is near; on the way
// down to a ring with a key it lifts, so that the ball stops on that ring, and it goes down
// again as the turning tower brings the key under the ball.
class KeyHunter {
public:
    // Looks at the frame drawn last and schedules the finger for the next one.
    void Update(engine::ScriptedInput& input, engine::Vector2 finger) {
        const std::optional<engine::Vector3> ball = See();
        if (!ball) return;
        // A falling ball drops a tenth of a ring's height a frame; a resting one bounces less.
        const bool falling = m_LastBall && m_LastBall->y - ball->y > 0.05f;
        m_LastBall = ball;
        const bool down = Decide(*ball, falling);
        if (down == m_Down) return;
        m_Down = down;
        if (down)
            input.press(finger, input.nextFrame());
        else
            input.release(input.nextFrame());
    }
    int presses() const { return m_Presses; }

private:
    // Heights above a ring's own: a key stands at 0.225, the resting ball at 0.375 and up to a
    // tenth higher as it bounces; rings lie 0.4 apart.
    static constexpr float kKeyBelowBall = 0.15f;
    static constexpr float kBounce = 0.1f;
    static constexpr float kRingSpacing = 0.4f;
    // How near the key must come under the ball, in degrees around the tower.
    static constexpr float kUnderBall = 6.0f;

    std::optional<engine::Vector3> See() {
        static const engine::MeshQuery queries[] = {{"Ball", {}}, {"Shank", {}}, {"RingSegment", {}}};
        engine::RenderModel::collectMeshes(m_Draws, queries);
        // The ball the player plays is the one the skin camera draws over the tower (a skin
        // preview may show another).
        std::optional<engine::Vector3> ball;
        m_Keys.clear();
        for (const engine::MeshDraw& d : m_Draws) {
            if (d.mesh->name() == "Ball" && d.layer == PlayerModelController::MODEL_LAYER) ball = d.position;
            if (d.mesh->name() == "Shank") m_Keys.push_back(d.position);
        }
        return ball;
    }
    static float Angle(engine::Vector3 p) { return std::atan2(p.z, p.x) * 180.0f / std::numbers::pi_v<float>; }

    bool Decide(engine::Vector3 ball, bool falling) {
        // The key highest below the ball: on the ring it rests on, or the next one to reach.
        const engine::Vector3* next = nullptr;
        for (const engine::Vector3& key : m_Keys)
            if (key.y < ball.y && (!next || key.y > next->y)) next = &key;
        if (!next) return true;
        const float above = ball.y - next->y;
        // Falling to the key's ring: let go, so that the ball stops there.
        if (falling) return above > kKeyBelowBall + kRingSpacing * 1.5f;
        // Resting on a ring above it: on down.
        if (above > kKeyBelowBall + kBounce * 1.5f) return true;
        float apart = std::fabs(Angle(*next) - Angle(ball));
        if (apart > 180) apart = 360 - apart;
        const bool under = apart < kUnderBall;
        m_Presses += under && !m_Down;
        return under;
    }

    std::vector<engine::MeshDraw> m_Draws;
    std::vector<engine::Vector3> m_Keys;
    std::optional<engine::Vector3> m_LastBall;
    bool m_Down = false;
    int m_Presses = 0;
};

// One live event played headless on the virtual clock from the app's start-up: a free event
// game from the menu, keys collected in the level until the task is done, the end panel, the
// scene loader bringing the next game scene, which pays the task's skin in the claim panel, the
// cage opening on it, and the skin worn.
// By the seed of the level's key places, with keys counted by their segment or by the ball's touch.
struct LiveEventRoad : game_testing::LiveEventFixture, ::testing::WithParamInterface<std::tuple<std::uint32_t, bool>> {
    // Plays until the event's end panel shows.
    bool FallCatchingKeys(KeyHunter& hunter) {
        WaitForZone();
        return RunUntil(
            [&] {
                if (Hub().liveEventGameOverPanel && Shown(Hub().liveEventGameOverPanel)) return true;
                hunter.Update(App().input(), Middle());
                return false;
            },
            6000);
    }
};

TEST_P(LiveEventRoad, KeysOfALevelCompleteTheTaskWhoseSkinIsPaidRevealedAndWorn) {
    const auto [seed, byTouch] = GetParam();
    if (byTouch) Switch("enabletEventItemCollider", true);
    events[0]["Requirement"] = "3-3-50";
    BeginFromStartUp(Utc(2026, 3, 3, 12));
    TranslateEvents();
    const int id = Id();
    ASSERT_TRUE(Events().IsFreeGameDue());

    // The level's keys are placed by the engine's draws.
    engine::Random::seed(seed);
    Menu().OnLiveEventButtonClick();
    ASSERT_TRUE(Game().IsGameStarted());
    ASSERT_TRUE(Game().IsLiveEvent);
    ASSERT_GE(Tower().eventKeySpawnPosition.size(), 3u);
    KeyHunter hunter;
    ASSERT_TRUE(FallCatchingKeys(hunter)) << Keys(0) << " keys after " << hunter.presses() << " aimed presses";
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
    const GameController* played = GameController::instance;
    end.OnLiveEventWinScreenContinueButtonClick();
    EXPECT_TRUE(end.isClosing);

    // The game scene again, as the scene loader brings it behind its fade.
    ASSERT_TRUE(RunUntil([&] { return GameController::instance && GameController::instance != played; }, 300));
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Game");
    ASSERT_TRUE(RunUntil([&] { return Events().autoClaimRewardPanel && Shown(Events().autoClaimRewardPanel); }, 120));
    EXPECT_EQ(Events().currentTaskNum, 1);
    EXPECT_FALSE(Game().IsGameStarted());
    EXPECT_TRUE(skins->CheckUnlockState(101));
    EXPECT_TRUE(PlayerPrefsProperties::IsLiveEventTaskRewardClaimed(0, id));
    LiveEventAutoClaimRewardPanel* claim = Events().autoClaimRewardPanel.get();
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

INSTANTIATE_TEST_SUITE_P(KeySeeds, LiveEventRoad, ::testing::Combine(::testing::Values(3u, 5u, 7u, 11u, 12u), ::testing::Bool()),
                         [](const auto& info) {
                             return "Seed" + std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "ByTouch" : "BySegment");
                         });

}  // namespace
