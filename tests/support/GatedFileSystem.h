#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Files.h"
#include "engine/testing/FaultyFileSystem.h"

namespace test_support {

// The disk behind a gate, for the background file writer: each write of a path holding the
// fragment (empty: every write) says which file it is about to replace and waits until the test
// lets it through, so a test knows what the worker holds without waiting on the clock. Failures
// are scripted as on FaultyFileSystem.
//   auto gate = std::make_shared<test_support::GatedFileSystem>("saveData");
//   engine::FileSystem::install(gate);
//   ... gate->awaitEntered(1); gate->open(1); engine::FileWriteQueue::flush();
// Open it (open(1000)) before the test's app goes, or its reset waits for the worker for ever.
class GatedFileSystem : public engine::testing::FaultyFileSystem {
public:
    explicit GatedFileSystem(std::string fragment = {}) : m_Fragment(std::move(fragment)) {}

    engine::FileStatus writeBytes(const std::string& path, const engine::Bytes& data) override {
        if (path.find(m_Fragment) != std::string::npos) {
            std::unique_lock lock(m_GateMutex);
            m_Entered.push_back(engine::Files::fileName(path));
            m_Changed.notify_all();
            m_Changed.wait(lock, [&] { return m_Open > 0; });
            --m_Open;
        }
        return FaultyFileSystem::writeBytes(path, data);
    }
    // Lets `count` more writes through.
    void open(int count) {
        std::lock_guard lock(m_GateMutex);
        m_Open += count;
        m_Changed.notify_all();
    }
    // Waits until the worker has come to its n-th write.
    void awaitEntered(std::size_t n) {
        std::unique_lock lock(m_GateMutex);
        m_Changed.wait(lock, [&] { return m_Entered.size() >= n; });
    }
    // Names of the files written, in order, the one held at the gate included.
    std::vector<std::string> entered() {
        std::lock_guard lock(m_GateMutex);
        return m_Entered;
    }

private:
    std::string m_Fragment;
    std::mutex m_GateMutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Entered;
    int m_Open = 0;
};

}  // namespace test_support
