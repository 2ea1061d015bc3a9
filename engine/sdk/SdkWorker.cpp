/*
 * Runs posted tasks one at a time on a thread that post() starts on demand and stop() joins. One
 * mutex guards the queue, the stop flag and the thread id, and it is released while a task runs,
 * so a task may itself post. Only the front task's due time is looked at: after A with 100 ms, B
 * with 0 ms still waits for A.
 */
#include "engine/sdk/SdkWorker.h"

#include <utility>

namespace engine {

void SdkWorker::post(std::function<void()> task, int delayMilliseconds) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMilliseconds), std::move(task)});
    if (!m_Thread.joinable()) {
        m_Stopping = false;
        m_Thread = std::thread([this] { run(); });
        // run() needs the mutex held here, so the id is set before the first task can ask
        // isCurrent().
        m_Id = m_Thread.get_id();
    }
    m_Wake.notify_one();
}

// Must be called from another thread, since a thread cannot join itself.
void SdkWorker::stop() {
    // Declared before the lock below, so the dropped tasks are destroyed after the mutex is
    // released.
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
        m_Wake.notify_one();
    }
    if (m_Thread.joinable()) m_Thread.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    dropped.swap(m_Queue);
    m_Id = {};
}

bool SdkWorker::isCurrent() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Id == std::this_thread::get_id();
}

void SdkWorker::run() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stopping) {
        if (m_Queue.empty()) {
            m_Wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < m_Queue.front().due) {
            m_Wake.wait_until(lock, m_Queue.front().due);
            continue;
        }
        Task task = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        task.run();
        task.run = nullptr;  // its captures go on this thread, outside the lock
        lock.lock();
    }
}

}  // namespace engine
