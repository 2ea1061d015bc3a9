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

void ensure(const std::string& path) {
    if (path.empty()) return;
    if (auto status = Files::createDirectories(path); !status)
        Log::error("Data folder could not be created: " + status.message);
}

}  // namespace

const std::string& DataFolder::persistent() { return folders().persistent; }
const std::string& DataFolder::cache() { return folders().cache; }

void DataFolder::setPersistent(std::string path) {
    ensure(path);
    folders().persistent = std::move(path);
}

void DataFolder::setCache(std::string path) {
    ensure(path);
    folders().cache = std::move(path);
}

}  // namespace engine
