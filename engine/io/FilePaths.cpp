/*
 * Builds absolute paths and judges relative ones. The file system calls use the overloads that
 * fill an error code, so their failures come back as a status with a kind and a message;
 * staysInside works on the text alone.
 */
#include "engine/io/FilePaths.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

FileStatus failure(const std::error_code& ec, const std::string& what) {
    FileError kind = fileErrorFromErrno(ec.value());
    // A failure must not carry the kind None, which means no error.
    if (kind == FileError::None) kind = FileError::Other;
    return FileStatus::failure(kind, what + ": " + ec.message());
}

}  // namespace

FileResult<std::string> FilePaths::absolute(const std::string& path) {
    if (path.empty()) return FileStatus::failure(FileError::PathInvalid, "an empty path has no absolute form");
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return failure(ec, "absolute path of " + path);
    return FileResult<std::string>(full.lexically_normal().string());
}

bool FilePaths::staysInside(std::string_view relativePath) {
    if (relativePath.empty() || relativePath.front() == '/') return false;
    if (relativePath.find('\\') != std::string_view::npos || relativePath.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // Runs once more when start equals the size, to catch a trailing slash: "a/" leaves an empty
    // last part and is refused, while "a/b" ends with start at 4, past its size of 3.
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string_view::npos) end = relativePath.size();
        const std::string_view part = relativePath.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

FileResult<std::string> FilePaths::currentDirectory() {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return failure(ec, "current directory");
    return FileResult<std::string>(here.string());
}

}  // namespace engine
