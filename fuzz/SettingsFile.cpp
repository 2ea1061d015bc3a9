// The settings file ("engine-settings.json") lies on the device, where anything may damage it:
// whatever it holds, the store must load it whole or set it aside and start empty, read values
// of their kinds or the defaults, and write a file that loads back to the same store.
#include "engine/settings/Settings.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string folders[2];
std::string emptyFolder;
int turn = 0;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads the store again from `folder` (the store reloads when the data folder changes).
void reloadFrom(const std::string& folder) {
    engine::DataFolder::setPersistent(emptyFolder);
    engine::Settings::hasKey("");
    engine::DataFolder::setPersistent(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    for (std::string* folder : {&folders[0], &folders[1], &emptyFolder}) {
        char pattern[] = "/tmp/ls-fuzz-settings-XXXXXX";
        char* made = mkdtemp(pattern);
        if (!made) std::abort();
        *folder = made;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string folder = folders[turn++ % 2];
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = engine::Files::join(folder, engine::Settings::kFileName);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
        if (!file) return 0;
    }
    reloadFrom(folder);

    // The keys the file names, as the reader should see them.
    std::vector<std::string> keys;
    auto doc = nlohmann::json::parse(content, nullptr, false);
    if (!doc.is_discarded() && doc.is_object())
        for (auto& [section, entries] : doc.items())
            if (entries.is_object())
                for (auto& [key, value] : entries.items()) keys.push_back(key);
    if (keys.size() > 64) keys.resize(64);

    const bool kept = std::filesystem::exists(path);
    if (!kept) {
        // Set aside: the store is empty and the bytes are kept beside it.
        check(std::filesystem::exists(path + ".corrupt"));
        check(readAll(path + ".corrupt") == content);
        for (const std::string& key : keys) check(!engine::Settings::hasKey(key));
    }
    std::vector<std::string> before;
    for (const std::string& key : keys) {
        const int i = engine::Settings::getInt(key, 7);
        const float f = engine::Settings::getFloat(key, 7.5f);
        const std::string s = engine::Settings::getString(key, "seven");
        before.push_back(std::to_string(engine::Settings::hasKey(key)) + "|" + std::to_string(i) + "|" +
                         std::to_string(f) + "|" + s);
    }
    // What the store writes loads back the same, and writing again changes nothing.
    check(engine::Settings::save());
    const std::string written = readAll(path);
    reloadFrom(folder);
    check(std::filesystem::exists(path));
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string& key = keys[k];
        const int i = engine::Settings::getInt(key, 7);
        const float f = engine::Settings::getFloat(key, 7.5f);
        const std::string s = engine::Settings::getString(key, "seven");
        const std::string after = std::to_string(engine::Settings::hasKey(key)) + "|" + std::to_string(i) + "|" +
                                  std::to_string(f) + "|" + s;
        check(after == before[k]);
    }
    check(engine::Settings::save());
    check(readAll(path) == written);
    return 0;
}
