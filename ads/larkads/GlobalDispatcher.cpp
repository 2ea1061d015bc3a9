/*
 * Moves work onto the main thread and postpones work by frames or seconds. InvokeAsync queues
 * actions from other threads, and Invoke adds a wait on a completion flag. The main thread has to
 * keep calling RunQueue, or queued actions never run and workers inside Invoke stay blocked. The
 * postponed calls bypass that queue and run as routines of the GlobalContext. The static
 * GlobalDispatcher forwards to the one dispatcher that Init makes.
 */
#include "ads/larkads/GlobalDispatcher.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/routine/Routine.h"
#include "framework/core/GlobalContext.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace Larkspan::Larkads {
namespace {

std::unique_ptr<MainQueueDispatcher>& Slot() {
    static std::unique_ptr<MainQueueDispatcher> dispatcher;
    // After a test reset the slot is empty again, so calls throw until the next Init.
    static engine::ResetOnTestReset reset{"GlobalDispatcher", [] { dispatcher.reset(); }};
    return dispatcher;
}

GlobalContext& RequireGlobalContext() {
    GlobalContext* context = GlobalContext::Instance();
    if (!context) throw std::logic_error(GlobalDispatcher::NO_GLOBAL_CONTEXT);
    return *context;
}

// The parameters are taken by value because the coroutine outlives the call that made it;
// references could dangle after the first wait. With frames at 0 or below there is no wait at all.
engine::Routine AfterFrames(int frames, std::function<void()> action) {
    for (int i = 0; i < frames; ++i) co_await engine::endOfFrame();
    action();
}

engine::Routine AfterDelay(float delay, std::function<void()> action) {
    co_await engine::waitSeconds(delay);
    action();
}

}  // namespace

MainQueueDispatcher::MainQueueDispatcher() : _MainThread(std::this_thread::get_id()) {}

bool MainQueueDispatcher::IsMainThread() const { return std::this_thread::get_id() == _MainThread; }

void MainQueueDispatcher::InvokeAsync(std::function<void()> action) {
    // On the main thread the action runs without the lock and ahead of anything already queued.
    if (IsMainThread()) {
        action();
        return;
    }
    std::lock_guard<std::mutex> lock(_Lock);
    _Actions.push_back(std::move(action));
}

void MainQueueDispatcher::Invoke(std::function<void()> action) {
    // Shared with the queued action: the waiter can wake and return between the store and
    // notify_all, and a flag on its stack would then be gone.
    auto done = std::make_shared<std::atomic<bool>>(false);
    InvokeAsync([action = std::move(action), done] {
        // Set even when the action throws, so the waiting thread is never left blocked.
        struct Signal {
            std::atomic<bool>& flag;
            ~Signal() {
                flag.store(true);
                flag.notify_all();
            }
        } signal{*done};
        action();
    });
    // On the main thread the action has already run, so this returns at once. For a worker, an
    // exception from the action surfaces in RunQueue, not here.
    done->wait(false);
}

void MainQueueDispatcher::RunQueue() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(_Lock);
        // Actions queued from here on land in the emptied member queue and wait for the next run.
        batch.swap(_Actions);
    }
    while (!batch.empty()) {
        // Taken out of the batch before it runs, so an action that throws is not put back and
        // repeated.
        std::function<void()> action = std::move(batch.front());
        batch.pop_front();
        try {
            if (action) action();
        } catch (...) {
            std::lock_guard<std::mutex> lock(_Lock);
            // Put in front to keep the order: with A, B, C queued, if B throws after D was added,
            // the queue becomes C, D.
            _Actions.insert(_Actions.begin(), std::make_move_iterator(batch.begin()),
                            std::make_move_iterator(batch.end()));
            throw;
        }
    }
}

int MainQueueDispatcher::QueuedCount() {
    std::lock_guard<std::mutex> lock(_Lock);
    return static_cast<int>(_Actions.size());
}

void MainQueueDispatcher::InvokeAfterEndOfFrame(std::function<void()> action) {
    InvokeAfterNumberOfFrames(1, std::move(action));
}

void MainQueueDispatcher::InvokeAfterNumberOfFrames(int frames, std::function<void()> action) {
    GlobalContext& context = RequireGlobalContext();
    context.startRoutine(AfterFrames(frames, std::move(action)));
}

void MainQueueDispatcher::InvokeAfterDelay(float delay, std::function<void()> action) {
    // Without a global context the action is dropped silently, whereas the frame-based calls
    // throw.
    if (GlobalContext* context = GlobalContext::Instance()) context->startRoutine(AfterDelay(delay, std::move(action)));
}

void GlobalDispatcher::Init() { Slot() = std::make_unique<MainQueueDispatcher>(); }

MainQueueDispatcher* GlobalDispatcher::MAIN_QUEUE_DISPATCHER() { return Slot().get(); }

MainQueueDispatcher& GlobalDispatcher::Validated() {
    if (!Slot()) throw std::logic_error(NOT_INITIALISED);
    return *Slot();
}

bool GlobalDispatcher::IsMainThread() { return Validated().IsMainThread(); }
void GlobalDispatcher::Invoke(std::function<void()> action) { Validated().Invoke(std::move(action)); }
void GlobalDispatcher::InvokeAsync(std::function<void()> action) { Validated().InvokeAsync(std::move(action)); }
void GlobalDispatcher::InvokeAfterEndOfFrame(std::function<void()> action) {
    Validated().InvokeAfterEndOfFrame(std::move(action));
}
void GlobalDispatcher::InvokeAfterNumberOfFrames(int frames, std::function<void()> action) {
    Validated().InvokeAfterNumberOfFrames(frames, std::move(action));
}
void GlobalDispatcher::InvokeAfterDelay(float delay, std::function<void()> action) {
    Validated().InvokeAfterDelay(delay, std::move(action));
}
void GlobalDispatcher::RunQueue() { Validated().RunQueue(); }

}  // namespace Larkspan::Larkads
