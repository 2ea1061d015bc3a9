/*
 * Moves scene objects between local, parent and world space and checks where they end up. Each
 * test builds a TestApp before creating its scene objects. Results are compared within a
 * tolerance, since composing rotations and offsets in floating point is not exact.
 */
#include "mantle/Static/Transforms.h"

#include <gtest/gtest.h>

#include "engine/testing/TestApp.h"

using namespace Larkspan::Mantle;

namespace {

void expectNear(engine::Vector3 a, engine::Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

}  // namespace

TEST(Transforms, PoseInChildSpaceCarriesThePoseIntoTheParent) {
    engine::testing::TestApp app;
    auto* parent = engine::SceneObject::create("parent");
    auto* child = engine::SceneObject::create("child");
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setRotation(engine::Quaternion::euler(0, 90, 0));
    // The child has no parent in the scene, so this is a world position, which the call then reads
    // as if it were local to the given parent.
    child->transform().setPosition({1, 0, 0});
    Transforms::PoseInChildSpace(child->transform(), engine::Handle<engine::SceneObject>(parent));
    expectNear(child->transform().position(), parent->transform().transformPoint({1, 0, 0}));
    const engine::Quaternion r = child->transform().rotation();
    const engine::Quaternion want = engine::Quaternion::euler(0, 90, 0);
    // Compared by angle because a quaternion and its negation are the same rotation but differ in
    // every component.
    EXPECT_NEAR(engine::Quaternion::angle(r, want), 0.0f, 0.1f) << "degrees";
}

TEST(Transforms, ChildSpaceNeedsALiveOtherParent) {
    engine::testing::TestApp app;
    auto* child = engine::SceneObject::create("child");
    child->transform().setPosition({1, 2, 3});
    // The object itself, an empty handle and a destroyed object must each leave the child where it
    // is.
    Transforms::PoseInChildSpace(child->transform(), engine::Handle<engine::SceneObject>(child));
    Transforms::PoseInChildSpace(child->transform(), engine::Handle<engine::SceneObject>());
    auto* gone = engine::SceneObject::create("gone");
    gone->transform().setPosition({100, 0, 0});
    // Taken while the object still exists, so that it is stale by the time of the call. Were the
    // old position still used, the child would land at (101, 2, 3).
    engine::Handle<engine::SceneObject> goneHandle(gone);
    engine::Object::destroyImmediate(gone);
    Transforms::PositionInChildSpace(child->transform(), goneHandle);
    expectNear(child->transform().position(), {1, 2, 3});
}

TEST(Transforms, PosesReadAndWrite) {
    engine::testing::TestApp app;
    auto* root = engine::SceneObject::create("root");
    auto* obj = engine::SceneObject::create("obj", root);
    root->transform().setPosition({0, 5, 0});
    Transforms::SetLocalPose(obj->transform(), Pose{{1, 0, 0}, engine::Quaternion::identity()});
    expectNear(Transforms::GetLocalPose(obj->transform()).position, {1, 0, 0});
    expectNear(Transforms::GetWorldPose(obj->transform()).position, {1, 5, 0});
    Transforms::SetWorldPose(obj->transform(), Pose{{2, 2, 2}, engine::Quaternion::identity()});
    expectNear(obj->transform().position(), {2, 2, 2});
    const Pose world{{10, 0, 0}, engine::Quaternion::euler(0, 0, 90)};
    // The pose passed last stands in for the real parent, so root's offset of 5 has no effect. A
    // quarter turn about z takes (1,0,0) to (0,1,0), which puts the object at (10, 1, 0).
    Transforms::SetLocalPose(obj->transform(), Pose{{1, 0, 0}, engine::Quaternion::identity()}, world);
    expectNear(obj->transform().position(), world.position + world.rotation * engine::Vector3{1, 0, 0});
}
