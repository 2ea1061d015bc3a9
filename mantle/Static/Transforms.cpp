/*
 * Rewrites a transform's position and rotation, either directly or after carrying them through a
 * parent or a given world pose.
 */
#include "mantle/Static/Transforms.h"

namespace Larkspan::Mantle {

namespace {

// Returns null for a parent that is gone or is the child's own object, which callers take as
// nothing to do.
engine::Transform* liveOther(engine::Transform& child, const engine::Handle<engine::SceneObject>& parent) {
    engine::SceneObject* p = parent.get();
    if (p == nullptr || &p->transform() == &child) return nullptr;
    return &p->transform();
}

}  // namespace

void Transforms::PoseInChildSpace(engine::Transform& child, const engine::Handle<engine::SceneObject>& parent) {
    engine::Transform* p = liveOther(child, parent);
    if (p == nullptr) return;
    SetWorldPose(child, Pose{p->transformPoint(child.position()), p->rotation() * child.rotation()});
}

void Transforms::PositionInChildSpace(engine::Transform& child, const engine::Handle<engine::SceneObject>& parent) {
    engine::Transform* p = liveOther(child, parent);
    if (p == nullptr) return;
    child.setPosition(p->transformPoint(child.position()));
}

void Transforms::SetWorldPose(engine::Transform& t, const Pose& pose) {
    t.setPosition(pose.position);
    t.setRotation(pose.rotation);
}

void Transforms::SetLocalPose(engine::Transform& t, const Pose& pose) {
    t.setLocalPosition(pose.position);
    t.setLocalRotation(pose.rotation);
}

// Despite the name, this writes the world pose. With an unrotated world pose at (10, 0, 0), a
// local position of (1, 0, 0) lands at (11, 0, 0); the rotation order matters.
void Transforms::SetLocalPose(engine::Transform& t, const Pose& local, const Pose& world) {
    SetWorldPose(t, Pose{world.position + world.rotation * local.position, world.rotation * local.rotation});
}

}  // namespace Larkspan::Mantle
