/*
 * Sets the camera rig's pitch and moves it each frame part of the way towards a height and depth
 * relative to its target.
 */
#include "game/tower/CameraFollow.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "framework/flight/FlightHelper.h"

#include <algorithm>

CameraFollow* CameraFollow::Instance = nullptr;

namespace {
engine::ResetOnTestReset s_Reset{"CameraFollow", [] { CameraFollow::Instance = nullptr; }};
}

void CameraFollow::onCreate() {
    Instance = this;
    refTransform = &transform();
    lookDownCamera = Larkspan::FlightHelper::GetValue<int>("GameConfig", "lookDownCamera", "value", 0, false) == 1;
    Init();
}

void CameraFollow::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void CameraFollow::SetTarget(engine::Transform* t) { target = t ? &t->sceneObject() : nullptr; }

void CameraFollow::Init() {
    const float pitch = lookDownCamera || debugOn ? lookDownAngleX : normalAngleX;
    engine::Vector3 angles = refTransform->eulerAngles();
    // Only the pitch is replaced; the other two angles keep what the scene gave them.
    refTransform->setEulerAngles({pitch, angles.y, angles.z});
    // The rig only knows its height once it has a target.
    if (!target) return;
    engine::Vector3 p = refTransform->position();
    refTransform->setPosition({p.x, target->transform().position().y + offsetY, p.z});
}

void CameraFollow::onUpdate() {
    const bool lookDown = lookDownCamera || debugOn;
    const float offset = lookDown ? lookDownOffsetY : offsetY;
    const float depth = lookDown ? lookDownPosZ : normalPosZ;
    engine::Vector3 p = refTransform->position();
    // The rig's own height is tested, not the target's, so once it is at or below the limit it
    // stays there until Init lifts it.
    if (p.y <= minYPosition || !target) return;
    // With speed 5, a frame of 0.02 seconds covers a tenth of the remaining way. The clamp makes a
    // frame of 0.2 seconds or longer land on the goal instead of overshooting.
    const float t = std::clamp(engine::Time::deltaTime() * speed, 0.0f, 1.0f);
    refTransform->setPosition(engine::Vector3::lerp(p, {p.x, target->transform().position().y + offset, depth}, t));
}
