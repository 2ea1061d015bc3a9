#include "engine/io/FilePaths.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

FileStatus failure(const std::error_code& ec, const std::string& what) {
    FileError kind = fileErrorFromErrno(ec.value());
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

FileResult<std::string> FilePaths::currentDirectory() {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return failure(ec, "current directory");
    return FileResult<std::string>(here.string());
}

}  // namespace engine
