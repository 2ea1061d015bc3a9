#pragma once

#include <string>
#include <string_view>

#include "engine/io/FileSystem.h"

namespace engine {

// Path forms that depend on the process rather than on a file's contents. Modules above the
// engine ask here instead of the platform's file system.
struct FilePaths {
    // The absolute form of a path: relative ones are taken from the current directory, and "."
    // and ".." components are resolved in the text (the disk is not consulted, links stay).
    // An empty path has no absolute form: PathInvalid.
    static FileResult<std::string> absolute(const std::string& path);
    // The process's current directory.
    static FileResult<std::string> currentDirectory();
    // Whether a path given from outside (a content list, a caller's file name) stays inside the
    // folder it is joined to: relative, "/"-separated, with no empty, "." or ".." component and
    // no backslash or NUL.
    static bool staysInside(std::string_view relativePath);
};

}  // namespace engine
