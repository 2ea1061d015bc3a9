#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/io/FileSystem.h"

namespace engine::testing {

enum class FileOp { Read, Write, CreateDirectories, Delete, DeleteDirectory, Move, Copy, List, SetTime, Any };

// Wraps the disk and fails chosen operations on purpose (disk full, access denied, ...).
// A failed write leaves the target untouched, as a failed atomic replace does.
//   auto fs = engine::testing::FaultyFileSystem::install();
//   fs->fail(FileOp::Write, FileError::DiskFull);             // every write
//   fs->fail(FileOp::Write, FileError::AccessDenied, "save"); // writes whose path contains "save"
class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(std::shared_ptr<FileSystem> inner = FileSystem::disk());
    // Makes one and installs it for the process (TestApp's reset removes it again).
    static std::shared_ptr<FaultyFileSystem> install();

    // Fails `op` on paths containing `pathFragment` (empty: all) for the next `times` calls
    // (negative: until cleared).
    void fail(FileOp op, FileError error, std::string pathFragment = {}, int times = -1);
    void clear();
    // Operations attempted so far, failed ones included.
    int calls(FileOp op) const;

    bool fileExists(const std::string& path) override;
    bool directoryExists(const std::string& path) override;
    FileResult<Bytes> readBytes(const std::string& path) override;
    FileStatus writeBytes(const std::string& path, const Bytes& data) override;
    FileStatus createDirectories(const std::string& path) override;
    FileStatus deleteFile(const std::string& path) override;
    FileStatus deleteDirectory(const std::string& path) override;
    FileStatus moveFile(const std::string& from, const std::string& to) override;
    FileStatus copyFile(const std::string& from, const std::string& to) override;
    FileResult<std::vector<std::string>> listFiles(const std::string& directory) override;
    FileResult<std::vector<std::string>> listDirectories(const std::string& directory) override;
    FileResult<uint64_t> fileSize(const std::string& path) override;
    FileResult<std::chrono::system_clock::time_point> modificationTime(const std::string& path) override;
    FileStatus setModificationTime(const std::string& path, std::chrono::system_clock::time_point when) override;

private:
    struct Rule {
        FileOp op;
        FileError error;
        std::string fragment;
        int times;
    };
    // The failure to report, or success when no rule matches.
    FileStatus check(FileOp op, const std::string& path);
    std::shared_ptr<FileSystem> m_Inner;
    // Downloads write from worker threads.
    mutable std::mutex m_Mutex;
    std::vector<Rule> m_Rules;
    int m_Calls[static_cast<int>(FileOp::Any) + 1] = {};
};

}  // namespace engine::testing
