#include "game/tower/PlatformAnimationManager.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Time.h"

PlatformAnimationManager* PlatformAnimationManager::Instance = nullptr;

namespace {
engine::ResetOnTestReset s_Reset{"PlatformAnimationManager", [] { PlatformAnimationManager::Instance = nullptr; }};

engine::Vector3 MoveTowards(engine::Vector3 current, engine::Vector3 target, float maxDistance) {
    return engine::Vector3::moveTowards(current, target, maxDistance);
}

}  // namespace

void PlatformAnimationManager::onCreate() {
    Instance = this;
    engine::Object::dontDestroyOnLoad(&sceneObject());
    // A quick run of breaks keeps over a hundred parts in the air at once.
    animDataMap.reserve(256);
    animEndParts.reserve(256);
    // Started once with nothing to move, it ends at once: its frame and the host's routine list
    // are got here, with the level, rather than at the first break.
    startRoutine(C_UpdateAnim());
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
            t.setPosition(MoveTowards(t.position(), entry.data.TargetPosition, entry.data.MoveSpeed * dt));
            // Component-wise as a vector, without wrapping the angles.
            t.setLocalEulerAngles(MoveTowards(t.localEulerAngles(), entry.data.TargetAngles, entry.data.RotateSpeed * dt));
            if (entry.data.EndTime <= now) animEndParts.push_back(entry.part);
        }
        for (auto& part : animEndParts) Remove(part.get(), true);
        animEndParts.clear();
        co_await engine::nextFrame();
    }
}
