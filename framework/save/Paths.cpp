/*
 * Works out where save and flight files live, starting from two folders the engine reports: the
 * persistent data folder and the parent of the built-in resources folder. DocumentsDirectory picks
 * between them through DocumentsDirectoryFor, a pure path rule, and creates the result when it is
 * missing. The other getters only build a path and create nothing.
 */
#include "framework/save/Paths.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"

#include <stdexcept>

namespace Larkspan {

std::string Paths::RootDirectory() { return engine::DataFolder::persistent(); }

std::string Paths::DataPath() { return engine::Files::parentOf(engine::Resources::folder()); }

std::string Paths::DocumentsDirectoryFor(engine::Platform platform, std::string_view persistentDataPath,
                                         std::string_view dataPath) {
    switch (platform) {
        case engine::Platform::Android:
        case engine::Platform::IOS:
        case engine::Platform::Headless: return std::string(persistentDataPath);
        default: break;
    }
    std::size_t slash = dataPath.rfind('/');
    // "/games/app/Data" gives "/games/app/Documents"; a path without a slash is kept whole, so
    // "Data" gives "Data/Documents".
    std::string_view base = slash == std::string_view::npos ? dataPath : dataPath.substr(0, slash);
    return std::string(base) + "/Documents";
}

std::string Paths::DocumentsDirectory() {
    std::string path =
        DocumentsDirectoryFor(engine::Application::identity().platform, RootDirectory(), DataPath());
    // An empty path is returned as it is, with no attempt to create it.
    if (!path.empty() && !engine::Files::directoryExists(path)) {
        auto status = engine::Files::createDirectories(path);
        if (!status) throw std::runtime_error("cannot create the save directory: " + status.message);
    }
    return path;
}

std::string Paths::FlightCacheDirectory() { return Combine(RootDirectory(), "flight"); }

std::string Paths::FlightBinaryDirectory() { return Combine(DataPath(), "Resources"); }

std::string Paths::Combine(std::string_view directory, std::string_view file) {
    return engine::Files::join(directory, file);
}

}  // namespace Larkspan
