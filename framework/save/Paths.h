#pragma once

#include "engine/loop/Application.h"

#include <string>
#include <string_view>

namespace Larkspan {

// The directories of the framework's files.
class Paths {
public:
    // The app's persistent data folder.
    static std::string RootDirectory();
    // The save directory, created when missing (a failure to create it throws).
    static std::string DocumentsDirectory();
    static std::string FlightCacheDirectory();
    // Where the editor writes the built-in flight copy: "Resources" under the app's data path.
    static std::string FlightBinaryDirectory();
    static std::string Combine(std::string_view directory, std::string_view file);

    // The app's data path: the folder that holds the built-in resources folder.
    static std::string DataPath();
    // The save directory's rule: the persistent data folder on devices (and headless runs, whose
    // data folder is fresh per run); elsewhere the data path cut before its last "/" followed by
    // "/Documents".
    static std::string DocumentsDirectoryFor(engine::Platform platform, std::string_view persistentDataPath,
                                             std::string_view dataPath);
};

}  // namespace Larkspan
