/*
 * Carries out file operations on disk behind a FileSystem that can be swapped for the whole
 * process, and sorts system errors into a few kinds. A disk write goes to a temporary beside the
 * target; commit flushes it, closes it and renames it into place, and a writer dropped before that
 * deletes it. The temporary's name carries the process id, which the two name checks read back so
 * that leftovers can be told from other files and traced to their owner.
 */
#include "engine/io/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "engine/core/ProcessRegistry.h"

namespace engine {

std::string_view fileErrorName(FileError error) {
    switch (error) {
        case FileError::None: return "none";
        case FileError::NotFound: return "not found";
        case FileError::AccessDenied: return "access denied";
        case FileError::DiskFull: return "disk full";
        case FileError::PathInvalid: return "path invalid";
        case FileError::Other: return "other";
    }
    return "other";
}

FileError fileErrorFromErrno(int osError) {
    switch (osError) {
        case 0: return FileError::None;
        case ENOENT: return FileError::NotFound;
        // A read-only volume or a busy executable refuses the write just as a permission does.
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return FileError::AccessDenied;
        // A quota or the largest file size ends a write the way a full disk does.
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileError::DiskFull;
        // These come from the path's form or from what already stands on it, such as a file where
        // a folder is needed.
        case ENAMETOOLONG:
        case EINVAL:
        case ENOTDIR:
        case EISDIR:
        case ELOOP:
        case EEXIST:
        case ENOTEMPTY: return FileError::PathInvalid;
        default: return FileError::Other;
    }
}

namespace {

namespace fs = std::filesystem;

// A call that failed without setting errno (a short write, say) is still a failure.
FileError failedKind(int e) {
    FileError kind = fileErrorFromErrno(e);
    return kind == FileError::None ? FileError::Other : kind;
}

FileStatus failErrno(int e, const std::string& what, const std::string& path) {
    return FileStatus::failure(failedKind(e), what + " " + path + ": " + std::strerror(e));
}

FileStatus failCode(const std::error_code& ec, const std::string& what, const std::string& path) {
    return FileStatus::failure(failedKind(ec.value()), what + " " + path + ": " + ec.message());
}

FileStatus invalid(const std::string& what) { return FileStatus::failure(FileError::PathInvalid, what + ": empty path"); }

// Atomic, so two threads writing the same path at once still get different temporaries.
std::atomic<unsigned> g_TempCounter{0};
// Used both to build and to recognize temporaries; with another mark, leftovers under this one
// would no longer be recognized.
constexpr std::string_view kTempMark = ".tmp-";

struct Installed {
    std::mutex mutex;
    std::shared_ptr<FileSystem> disk = std::make_shared<DiskFileSystem>();
    // Declared after disk, since members are initialized in order and this one copies it.
    std::shared_ptr<FileSystem> current = disk;
};

Installed& installed() {
    static Installed s;
    // Goes through install because the struct holds a mutex and cannot be assigned anew.
    static ResetOnTestReset reset{"FileSystem", [] { FileSystem::install(nullptr); }};
    return s;
}

}  // namespace

long FileSystem::writeTemporaryOwner(std::string_view fileName) {
    if (!isWriteTemporary(fileName)) return 0;
    std::string_view rest = fileName.substr(fileName.rfind(kTempMark) + kTempMark.size());
    std::string_view digits = rest.substr(0, rest.find('-'));
    // Ten digits hold the largest 32-bit process id, 2147483647. A longer number gives 0, the same
    // answer as for a name that is no temporary.
    if (digits.size() > 10) return 0;
    return std::strtol(std::string(digits).c_str(), nullptr, 10);
}

bool FileSystem::isWriteTemporary(std::string_view fileName) {
    // The last mark counts, as the target's own name may contain one. "save.json.tmp-1234-7"
    // leaves "1234-7", two runs of digits around a dash, and passes; "save.json.tmp-1234-7-8"
    // fails because "7-8" is not all digits. A mark at the very start has no target name before it
    // and is refused.
    std::size_t mark = fileName.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = fileName.substr(mark + kTempMark.size());
    std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return false;
    auto allDigits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return allDigits(rest.substr(0, dash)) && allDigits(rest.substr(dash + 1));
}

FileSystem& FileSystem::current() {
    auto& s = installed();
    std::lock_guard lock(s.mutex);
    // The lock covers the lookup, not the use: the reference owns nothing. Code that must outlast
    // a later install takes currentShared() instead.
    return *s.current;
}

void FileSystem::install(std::shared_ptr<FileSystem> fileSystem) {
    auto& s = installed();
    std::lock_guard lock(s.mutex);
    // Null brings the disk back, the same instance as before.
    s.current = fileSystem ? std::move(fileSystem) : s.disk;
}

std::shared_ptr<FileSystem> FileSystem::currentShared() {
    auto& s = installed();
    std::lock_guard lock(s.mutex);
    return s.current;
}

namespace {

class BufferedWriter final : public FileWriter {
public:
    BufferedWriter(FileSystem& fs, std::string path) : m_Fs(fs), m_Path(std::move(path)) {}
    FileStatus write(const uint8_t* data, size_t size) override {
        m_Data.insert(m_Data.end(), data, data + size);
        return FileStatus::success();
    }
    // The target is untouched until here. This writer relies on writeBytes, while the disk's
    // writeBytes relies on beginWrite, so a file system whose writeBytes calls beginWrite must
    // override it too, or commit would start the same round again. The file system must outlive
    // the writer.
    FileStatus commit() override { return m_Fs.writeBytes(m_Path, m_Data); }

private:
    FileSystem& m_Fs;
    std::string m_Path;
    Bytes m_Data;
};

class DiskWriter final : public FileWriter {
public:
    DiskWriter(std::string path, std::string temp, int fd)
        : m_Path(std::move(path)), m_Temp(std::move(temp)), m_Fd(fd) {}
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;
    ~DiskWriter() override {
        if (m_Fd >= 0) ::close(m_Fd);
        // Covers both a writer never committed and a commit that failed before the rename, so
        // neither leaves a temporary behind.
        if (!m_Committed) ::unlink(m_Temp.c_str());
    }

    FileStatus write(const uint8_t* data, size_t size) override {
        if (m_Fd < 0) return failErrno(EBADF, "write", m_Path);
        size_t done = 0;
        while (done < size) {
            // The system may take fewer bytes than offered: if 4096 of 10000 go through, the next
            // round offers the remaining 5904. An interrupted call is repeated from the same
            // place.
            ssize_t n = ::write(m_Fd, data + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return failErrno(errno, "write", m_Path);
            }
            done += static_cast<size_t>(n);
        }
        return FileStatus::success();
    }

    FileStatus commit() override {
        if (m_Fd < 0) return failErrno(EBADF, "write", m_Path);
        // Before the rename, or a power loss could leave the target's name on a file whose data
        // never reached the disk.
        if (::fsync(m_Fd) != 0) return failErrno(errno, "write", m_Path);
        // Given up before the close, so the destructor cannot close the same number twice, even
        // when close reports an error. A write or commit after this fails with EBADF.
        int fd = std::exchange(m_Fd, -1);
        if (::close(fd) != 0) return failErrno(errno, "write", m_Path);
        if (::rename(m_Temp.c_str(), m_Path.c_str()) != 0) return failErrno(errno, "write", m_Path);
        m_Committed = true;
        // Make the rename itself durable; a failure here does not undo the write.
        std::string folder = fs::path(m_Path).parent_path().string();
        // A bare name such as "save.json" has an empty parent, which means the current directory.
        int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return FileStatus::success();
    }

private:
    std::string m_Path;
    std::string m_Temp;
    int m_Fd;
    bool m_Committed = false;
};

}  // namespace

FileResult<std::unique_ptr<FileWriter>> FileSystem::beginWrite(const std::string& path) {
    if (path.empty()) return invalid("write");
    return FileResult<std::unique_ptr<FileWriter>>(std::make_unique<BufferedWriter>(*this, path));
}

std::shared_ptr<FileSystem> FileSystem::disk() {
    auto& s = installed();
    std::lock_guard lock(s.mutex);
    return s.disk;
}

bool DiskFileSystem::fileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as one. Any stat failure, such as a
    // folder that may not be searched, also reads as not existing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DiskFileSystem::directoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult<Bytes> DiskFileSystem::readBytes(const std::string& path) {
    if (path.empty()) return invalid("read");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failErrno(errno, "read", path);
    struct stat st {};
    // Opening a folder for reading succeeds, so it is caught here and reported as an invalid path
    // before any read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failErrno(EISDIR, "read", path);
    }
    Bytes out;
    // Just a hint for the allocation: the loop reads until the end, so a file that grows or
    // reports size 0 still comes in whole.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, as close may overwrite errno.
            int e = errno;
            ::close(fd);
            return failErrno(e, "read", path);
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return FileResult<Bytes>(std::move(out));
}

FileStatus DiskFileSystem::writeBytes(const std::string& path, const Bytes& data) {
    auto writer = beginWrite(path);
    if (!writer) return writer;
    // On an early return the writer is destroyed and takes its temporary along; the old target
    // stays as it was.
    if (auto written = writer.value->write(data.data(), data.size()); !written) return written;
    return writer.value->commit();
}

FileResult<std::unique_ptr<FileWriter>> DiskFileSystem::beginWrite(const std::string& path) {
    if (path.empty()) return invalid("write");
    // Refused before a temporary is made; otherwise the caller would learn of it only at commit,
    // when the rename fails.
    if (directoryExists(path)) return failErrno(EISDIR, "write", path);
    // Written beside the target and renamed over it: a reader (or a crash) sees the old file or
    // the new one, never half of one.
    std::string temp = path + std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(g_TempCounter++);
    // The rename puts this new file in the target's place, so the target ends up with this mode,
    // less the umask, and not with the mode of the file it replaces.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failErrno(errno, "write", path);
    return FileResult<std::unique_ptr<FileWriter>>(std::make_unique<DiskWriter>(path, std::move(temp), fd));
}

FileStatus DiskFileSystem::createDirectories(const std::string& path) {
    if (path.empty()) return invalid("create folder");
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return failCode(ec, "create folder", path);
    // Success means that a folder stands at the path now, not merely that no error was reported.
    if (!directoryExists(path)) return failErrno(ENOTDIR, "create folder", path);
    return FileStatus::success();
}

FileStatus DiskFileSystem::deleteFile(const std::string& path) {
    if (path.empty()) return invalid("delete");
    // Some systems answer EPERM when unlink meets a folder, which would read as access denied;
    // asking first gives an invalid path on all of them.
    if (directoryExists(path)) return failErrno(EISDIR, "delete", path);
    if (::unlink(path.c_str()) != 0) return failErrno(errno, "delete", path);
    return FileStatus::success();
}

FileStatus DiskFileSystem::deleteDirectory(const std::string& path) {
    if (path.empty()) return invalid("delete folder");
    if (!directoryExists(path)) {
        struct stat st {};
        // Something that is not a folder gives an invalid path, nothing at all gives not found.
        return failErrno(::stat(path.c_str(), &st) == 0 ? ENOTDIR : ENOENT, "delete folder", path);
    }
    std::error_code ec;
    // Not atomic: a failure partway can leave some of the contents already deleted.
    fs::remove_all(path, ec);
    if (ec) return failCode(ec, "delete folder", path);
    return FileStatus::success();
}

FileStatus DiskFileSystem::moveFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return invalid("move");
    if (::rename(from.c_str(), to.c_str()) == 0) return FileStatus::success();
    int e = errno;
    // A rename cannot cross file systems. Then the file is copied and the source deleted only
    // after the copy was committed, so a failed copy loses nothing; if the delete fails, both
    // files remain.
    if (e != EXDEV) return failErrno(e, "move", from);
    FileStatus copied = copyFile(from, to);
    if (!copied) return copied;
    return deleteFile(from);
}

FileStatus DiskFileSystem::copyFile(const std::string& from, const std::string& to) {
    // Holds the whole file in memory and carries over the bytes alone, not the mode or the times.
    auto data = readBytes(from);
    if (!data) return data;
    return writeBytes(to, data.value);
}

namespace {
FileResult<std::vector<std::string>> listEntries(const std::string& directory, bool wantDirectories) {
    if (directory.empty()) return invalid("list");
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return failCode(ec, "list", directory);
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return failCode(ec, "list", directory);
        // Separate from the loop's error: an entry whose type cannot be read, such as a dangling
        // link, is left out instead of failing the listing.
        std::error_code typeEc;
        bool isDir = it->is_directory(typeEc);
        bool isFile = it->is_regular_file(typeEc);
        if ((wantDirectories && isDir) || (!wantDirectories && isFile)) names.push_back(it->path().filename().string());
    }
    // The system gives entries in no set order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return FileResult<std::vector<std::string>>(std::move(names));
}
}  // namespace

FileResult<std::vector<std::string>> DiskFileSystem::listFiles(const std::string& directory) {
    return listEntries(directory, false);
}

FileResult<std::vector<std::string>> DiskFileSystem::listDirectories(const std::string& directory) {
    return listEntries(directory, true);
}

FileResult<uint64_t> DiskFileSystem::fileSize(const std::string& path) {
    if (path.empty()) return invalid("size");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failErrno(errno, "size", path);
    return FileResult<uint64_t>(static_cast<uint64_t>(st.st_size));
}

FileResult<std::chrono::system_clock::time_point> DiskFileSystem::modificationTime(const std::string& path) {
    if (path.empty()) return invalid("modification time");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failErrno(errno, "modification time", path);
    auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return FileResult<std::chrono::system_clock::time_point>(
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since)));
}

FileStatus DiskFileSystem::setModificationTime(const std::string& path, std::chrono::system_clock::time_point when) {
    if (path.empty()) return invalid("set modification time");
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; the seconds beside it are ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ns / 1000000000);
    times[1].tv_nsec = static_cast<long>(ns % 1000000000);
    // Times before 1970 give a negative remainder, which the call does not accept. For -1.5
    // seconds the division gives -1 and -500000000; this turns them into -2 and 500000000, the
    // same moment.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1000000000;
        times[1].tv_sec -= 1;
    }
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return failErrno(errno, "set modification time", path);
    return FileStatus::success();
}

}  // namespace engine
