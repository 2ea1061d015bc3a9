/*
 * Carries work from other threads to the main thread and hosts the library's routines.
 * ExecuteInUpdate appends to a locked pending queue, and onUpdate swaps that queue out and runs it
 * in order. The static front creates the host component on demand and starts routines on it
 * directly, without the queues.
 */
#include "ads/common/AdsCoroutineManager.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

#include <exception>

namespace Larkspan::Ads {

namespace {

engine::Handle<AdsCoroutineManagerInternal>& host() {
    static engine::Handle<AdsCoroutineManagerInternal> instance;
    // The reset empties the handle, so the next Instance call builds a new host.
    static engine::ResetOnTestReset reset{"AdsCoroutineManager", [] { instance = {}; }};
    return instance;
}

}  // namespace

void AdsCoroutineManagerInternal::ExecuteInUpdate(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(_queueLock);
    _pendingQueue.push_back(std::move(action));
}

void AdsCoroutineManagerInternal::onUpdate() {
    {
        std::lock_guard<std::mutex> lock(_queueLock);
        if (_pendingQueue.empty()) return;
        // Swapping keeps the lock short and lets actions run without it. An action may therefore
        // call ExecuteInUpdate without deadlocking on the mutex; its work lands in the pending
        // queue and waits for the next update.
        std::swap(_pendingQueue, _executionQueue);
    }
    while (!_executionQueue.empty()) {
        // Removed before it runs, so an action that throws is not run again.
        std::function<void()> action = std::move(_executionQueue.front());
        _executionQueue.pop_front();
        if (!action) continue;
        // Exceptions are caught per action, so the rest of the batch still runs in this frame.
        try {
            action();
        } catch (const std::exception& e) {
            engine::Log::error(e.what(), this);
        } catch (...) {
            engine::Log::error("AdsCoroutineManager: a queued action threw a non-standard exception", this);
        }
    }
}

AdsCoroutineManagerInternal& AdsCoroutineManager::Instance() {
    auto& instance = host();
    if (!instance) {
        auto* object = engine::SceneObject::create(AdsCoroutineManagerInternal::OBJECT_NAME);
        instance = engine::Handle<AdsCoroutineManagerInternal>(object->addComponent<AdsCoroutineManagerInternal>());
        engine::Object::dontDestroyOnLoad(object);
    }
    return *instance;
}

engine::RoutineHandle AdsCoroutineManager::StartCoroutine(engine::Routine routine) {
    return Instance().startRoutine(std::move(routine));
}

void AdsCoroutineManager::StopCoroutine(engine::RoutineHandle& handle) { handle.stop(); }

}  // namespace Larkspan::Ads
