#include "game/tower/PlatformAnimationManager.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Time.h"

#include <algorithm>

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
    // Started once with nothing to move, it ends at once: its frame's blocks and the host's
    // routine list are got here, with the level, rather than at the first break.
    startRoutine(C_UpdateAnim());
}

void PlatformAnimationManager::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

PlatformAnimationManager::Entry* PlatformAnimationManager::Find(const engine::SceneObject* part) {
    for (auto& entry : animDataMap)
        if (!entry.removed && entry.part.get() == part) return &entry;
    return nullptr;
}

void PlatformAnimationManager::Add(engine::SceneObject* part, engine::Vector3 targetPosition, engine::Vector3 targetAngles,
                                   float duration, std::function<void()> callback) {
    if (!part) return;
    ++changes;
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
    ++changes;
    if (isActivateCallback)
        if (Entry* entry = Find(part)) {
            // The callback may add or remove entries: run a copy, then look the part up again.
            std::function<void()> callback = std::move(entry->data.Callback);
            if (callback) callback();
        }
    Erase(part);
}

void PlatformAnimationManager::Erase(const engine::SceneObject* part) {
    for (std::size_t i = 0; i < animDataMap.size(); ++i)
        if (!animDataMap[i].removed && animDataMap[i].part.get() == part) {
            EraseAt(i);
            return;
        }
}

void PlatformAnimationManager::EraseAt(std::size_t index) {
    if (!endingParts) {
        animDataMap.erase(animDataMap.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    Entry& entry = animDataMap[index];
    entry.removed = true;
    // What an erase would have dropped at once; the handle stays for the ended parts still to run.
    entry.data.Callback = nullptr;
    ++removedCount;
}

void PlatformAnimationManager::EndParts() {
    endingParts = true;
    for (std::size_t index : animEndParts) {
        // As Remove(part, true) for the part as the frame found it. Its own entry is the one Remove
        // would find while it is in place with the part alive; a callback that changed the list
        // or destroyed the part, or a part gone before, takes the search.
        engine::SceneObject* part = animDataMap[index].part.get();
        if (animDataMap[index].removed || !part) {
            Remove(part, true);
            continue;
        }
        ++changes;
        std::function<void()> callback = std::move(animDataMap[index].data.Callback);
        const std::uint64_t before = changes;
        if (callback) callback();
        const Entry& entry = animDataMap[index];
        if (changes == before && !entry.removed && entry.part.get() == part)
            EraseAt(index);
        else
            Erase(part);
    }
    animEndParts.clear();
    endingParts = false;
    if (removedCount == 0) return;
    std::erase_if(animDataMap, [](const Entry& entry) { return entry.removed; });
    removedCount = 0;
}

engine::Routine PlatformAnimationManager::C_UpdateAnim() {
    for (;;) {
        if (animDataMap.empty()) {
            animCoroutine = {};
            co_return;
        }
        const float dt = engine::Time::deltaTime();
        const double now = engine::Time::time();
        for (std::size_t i = 0; i < animDataMap.size(); ++i) {
            Entry& entry = animDataMap[i];
            engine::SceneObject* part = entry.part.get();
            if (!part) {
                animEndParts.push_back(i);
                continue;
            }
            engine::Transform& t = part->transform();
            const engine::Vector3 position = MoveTowards(t.position(), entry.data.TargetPosition, entry.data.MoveSpeed * dt);
            // Component-wise as a vector, without wrapping the angles.
            const engine::Vector3 angles = MoveTowards(t.localEulerAngles(), entry.data.TargetAngles, entry.data.RotateSpeed * dt);
            t.setPositionAndLocalEulerAngles(position, angles);
            if (entry.data.EndTime <= now) animEndParts.push_back(i);
        }
        if (!animEndParts.empty()) EndParts();
        co_await engine::nextFrame();
    }
}
