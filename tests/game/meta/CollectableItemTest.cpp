#include "game/meta/CollectableItem.h"

#include "engine/loop/Time.h"
#include "game/core/GameEvents.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

struct CollectableItemTest : ::testing::Test {
    game_testing::GameTestApp t;
    void Pass() { t.app.step(engine::Time::fixedDeltaTime()); }
    engine::SceneObject* Box(const char* name, const char* tag, engine::Vector3 at) {
        engine::SceneObject* o = engine::SceneObject::create(name);
        o->setTag(tag);
        o->transform().setPosition(at);
        o->addComponent<engine::BoxCollider>()->setSize({1, 1, 1});
        return o;
    }
    // The ball's trigger with the component, and what it posted as it moved onto each box and off.
    std::vector<bool> Touch(bool switchOn) {
        game_testing::UseBuiltInFlight(
            {{"EnableFeatures", std::string("pk_id=enabletEventItemCollider;value=") + (switchOn ? "True" : "False") + ";"}});
        Box("Key", "Collectable", {0, 0, 0});
        Box("Ring", "Normal", {0, 5, 0});
        engine::SceneObject* ball = engine::SceneObject::create("Ball");
        ball->transform().setPosition({0, 10, 0});
        auto* sphere = ball->addComponent<engine::SphereCollider>();
        sphere->setRadius(0.25f);
        sphere->setTrigger(true);
        ball->addComponent<CollectableItem>();
        game_testing::PostRecorder<OnEventItemCollected> posts;
        Pass();
        for (float y : {5.0f, 10.0f, 0.0f, 10.0f}) {
            ball->transform().setPosition({0, y, 0});
            Pass();
            Pass();
        }
        std::vector<bool> seen;
        for (const auto& e : posts.posted) seen.push_back(e.CanCollect);
        return seen;
    }
};

TEST_F(CollectableItemTest, WithTheSwitchOnTouchingAKeyIsToldAndOtherCollidersAreNot) {
    EXPECT_EQ(Touch(true), (std::vector<bool>{true, false}));
}

TEST_F(CollectableItemTest, WithTheSwitchOffNothingIsPosted) { EXPECT_TRUE(Touch(false).empty()); }

}  // namespace
