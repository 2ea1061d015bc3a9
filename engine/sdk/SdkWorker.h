#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

// An outside SDK's own worker thread, for the stand-ins that answer off the main thread: tasks
// run in posting order, each no earlier than its due time. The thread starts with the first post
// and ends with stop(), which drops what is still queued (a test reset calls it).
class SdkWorker {
public:
    SdkWorker() = default;
    ~SdkWorker() { stop(); }
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;

    void post(std::function<void()> task, int delayMilliseconds = 0);
    // Ends the thread after the task it runs.
    void stop();
    // Whether the calling thread is this worker's.
    bool isCurrent();

private:
    struct Task {
        std::chrono::steady_clock::time_point due;
        std::function<void()> run;
    };

    void run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Task> m_Queue;
    bool m_Stopping = false;
    std::thread m_Thread;
    std::thread::id m_Id;
};

}  // namespace engine
