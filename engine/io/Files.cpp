/*
 * Puts the background write queue and the installed file system behind one view of the files.
 * Reads first ask the queue for bytes still on their way to disk, then fall back to the file
 * system. Most other operations go through settled(), which blocks until the worker is idle. A
 * sweep deletes temporaries whose writing process is gone, and the path helpers are plain string
 * work on '/'.
 */
#include "engine/io/Files.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "engine/io/FileWriteQueue.h"

namespace engine {

namespace {

// A temporary of this process may belong to a write still under way on another thread.
bool ownerGone(long pid) {
    if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
    // Too big for a 32-bit pid_t, so no process can own it; the cast below could turn it negative,
    // which kill reads as a process group.
    if (pid > 0x7fffffffL) return true;
    // Signal 0 delivers nothing and just tests for the process. EPERM means it exists under
    // another user, so ESRCH alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Returns how many files were deleted; a folder that cannot be listed adds nothing and does not
// stop the walk. The starting folder is depth 0, so folders down to depth 8 are swept.
int removeStale(FileSystem& fs, const std::string& folder, int depth) {
    int removed = 0;
    if (auto files = fs.listFiles(folder))
        for (const std::string& name : files.value)
            if (ownerGone(FileSystem::writeTemporaryOwner(name)) && fs.deleteFile(Files::join(folder, name))) ++removed;
    // Saves and downloads sit a few folders deep at most; the bound keeps a link loop finite.
    if (depth < 8)
        if (auto folders = fs.listDirectories(folder))
            for (const std::string& name : folders.value) removed += removeStale(fs, Files::join(folder, name), depth + 1);
    return removed;
}

// Changes and listings wait for the background writer, so they never race one of its replaces.
FileSystem& settled() {
    FileWriteQueue::waitIdle();
    return FileSystem::current();
}

}  // namespace

bool Files::exists(const std::string& path) {
    Bytes pending;
    // If the worker finishes between the two calls, pendingBytes finds nothing and the disk
    // answers below.
    if (FileWriteQueue::busy() && FileWriteQueue::pendingBytes(path, pending)) return true;
    return FileSystem::current().fileExists(path);
}

FileResult<std::string> Files::readText(const std::string& path) {
    auto bytes = readBytes(path);
    if (!bytes) return FileResult<std::string>(static_cast<FileStatus>(bytes));
    const Bytes& b = bytes.value;
    // Drops a UTF-8 byte order mark: EF BB BF 68 69 reads as "hi".
    size_t skip = (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
    return FileResult<std::string>(std::string(b.begin() + static_cast<std::ptrdiff_t>(skip), b.end()));
}

FileResult<Bytes> Files::readBytes(const std::string& path) {
    // A write still with the background writer is the file's newest content.
    Bytes pending;
    if (FileWriteQueue::busy() && FileWriteQueue::pendingBytes(path, pending))
        return FileResult<Bytes>(std::move(pending));
    return FileSystem::current().readBytes(path);
}

FileStatus Files::writeText(const std::string& path, std::string_view text) {
    // Writes on the calling thread; without the wait, an older queued write could land on top of
    // this text.
    return settled().writeBytes(path, Bytes(text.begin(), text.end()));
}

FileStatus Files::writeBytes(const std::string& path, const Bytes& data) { return settled().writeBytes(path, data); }

FileStatus Files::createDirectories(const std::string& path) { return FileSystem::current().createDirectories(path); }
// A write still queued would otherwise bring the file back after the delete.
FileStatus Files::deleteFile(const std::string& path) { return settled().deleteFile(path); }
FileStatus Files::deleteDirectory(const std::string& path) { return settled().deleteDirectory(path); }
FileStatus Files::moveFile(const std::string& from, const std::string& to) { return settled().moveFile(from, to); }
FileStatus Files::copyFile(const std::string& from, const std::string& to) { return settled().copyFile(from, to); }
FileResult<std::vector<std::string>> Files::listFiles(const std::string& directory) {
    return settled().listFiles(directory);
}
FileStatus Files::setModificationTime(const std::string& path, std::chrono::system_clock::time_point when) {
    return settled().setModificationTime(path, when);
}
FileResult<std::chrono::system_clock::time_point> Files::modificationTime(const std::string& path) {
    return settled().modificationTime(path);
}

int Files::removeStaleTemporaries(const std::string& folder) {
    if (folder.empty()) return 0;
    return removeStale(settled(), folder, 0);
}

// Leaves one slash at the seam: "a/" and "/b" give "a/b". A name with a leading slash still lands
// below the folder.
std::string Files::join(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (name.empty()) return std::string(folder);
    bool folderSlash = folder.back() == '/';
    bool nameSlash = name.front() == '/';
    if (folderSlash && nameSlash) return std::string(folder) + std::string(name.substr(1));
    if (folderSlash || nameSlash) return std::string(folder) + std::string(name);
    return std::string(folder) + "/" + std::string(name);
}

// "a/b.txt" gives "a", "/b" gives "/", and a bare "b" gives an empty string.
std::string Files::parentOf(std::string_view path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// A path ending in a slash gives an empty name.
std::string Files::fileName(std::string_view path) {
    size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace engine
