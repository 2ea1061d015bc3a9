#include "engine/loop/MainThreadQueue.h"

#include "engine/core/ProcessRegistry.h"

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
        batch.swap(s.tasks);
    }
    for (auto& t : batch)
        if (t) t();
    return static_cast<int>(batch.size());
}

int MainThreadQueue::pending() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.tasks.size());
}

void MainThreadQueue::clear() {
    std::vector<Task> dropped;
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        dropped.swap(s.tasks);
    }
}

}  // namespace engine
