/*
 * Gives file operations a coarse result code and a family of exceptions, in which the path
 * failures share IOException as a base, so one handler can catch them together.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Larkspan::Mantle {

// The coarse outcome of the last try-style file operation. These codes are the library's own.
enum class IOResult : int32_t {
    // Negative, so it cannot be mistaken for Success, which is zero.
    None = -1,
    Success = 0,
    PathNotFound = 1,
    PathNotValid = 2,
    FileAlreadyInUse = 3,
    NotPermitted = 4,
    DiskFull = 5,
    UnknownFailure = 6,
};

// The platform's file failures, as the file system records them.
class IOException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class FileNotFoundException : public IOException {
public:
    // The name is moved into FileName and is not added to what(), so a handler that needs it must
    // catch this type.
    FileNotFoundException(const std::string& message, std::string fileName)
        : IOException(message), FileName(std::move(fileName)) {}
    std::string FileName;
};
class DirectoryNotFoundException : public IOException {
public:
    using IOException::IOException;
};
class DriveNotFoundException : public IOException {
public:
    using IOException::IOException;
};
class PathTooLongException : public IOException {
public:
    using IOException::IOException;
};
// Sits beside IOException, not under it: a handler for IOException does not catch a refusal.
class UnauthorizedAccessException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class SecurityException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ArgumentException : public std::invalid_argument {
public:
    // Without paramName, ParamName stays empty.
    ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), ParamName(std::move(paramName)) {}
    std::string ParamName;
};

}  // namespace Larkspan::Mantle
