#include "app/bot/TowerBot.h"

#include "engine/input/ScriptedInput.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/meta/ModelPreviewController.h"
#include "tests/game/tower/support/TowerFixture.h"
#include "tests/support/AllocationCount.h"

#include <algorithm>
#include <cmath>

using namespace tower_testing;

struct TowerBotTest : TowerFixture {
    bot::TowerBot bot;
    void SetUp() override { TowerScene::EnsureRunObjects(); }
    // The worn look of the ball, as the start-up dresses it.
    void Dress() {
        static const ProgressionSetting skin =
            SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
        PlayerModelController::Instance->ChangeModel(&skin);
        App().step();
    }
    // Turns the head ring round under the ball: what the bot calls safe the ball's own probe
    // finds safe, and what the probe finds deadly the bot calls danger.
    void SeesWhatTheProbeFinds() {
        Platform* head = Tower().CurrentPlatform();
        int agree = 0, checked = 0;
        for (int step = 0; step < 360; step += 3) {
            Tower().platformsContainer->transform().setLocalEulerAngles({0, static_cast<float>(step), 0});
            engine::Physics::syncTransforms();
            bot.Update(App().input());
            const bool obstacle = Ball().CheckPlatformGround(head) == Platform::OBSTACLE_TAG;
            if (bot.lastSeen() == bot::TowerBot::Seen::Safe) {
                ++checked;
                EXPECT_FALSE(obstacle) << "the bot called a deadly segment safe at " << step;
                agree += !obstacle;
            }
            if (obstacle) { EXPECT_EQ(bot.lastSeen(), bot::TowerBot::Seen::Danger) << step; }
        }
        EXPECT_GT(checked, 40);
        App().input().clear();
    }
};

TEST_F(TowerBotTest, SeesUnderTheBallWhatTheBallsProbeFinds) {
    database->levels.push_back(MakeLevel({"000000000000", "110000110000"}));
    Boot();
    Dress();
    SeesWhatTheProbeFinds();
}

// The skin preview's stage stands in the same scene with a ball of its own, drawn after the
// played one and beside it over other segments; the bot goes by the ball drawn with the rings.
TEST_F(TowerBotTest, ABallOnTheSkinPreviewStageDoesNotMisleadIt) {
    database->levels.push_back(MakeLevel({"000000000000", "110000110000"}));
    Boot();
    Dress();
    engine::SceneObject* stage = engine::SceneObject::create("Stage");
    stage->setLayer(ModelPreviewController::STAGE_LAYER);
    // A quarter turn round the tower from the played ball.
    const engine::Vector3 axis = Tower().platformsContainer->transform().position();
    const engine::Vector3 ball = PlayerModelController::Instance->transform().position() - axis;
    stage->transform().setPosition(axis + engine::Vector3{ball.z, ball.y, -ball.x});
    stage->addComponent<engine::MeshFilter>()->setMesh(engine::Mesh::sphere(0.15f, 16, 12, "Ball"));
    stage->addComponent<engine::MeshRenderer>()->setSharedMaterial(engine::Material::create("Preview"));
    SeesWhatTheProbeFinds();
}

// A worn skin hops on its ring while the game waits: a press the play field did not take still
// leaves the ball where it was, and the bot lifts the finger and presses again.
TEST_F(TowerBotTest, APressNotTakenIsTriedAgainThoughTheSkinHops) {
    database->levels.push_back(MakeLevel(Repeat(20)));
    Boot();
    Dress();
    engine::SceneObject* model = PlayerModelController::Instance->model.get();
    ASSERT_NE(model, nullptr);
    for (int frame = 0; frame < 240 && !Game().IsGameStarted(); ++frame) {
        model->transform().setLocalPosition({0, 0.05f + 0.05f * std::sin(static_cast<float>(frame) * 0.2f), 0});
        bot.Update(App().input());
        App().step();
    }
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_GT(bot.presses(), 1) << "the first press came before the play field listened";
    App().input().clear();
}

// The bot keeps the renderers it looks at from frame to frame; one that walks every renderer
// every frame, looking at the same frames, decides the same on every one of them, through the
// rings the ball breaks and through the next game's scene.
TEST_F(TowerBotTest, DecidesAsABotThatWalksEveryRendererEveryFrame) {
    database->levels.push_back(MakeLevel({"000000000000", "110000110000", "000011000011", "110000110000", "000000000000",
                                          "001100001100", "110000110000", "000000000000"}));
    Boot();
    Dress();
    bot::TowerBot::Settings walking;
    walking.keepRenderers = false;
    bot::TowerBot shadow(walking);
    engine::ScriptedInput shadowFinger(nullptr);
    int compared = 0, presses = 0;
    for (int game = 0; game < 2; ++game) {
        if (game > 0) Reload();
        int broken = 0;
        for (int frame = 0; frame < 3000 && PlayerController::instance && Ball().isEnabled; ++frame) {
            bot.Update(App().input());
            shadow.Update(shadowFinger);
            ASSERT_EQ(bot.pressed(), shadow.pressed()) << "game " << game << ", frame " << frame;
            ASSERT_EQ(bot.lastSeen(), shadow.lastSeen()) << "game " << game << ", frame " << frame;
            ++compared;
            App().step();
            broken = std::max(broken, Game().levelScore);
        }
        EXPECT_GT(broken, 3) << "the bot broke rings in game " << game;
        presses = bot.presses();
        bot.Reset(App().input());
        shadow.Reset(shadowFinger);
    }
    EXPECT_GT(presses, 4);
    EXPECT_GT(compared, 200);
    App().input().clear();
}

// Once it has looked a few times, the bot's look and decision each frame take no heap memory,
// through the rings the ball breaks (renderers come and go, so it finds its renderers again).
TEST_F(TowerBotTest, LooksAndDecidesWithoutAllocating) {
    if (!engine::testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    database->levels.push_back(MakeLevel({"000000000000", "110000110000", "000011000011", "110000110000", "000000000000",
                                          "001100001100", "110000110000", "000000000000"}));
    Boot();
    Dress();
    int allocations = 0, looked = 0, broken = 0;
    for (int frame = 0; frame < 3000 && PlayerController::instance && Ball().isEnabled; ++frame) {
        if (frame < 30) {
            bot.Update(App().input());
        } else {
            engine::testing::AllocationCount count;
            bot.Update(App().input());
            allocations += count.allocations();
            ++looked;
        }
        App().step();
        broken = std::max(broken, Game().levelScore);
    }
    EXPECT_GT(broken, 3);
    EXPECT_GT(looked, 100);
    EXPECT_EQ(allocations, 0);
    App().input().clear();
}
