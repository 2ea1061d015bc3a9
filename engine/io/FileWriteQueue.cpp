#include "engine/io/FileWriteQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/MainThreadQueue.h"

namespace engine {

namespace {

struct Job {
    std::string path;
    Bytes data;
    std::shared_ptr<FileSystem> fileSystem;
    std::vector<FileWriteQueue::Done> done;
    int writes = 0;
    // Set until the bytes are final; `prepared` is how working them out went.
    FileWriteQueue::Prepare prepare;
    FileStatus prepared;
};

FileStatus runPrepare(const FileWriteQueue::Prepare& prepare, Bytes& data) {
    try {
        return prepare(data);
    } catch (const std::exception& e) {
        return FileStatus::failure(FileError::Other, e.what());
    }
}

// Makes a waiting job's bytes final. Under the queue's lock, on a job that is not the worker's.
void prepareNow(Job& job) {
    if (!job.prepare) return;
    job.prepared = runPrepare(job.prepare, job.data);
    job.prepare = nullptr;
}

struct Finished {
    FileStatus status;
    std::vector<FileWriteQueue::Done> done;
    int writes = 0;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // The worker finished working out the bytes of the job it took.
    std::condition_variable currentPrepared;
    std::deque<Job> waiting;
    // The job the worker is writing; its bytes are read under the lock, written without it.
    std::optional<Job> current;
    std::vector<Finished> finished;
    // The worker is working out the bytes of `current`.
    bool currentPreparing = false;
    bool deliveryPosted = false;
    bool stopping = false;
    std::thread worker;
    std::atomic<bool> background{true};
    std::atomic<int> queued{0};
    std::atomic<int> unfinished{0};

    Queue() {
        // Made before this queue, so it is still there while the worker finishes at exit.
        MainThreadQueue::pending();
    }
    ~Queue() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // What was handed over still reaches the disk; the callbacks have nobody left to tell.
        if (worker.joinable()) worker.join();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !waiting.empty(); });
            if (waiting.empty()) return;
            current = std::move(waiting.front());
            waiting.pop_front();
            Job& job = *current;
            // Taken out under the lock, so a reader of this job knows to wait for its bytes.
            FileWriteQueue::Prepare prepare = std::move(job.prepare);
            job.prepare = nullptr;
            const bool preparing = static_cast<bool>(prepare);
            if (preparing) currentPreparing = true;
            lock.unlock();
            if (preparing) {
                FileStatus prepared = runPrepare(prepare, job.data);
                lock.lock();
                job.prepared = std::move(prepared);
                currentPreparing = false;
                lock.unlock();
                currentPrepared.notify_all();
            }
            FileStatus status = job.prepared ? job.fileSystem->writeBytes(job.path, job.data) : job.prepared;
            lock.lock();
            finished.push_back({std::move(status), std::move(job.done), job.writes});
            // Posted before the write counts as done, so a frame that starts after waitIdle()
            // always delivers it.
            if (!deliveryPosted && !stopping) {
                deliveryPosted = true;
                MainThreadQueue::post([] { FileWriteQueue::deliverFinished(); });
            }
            current.reset();
            queued.fetch_sub(1);
            if (waiting.empty()) idle.notify_all();
        }
    }

    void waitIdle() {
        if (queued.load() == 0) return;
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return waiting.empty() && !current; });
    }

    // Drops the callbacks of a process that ends (a test reset); the bytes still go to disk.
    void reset() {
        waitIdle();
        std::lock_guard lock(mutex);
        finished.clear();
        deliveryPosted = false;
        unfinished.store(0);
        background.store(false);
    }
};

Queue& queue() {
    static Queue q;
    return q;
}

// A test process writes inline until a test asks for the worker.
ResetOnTestReset g_Reset{"FileWriteQueue", [] { queue().reset(); }};

}  // namespace

void FileWriteQueue::write(const std::string& path, Bytes data, Done done) {
    write(path, std::move(data), nullptr, std::move(done));
}

void FileWriteQueue::write(const std::string& path, Bytes data, Prepare prepare, Done done) {
    Queue& q = queue();
    std::shared_ptr<FileSystem> fileSystem = FileSystem::currentShared();
    if (!q.background.load()) {
        // Never over a newer write still under way.
        q.waitIdle();
        FileStatus status = prepare ? runPrepare(prepare, data) : FileStatus::success();
        if (status) status = fileSystem->writeBytes(path, data);
        if (done) done(status);
        return;
    }
    q.unfinished.fetch_add(1);
    {
        std::lock_guard lock(q.mutex);
        if (!q.waiting.empty() && q.waiting.back().path == path && q.waiting.back().fileSystem == fileSystem) {
            // Only the last one waiting: merging further back would land this file ahead of
            // files handed over before it.
            Job& last = q.waiting.back();
            last.data = std::move(data);
            last.prepare = std::move(prepare);
            last.prepared = FileStatus::success();
            last.done.push_back(std::move(done));
            ++last.writes;
        } else {
            Job job{path, std::move(data), std::move(fileSystem), {}, 1, std::move(prepare), {}};
            job.done.push_back(std::move(done));
            q.waiting.push_back(std::move(job));
            q.queued.fetch_add(1);
        }
        if (!q.worker.joinable()) q.worker = std::thread([&q] { q.run(); });
    }
    q.wake.notify_one();
}

bool FileWriteQueue::background() { return queue().background.load(); }

void FileWriteQueue::setBackground(bool on) {
    Queue& q = queue();
    if (!on) q.waitIdle();
    q.background.store(on);
}

bool FileWriteQueue::pendingBytes(const std::string& path, Bytes& out) {
    Queue& q = queue();
    if (q.queued.load() == 0) return false;
    std::unique_lock lock(q.mutex);
    // The newest write that does not fail to work out its bytes; one that does leaves the file
    // to the writes before it.
    for (auto it = q.waiting.rbegin(); it != q.waiting.rend(); ++it)
        if (it->path == path) {
            prepareNow(*it);
            if (!it->prepared) continue;
            out = it->data;
            return true;
        }
    if (q.current && q.current->path == path) {
        q.currentPrepared.wait(lock, [&] { return !q.currentPreparing; });
        if (q.current && q.current->path == path && q.current->prepared) {
            out = q.current->data;
            return true;
        }
    }
    return false;
}

bool FileWriteQueue::busy() { return queue().queued.load() > 0; }

int FileWriteQueue::unfinished() { return queue().unfinished.load(); }

void FileWriteQueue::waitIdle() { queue().waitIdle(); }

void FileWriteQueue::flush() {
    waitIdle();
    deliverFinished();
}

int FileWriteQueue::deliverFinished() {
    Queue& q = queue();
    std::vector<Finished> ready;
    {
        std::lock_guard lock(q.mutex);
        ready.swap(q.finished);
        q.deliveryPosted = false;
    }
    int ran = 0;
    for (Finished& f : ready) {
        q.unfinished.fetch_sub(f.writes);
        for (Done& done : f.done)
            if (done) {
                done(f.status);
                ++ran;
            }
    }
    return ran;
}

}  // namespace engine
