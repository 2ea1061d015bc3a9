#pragma once

#include <string>
#include <string_view>

#include "engine/io/FileSystem.h"

namespace engine {

// Whole-file operations on the installed file system. Text is UTF-8; reads drop a leading BOM.
// Reads see the bytes of a write still with the background writer (FileWriteQueue); operations
// that change or list files wait for it first.
class Files {
public:
    static bool exists(const std::string& path);
    static bool directoryExists(const std::string& path) { return FileSystem::current().directoryExists(path); }
    static FileResult<std::string> readText(const std::string& path);
    static FileResult<Bytes> readBytes(const std::string& path);
    static FileStatus writeText(const std::string& path, std::string_view text);
    static FileStatus writeBytes(const std::string& path, const Bytes& data);
    static FileStatus createDirectories(const std::string& path);
    static FileStatus deleteFile(const std::string& path);
    static FileStatus deleteDirectory(const std::string& path);
    static FileStatus moveFile(const std::string& from, const std::string& to);
    static FileStatus copyFile(const std::string& from, const std::string& to);
    static FileResult<std::vector<std::string>> listFiles(const std::string& directory);
    static FileStatus setModificationTime(const std::string& path, std::chrono::system_clock::time_point when);
    static FileResult<std::chrono::system_clock::time_point> modificationTime(const std::string& path);

    // Removes, in the folder and below it, the temporary files of atomic writes whose process is
    // gone (killed between writing and renaming); returns how many went.
    static int removeStaleTemporaries(const std::string& folder);

    // "a" + "b" -> "a/b", without doubling the separator.
    static std::string join(std::string_view folder, std::string_view name);
    static std::string parentOf(std::string_view path);
    static std::string fileName(std::string_view path);
};

}  // namespace engine
