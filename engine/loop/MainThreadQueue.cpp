/*
 * Collects tasks from several threads in one mutex-guarded vector and runs them in posting order
 * on the thread that drains. Tasks run and are destroyed outside the lock, so they may use the
 * queue themselves.
 */
#include "engine/loop/MainThreadQueue.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

struct QueueState {
    std::mutex mutex;
    std::vector<MainThreadQueue::Task> tasks;
};

QueueState& state() {
    static QueueState s;
    static ResetOnTestReset reset{"MainThreadQueue", [] { MainThreadQueue::clear(); }};
    return s;
}

}  // namespace

void MainThreadQueue::post(Task task) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.tasks.push_back(std::move(task));
}

int MainThreadQueue::drain() {
    std::vector<Task> batch;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // Swapping empties the shared vector in one short lock; a task that posts again lands in
        // the next batch and cannot deadlock.
        batch.swap(s.tasks);
    }
    // One failing completion must not drop the others of its batch.
    for (auto& t : batch) {
        if (!t) continue;
        try {
            t();
        } catch (...) {
            Log::exception("A main-thread task failed: " + exceptionMessage(std::current_exception()));
        }
    }
    // Empty tasks and tasks that threw are counted too.
    return static_cast<int>(batch.size());
}

int MainThreadQueue::pending() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.tasks.size());
}

void MainThreadQueue::clear() {
    // Declared outside the locked block so that captured objects are destroyed after the mutex is
    // released.
    std::vector<Task> dropped;
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        dropped.swap(s.tasks);
    }
}

}  // namespace engine
