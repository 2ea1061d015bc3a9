#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Larkspan::Larkads {

// Runs work on the main thread: at once when already there, else queued until the main thread
// runs the queue. The thread that makes it is the main thread.
class MainQueueDispatcher {
public:
    MainQueueDispatcher();
    virtual ~MainQueueDispatcher() = default;

    virtual void InvokeAsync(std::function<void()> action);
    // Blocks a worker until the main thread has run the action; never call it from a thread the
    // main thread waits for.
    virtual void Invoke(std::function<void()> action);
    virtual bool IsMainThread() const;

    void InvokeAfterEndOfFrame(std::function<void()> action);
    void InvokeAfterNumberOfFrames(int frames, std::function<void()> action);
    void InvokeAfterDelay(float delay, std::function<void()> action);
    // Main thread. The queue is taken whole under the lock and run outside it, so a callback may
    // queue more (from any thread) or block on another thread that queues. A callback that throws
    // ends the run; those after it go back to the front of the queue for the next run.
    void RunQueue();
    int QueuedCount();

private:
    std::thread::id _MainThread;
    std::mutex _Lock;
    std::deque<std::function<void()>> _Actions;
};

class GlobalDispatcher {
public:
    static constexpr const char* NOT_INITIALISED = "Call GlobalDispatcher.Init() first.";
    static constexpr const char* NO_GLOBAL_CONTEXT = "Setup GlobalContext first.";

    // Once, on the main thread.
    static void Init();
    // Each throws std::logic_error(NOT_INITIALISED) before Init.
    static bool IsMainThread();
    static void Invoke(std::function<void()> action);
    static void InvokeAsync(std::function<void()> action);
    static void InvokeAfterEndOfFrame(std::function<void()> action);
    static void InvokeAfterNumberOfFrames(int frames, std::function<void()> action);
    static void InvokeAfterDelay(float delay, std::function<void()> action);
    static void RunQueue();

    static MainQueueDispatcher* MAIN_QUEUE_DISPATCHER();

private:
    static MainQueueDispatcher& Validated();
};

}  // namespace Larkspan::Larkads
