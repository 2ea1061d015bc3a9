/*
 * Checks the helpers that MComponent gives its subclasses, through an empty Widget: spawning
 * copies of a template, toggling the component or its object, logging and destroying. Copies are
 * found again by searching the scene's root objects.
 */
#include "mantle/Abstract/MComponent.h"

#include <gtest/gtest.h>

#include "mantle/Static/EngineObjects.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

struct Widget : MComponent {};

class MComponentTest : public Testing::RuntimeFixture {};

TEST_F(MComponentTest, SpawnsCopiesAtItsOwnOrTheTemplatesPlacement) {
    auto* spawner = engine::SceneObject::create("Spawner")->addComponent<Widget>();
    spawner->transform().setPosition({1, 2, 3});
    spawner->transform().setEulerAngles({0, 90, 0});
    auto* templ = engine::SceneObject::create("Template");
    templ->transform().setPosition({5, 0, 0});
    templ->transform().setEulerAngles({0, 0, 90});

    spawner->SpawnLocal(templ);
    spawner->SpawnWorld(templ);
    // A null template spawns nothing, which the count of two copies below confirms.
    spawner->SpawnLocal(nullptr);
    auto copies = engine::SceneManager::activeScene().rootObjects();
    std::vector<engine::SceneObject*> made;
    for (auto* o : copies)
        if (o != templ && o->name().find("Template") != std::string::npos) made.push_back(o);
    ASSERT_EQ(made.size(), 2u);
    // Roots come in creation order, so index 0 is the SpawnLocal copy and index 1 the SpawnWorld
    // one. The local copy takes the spawner's position; the template's 5 on x is not added.
    const auto local = made[0]->transform().position();
    EXPECT_NEAR(local.x, 1, 1e-5);
    EXPECT_NEAR(local.y, 2, 1e-5);
    EXPECT_NEAR(local.z, 3, 1e-5);
    // Order matters: the template's turn about z takes x onto the y axis, where the spawner's turn
    // about y leaves it. Reversed, the vector would end on the z axis.
    const auto expected = (spawner->transform().rotation() * templ->transform().rotation()) * engine::Vector3{1, 0, 0};
    const auto got = made[0]->transform().rotation() * engine::Vector3{1, 0, 0};
    EXPECT_NEAR(got.x, expected.x, 1e-5);
    EXPECT_NEAR(got.y, expected.y, 1e-5);
    EXPECT_NEAR(got.z, expected.z, 1e-5);
    EXPECT_NEAR(made[1]->transform().position().x, 5, 1e-5);
}

TEST_F(MComponentTest, TogglesAndDestroys) {
    auto* widget = engine::SceneObject::create("W")->addComponent<Widget>();
    widget->ToggleSelf();
    EXPECT_FALSE(widget->enabled());
    // The object is toggled apart from the component, which stays disabled throughout.
    widget->ToggleGameObject();
    EXPECT_FALSE(widget->sceneObject().activeSelf());
    widget->ToggleGameObject();
    widget->DebugLog("hello");
    EXPECT_TRUE(capture->contains("[MConsole] [Widget] hello"));
    // The handle can still be asked after the object is gone; destruction takes effect by the end
    // of the next frame.
    engine::Handle<engine::SceneObject> object(&widget->sceneObject());
    widget->DestroyGameObject();
    Frames(1);
    EXPECT_FALSE(object.alive());
}

}  // namespace
}  // namespace Larkspan::Mantle
