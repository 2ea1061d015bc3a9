#include "game/tower/PlatformAnimationManager.h"

#include "engine/core/Matrix4x4.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Time.h"

#include <cmath>
#include <numbers>

PlatformAnimationManager* PlatformAnimationManager::Instance = nullptr;

namespace {
engine::ResetOnTestReset s_Reset{"PlatformAnimationManager", [] { PlatformAnimationManager::Instance = nullptr; }};

engine::Vector3 MoveTowards(engine::Vector3 current, engine::Vector3 target, float maxDistance) {
    return engine::Vector3::moveTowards(current, target, maxDistance);
}

// The part's world position to the bit as Transform::position() gives it, without making the
// part's own world matrix, which the position set right after would throw away: the translation
// column of parent matrix x part matrix, summed term by term in the product's order.
engine::Vector3 WorldPosition(const engine::Transform& t) {
    const engine::Vector3 local = t.localPosition();
    const engine::Transform* parent = t.parent();
    if (!parent) return local;
    const engine::Matrix4x4& m = parent->localToWorldMatrix();
    auto row = [&](int r) { return 0.0f + m.at(r, 0) * local.x + m.at(r, 1) * local.y + m.at(r, 2) * local.z + m.at(r, 3); };
    return {row(0), row(1), row(2)};
}

// Quaternion::euler to the bit without the axis normalising it does for any axis: the three unit
// axes have length 1, so their parts come through it unchanged. Turns about z, then x, then y.
engine::Quaternion EulerRotation(engine::Vector3 degrees) {
    constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
    const float y = degrees.y * kDeg * 0.5f, x = degrees.x * kDeg * 0.5f, z = degrees.z * kDeg * 0.5f;
    const float sy = std::sin(y), sx = std::sin(x), sz = std::sin(z);
    const engine::Quaternion aboutY{0.0f * sy, sy, 0.0f * sy, std::cos(y)};
    const engine::Quaternion aboutX{sx, 0.0f * sx, 0.0f * sx, std::cos(x)};
    const engine::Quaternion aboutZ{0.0f * sz, 0.0f * sz, sz, std::cos(z)};
    return aboutY * aboutX * aboutZ;
}
}  // namespace

void PlatformAnimationManager::onCreate() {
    Instance = this;
    engine::Object::dontDestroyOnLoad(&sceneObject());
    animDataMap.reserve(64);
    animEndParts.reserve(64);
}

void PlatformAnimationManager::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

PlatformAnimationManager::Entry* PlatformAnimationManager::Find(const engine::SceneObject* part) {
    for (auto& entry : animDataMap)
        if (entry.part.get() == part) return &entry;
    return nullptr;
}

void PlatformAnimationManager::Add(engine::SceneObject* part, engine::Vector3 targetPosition, engine::Vector3 targetAngles,
                                   float duration, std::function<void()> callback) {
    if (!part) return;
    engine::Transform& t = part->transform();
    AnimationData data;
    data.TargetPosition = targetPosition;
    data.TargetAngles = targetAngles;
    data.MoveSpeed = engine::Vector3::distance(t.position(), targetPosition) / duration;
    data.RotateSpeed = engine::Vector3::distance(t.localEulerAngles(), targetAngles) / duration;
    data.EndTime = static_cast<float>(engine::Time::time()) + duration;
    data.Callback = std::move(callback);
    if (Entry* entry = Find(part))
        entry->data = std::move(data);
    else
        animDataMap.push_back({part, std::move(data)});
    if (!animCoroutine.running()) animCoroutine = startRoutine(C_UpdateAnim());
}

void PlatformAnimationManager::Remove(engine::SceneObject* part, bool isActivateCallback) {
    if (isActivateCallback)
        if (Entry* entry = Find(part)) {
            // The callback may add or remove entries: run a copy, then look the part up again.
            std::function<void()> callback = std::move(entry->data.Callback);
            if (callback) callback();
        }
    for (std::size_t i = 0; i < animDataMap.size(); ++i)
        if (animDataMap[i].part.get() == part || (!animDataMap[i].part && !part)) {
            animDataMap.erase(animDataMap.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

engine::Routine PlatformAnimationManager::C_UpdateAnim() {
    for (;;) {
        if (animDataMap.empty()) {
            animCoroutine = {};
            co_return;
        }
        const float dt = engine::Time::deltaTime();
        const double now = engine::Time::time();
        for (auto& entry : animDataMap) {
            engine::SceneObject* part = entry.part.get();
            if (!part) {
                animEndParts.push_back(entry.part);
                continue;
            }
            engine::Transform& t = part->transform();
            t.setPosition(MoveTowards(WorldPosition(t), entry.data.TargetPosition, entry.data.MoveSpeed * dt));
            // Component-wise as a vector, without wrapping the angles.
            t.setLocalRotation(EulerRotation(MoveTowards(t.localEulerAngles(), entry.data.TargetAngles, entry.data.RotateSpeed * dt)));
            if (entry.data.EndTime <= now) animEndParts.push_back(entry.part);
        }
        for (auto& part : animEndParts) Remove(part.get(), true);
        animEndParts.clear();
        co_await engine::nextFrame();
    }
}
