#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class FileError { None, NotFound, AccessDenied, DiskFull, PathInvalid, Other };
std::string_view fileErrorName(FileError error);
// The kind of an operating-system error number (errno); 0 is None, unknown numbers are Other.
FileError fileErrorFromErrno(int osError);

// The outcome of a file operation: failures are values, never exceptions or crashes.
struct FileStatus {
    FileError error = FileError::None;
    std::string message;

    bool ok() const { return error == FileError::None; }
    explicit operator bool() const { return ok(); }
    static FileStatus success() { return {}; }
    static FileStatus failure(FileError e, std::string message) { return {e, std::move(message)}; }
};

template <class T>
struct FileResult : FileStatus {
    T value{};

    FileResult() = default;
    FileResult(T v) : value(std::move(v)) {}
    FileResult(FileStatus status) : FileStatus(std::move(status)) {}
};

using Bytes = std::vector<uint8_t>;

// A file written in pieces and put in place whole (a download): nothing shows at the target
// until commit() replaces it atomically, and a writer dropped without a commit leaves the target
// as it was, with no temporary file behind.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual FileStatus write(const uint8_t* data, size_t size) = 0;
    virtual FileStatus commit() = 0;
};

// Every file operation of the engine and the modules above goes through the installed file
// system, so a test can install one that fails on purpose.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool fileExists(const std::string& path) = 0;
    virtual bool directoryExists(const std::string& path) = 0;
    virtual FileResult<Bytes> readBytes(const std::string& path) = 0;
    // Atomic replace: a temporary file beside the target, flushed to disk, then renamed over it.
    // The folder must exist.
    virtual FileStatus writeBytes(const std::string& path, const Bytes& data) = 0;
    // The same replace written in pieces. This default keeps the pieces in memory and hands them
    // to writeBytes on commit, so a wrapping file system sees one write; the disk streams them.
    virtual FileResult<std::unique_ptr<FileWriter>> beginWrite(const std::string& path);
    virtual FileStatus createDirectories(const std::string& path) = 0;
    // Deleting a missing file is NotFound.
    virtual FileStatus deleteFile(const std::string& path) = 0;
    // Removes the folder and everything below it.
    virtual FileStatus deleteDirectory(const std::string& path) = 0;
    // Renames, replacing the target.
    virtual FileStatus moveFile(const std::string& from, const std::string& to) = 0;
    virtual FileStatus copyFile(const std::string& from, const std::string& to) = 0;
    // Names (not paths) of the files directly in a folder, sorted.
    virtual FileResult<std::vector<std::string>> listFiles(const std::string& directory) = 0;
    virtual FileResult<std::vector<std::string>> listDirectories(const std::string& directory) = 0;
    virtual FileResult<uint64_t> fileSize(const std::string& path) = 0;
    virtual FileResult<std::chrono::system_clock::time_point> modificationTime(const std::string& path) = 0;
    virtual FileStatus setModificationTime(const std::string& path,
                                           std::chrono::system_clock::time_point when) = 0;

    // Whether a file name is a temporary that an interrupted atomic write left beside its target
    // ("<target>.tmp-<process>-<count>"); folder readers skip them.
    static bool isWriteTemporary(std::string_view fileName);
    // The process id in such a name; 0 when it is not one.
    static long writeTemporaryOwner(std::string_view fileName);

    static FileSystem& current();
    // The same, kept alive for work on another thread while a test installs another one.
    static std::shared_ptr<FileSystem> currentShared();
    // Installs a file system for the whole process; nullptr restores the disk.
    static void install(std::shared_ptr<FileSystem> fileSystem);
    // The real one, for file systems that wrap it.
    static std::shared_ptr<FileSystem> disk();
};

// The disk, with atomic writes and errno mapped to FileError.
class DiskFileSystem : public FileSystem {
public:
    bool fileExists(const std::string& path) override;
    bool directoryExists(const std::string& path) override;
    FileResult<Bytes> readBytes(const std::string& path) override;
    FileStatus writeBytes(const std::string& path, const Bytes& data) override;
    // Streams to a temporary file beside the target, renamed over it on commit.
    FileResult<std::unique_ptr<FileWriter>> beginWrite(const std::string& path) override;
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
};

}  // namespace engine
