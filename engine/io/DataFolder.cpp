/*
 * Holds the two folder paths for the process and prepares a folder before its path is stored. A
 * folder that cannot be created is logged and its path is stored all the same; an empty path is
 * stored without touching the disk.
 */
#include "engine/io/DataFolder.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

struct Folders {
    std::string persistent;
    std::string cache;
};

Folders& folders() {
    static Folders f;
    static ResetOnTestReset reset{"DataFolder", [] { f = Folders{}; }};
    return f;
}

// Creates the folder when missing and clears what a killed earlier run left half written.
void open(const std::string& path) {
    if (path.empty()) return;
    if (auto status = Files::createDirectories(path); !status) {
        Log::error("Data folder could not be created: " + status.message);
        return;
    }
    if (int removed = Files::removeStaleTemporaries(path))
        Log::info("Removed " + std::to_string(removed) + " unfinished temporary file(s) from " + path);
}

}  // namespace

const std::string& DataFolder::persistent() { return folders().persistent; }
const std::string& DataFolder::cache() { return folders().cache; }

void DataFolder::setPersistent(std::string path) {
    // Comes before the move, which leaves the string's content unspecified.
    open(path);
    folders().persistent = std::move(path);
}

void DataFolder::setCache(std::string path) {
    open(path);
    folders().cache = std::move(path);
}

}  // namespace engine
