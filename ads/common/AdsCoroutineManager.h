#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

#include <deque>
#include <functional>
#include <mutex>

namespace Larkspan::Ads {

// The ads library's own host of routines and of work handed to the main thread, on a persistent
// object of its own so that ad loading depends on no game object.
class AdsCoroutineManagerInternal : public engine::Component {
public:
    static constexpr bool kCopyable = false;
    static constexpr const char* OBJECT_NAME = "[AdsCoroutineManager]";

    // Runs `action` on the main thread at the next frame; callable from any thread.
    void ExecuteInUpdate(std::function<void()> action);

protected:
    void onUpdate() override;

private:
    std::mutex _queueLock;
    std::deque<std::function<void()>> _pendingQueue;
    std::deque<std::function<void()>> _executionQueue;
};

class AdsCoroutineManager {
public:
    // The host, made on first use.
    static AdsCoroutineManagerInternal& Instance();
    // Starts a routine resumed once per frame on the host (its first step runs inside the call).
    static engine::RoutineHandle StartCoroutine(engine::Routine routine);
    static void StopCoroutine(engine::RoutineHandle& handle);
};

}  // namespace Larkspan::Ads
