/*
 * Puts a failure point in front of another file system. The operations that read, change or list
 * files first go through check(), which counts the attempt and looks for a matching rule; a match
 * returns the injected error and the inner file system is not called, otherwise the call is
 * forwarded. Existence, size and modification-time queries go straight through, uncounted. The
 * mutex guards the rules and counters and is released before the inner call.
 */
#include "engine/testing/FaultyFileSystem.h"

namespace engine::testing {

FaultyFileSystem::FaultyFileSystem(std::shared_ptr<FileSystem> inner) : m_Inner(std::move(inner)) {}

std::shared_ptr<FaultyFileSystem> FaultyFileSystem::install() {
    auto fs = std::make_shared<FaultyFileSystem>();
    FileSystem::install(fs);
    return fs;
}

void FaultyFileSystem::fail(FileOp op, FileError error, std::string pathFragment, int times) {
    std::lock_guard lock(m_Mutex);
    m_Rules.push_back({op, error, std::move(pathFragment), times});
}

void FaultyFileSystem::clear() {
    std::lock_guard lock(m_Mutex);
    // Drops the rules but leaves the call counts, which go on adding up.
    m_Rules.clear();
}

int FaultyFileSystem::calls(FileOp op) const {
    std::lock_guard lock(m_Mutex);
    return m_Calls[static_cast<int>(op)];
}

FileStatus FaultyFileSystem::check(FileOp op, const std::string& path) {
    std::lock_guard lock(m_Mutex);
    ++m_Calls[static_cast<int>(op)];
    // The Any slot is a running total: one Read adds one to its own slot and one here.
    ++m_Calls[static_cast<int>(FileOp::Any)];
    // Rules are tried in the order they were added and the first match wins, so only that rule
    // spends a count. With a one-time DiskFull rule before a lasting AccessDenied one, the first
    // call fails with DiskFull and later ones with AccessDenied.
    for (auto& r : m_Rules) {
        // A rule that has run out stays in the list at zero and is passed over.
        if (r.times == 0) continue;
        if (r.op != op && r.op != FileOp::Any) continue;
        if (!r.fragment.empty() && path.find(r.fragment) == std::string::npos) continue;
        // A negative count is left as it is, so it never reaches zero.
        if (r.times > 0) --r.times;
        return FileStatus::failure(r.error, "injected " + std::string(fileErrorName(r.error)) + ": " + path);
    }
    return FileStatus::success();
}

bool FaultyFileSystem::fileExists(const std::string& path) { return m_Inner->fileExists(path); }
bool FaultyFileSystem::directoryExists(const std::string& path) { return m_Inner->directoryExists(path); }

FileResult<Bytes> FaultyFileSystem::readBytes(const std::string& path) {
    if (auto s = check(FileOp::Read, path); !s) return s;
    return m_Inner->readBytes(path);
}
FileStatus FaultyFileSystem::writeBytes(const std::string& path, const Bytes& data) {
    if (auto s = check(FileOp::Write, path); !s) return s;
    return m_Inner->writeBytes(path, data);
}
FileStatus FaultyFileSystem::createDirectories(const std::string& path) {
    if (auto s = check(FileOp::CreateDirectories, path); !s) return s;
    return m_Inner->createDirectories(path);
}
FileStatus FaultyFileSystem::deleteFile(const std::string& path) {
    if (auto s = check(FileOp::Delete, path); !s) return s;
    return m_Inner->deleteFile(path);
}
FileStatus FaultyFileSystem::deleteDirectory(const std::string& path) {
    if (auto s = check(FileOp::DeleteDirectory, path); !s) return s;
    return m_Inner->deleteDirectory(path);
}
FileStatus FaultyFileSystem::moveFile(const std::string& from, const std::string& to) {
    // Both paths form one string, so a fragment can match the source or the target.
    if (auto s = check(FileOp::Move, from + " -> " + to); !s) return s;
    return m_Inner->moveFile(from, to);
}
FileStatus FaultyFileSystem::copyFile(const std::string& from, const std::string& to) {
    if (auto s = check(FileOp::Copy, from + " -> " + to); !s) return s;
    return m_Inner->copyFile(from, to);
}
FileResult<std::vector<std::string>> FaultyFileSystem::listFiles(const std::string& directory) {
    // Shares FileOp::List with listDirectories, so either call can use up a limited rule.
    if (auto s = check(FileOp::List, directory); !s) return s;
    return m_Inner->listFiles(directory);
}
FileResult<std::vector<std::string>> FaultyFileSystem::listDirectories(const std::string& directory) {
    if (auto s = check(FileOp::List, directory); !s) return s;
    return m_Inner->listDirectories(directory);
}
FileResult<uint64_t> FaultyFileSystem::fileSize(const std::string& path) { return m_Inner->fileSize(path); }
FileResult<std::chrono::system_clock::time_point> FaultyFileSystem::modificationTime(const std::string& path) {
    return m_Inner->modificationTime(path);
}
FileStatus FaultyFileSystem::setModificationTime(const std::string& path, std::chrono::system_clock::time_point when) {
    if (auto s = check(FileOp::SetTime, path); !s) return s;
    return m_Inner->setModificationTime(path, when);
}

}  // namespace engine::testing
