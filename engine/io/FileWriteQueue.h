#pragma once

#include <functional>
#include <string>

#include "engine/io/FileSystem.h"

namespace engine {

// Durable file replaces taken from the frame and done in hand-over order on a worker thread, so
// the frame does not wait for the disk. The newest bytes handed over for a file are what it ends
// up holding: a write that lands after another one of the same file was handed over after it.
// Reads through Files see the bytes of a write still under way; Files operations that change or
// list files wait for the worker first, so they never race a replace.
//
// Each write's `done` runs on the main thread with the write's outcome: at the start of a frame
// after it finished, or in flush(). Writes of the same file handed over before the worker took
// the first one become one replace, and their callbacks share its outcome.
//
// A test process writes inline (done runs before write returns) unless a test turns the worker
// on; flush() gives it every outcome without waiting on the clock.
class FileWriteQueue {
public:
    using Done = std::function<void(const FileStatus&)>;
    // Works out a write's final bytes from the ones handed over (enciphering them, say), off the
    // frame: on the worker, or on the thread that reads the file first. It runs once, must not
    // touch what the main thread owns, and may fail: the write then fails with its status and
    // leaves the file as it was (reads see the newest write that did not fail).
    using Prepare = std::function<FileStatus(Bytes& data)>;

    static void write(const std::string& path, Bytes data, Done done = nullptr);
    static void write(const std::string& path, Bytes data, Prepare prepare, Done done);

    // Whether write hands over to the worker; on unless a test reset turned it off.
    static bool background();
    static void setBackground(bool on);

    // The newest bytes handed over for the path and not yet known to be on disk.
    static bool pendingBytes(const std::string& path, Bytes& out);
    // Writes handed over or under way (any file).
    static bool busy();
    // Writes whose done has not run yet.
    static int unfinished();

    // Blocks until the worker has done every write handed over so far; runs no callback.
    static void waitIdle();
    // waitIdle, then runs the callbacks of every finished write, in hand-over order. Main thread.
    static void flush();
    // Runs the callbacks of the writes finished so far; returns how many ran. Main thread.
    static int deliverFinished();
};

}  // namespace engine
