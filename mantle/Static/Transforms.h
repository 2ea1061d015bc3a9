#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Larkspan::Mantle {

// A position and a rotation.
struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
    friend bool operator==(const Pose&, const Pose&) = default;
};

// Reading and writing a transform's pose, and re-expressing a child's pose in a parent's space.
struct Transforms {
    // When the parent is alive and not the child itself: the child's world position becomes
    // the parent's transformation of it, and its world rotation the parent's rotation times its
    // own; otherwise nothing.
    static void PoseInChildSpace(engine::Transform& child, const engine::Handle<engine::SceneObject>& parent);
    static void PositionInChildSpace(engine::Transform& child, const engine::Handle<engine::SceneObject>& parent);
    static Pose GetWorldPose(const engine::Transform& t) { return {t.position(), t.rotation()}; }
    static void SetWorldPose(engine::Transform& t, const Pose& pose);
    static Pose GetLocalPose(const engine::Transform& t) { return {t.localPosition(), t.localRotation()}; }
    static void SetLocalPose(engine::Transform& t, const Pose& pose);
    // The local pose carried into the world pose's space.
    static void SetLocalPose(engine::Transform& t, const Pose& local, const Pose& world);
};

}  // namespace Larkspan::Mantle
