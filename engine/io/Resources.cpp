/*
 * Serves text, bytes and existence checks through one shared search: entries held in memory first,
 * then files under the current folder. Both sit in one process-wide state, so a changed folder or
 * added entry affects the next lookup. File contents are not kept here, so a repeated lookup reads
 * the file again.
 */
#include "engine/io/Resources.h"

#include <map>

#include "engine/core/ProcessRegistry.h"
#include "engine/io/Files.h"

namespace engine {

namespace {

struct ResourceState {
    std::string folder = "resources";
    std::map<std::string, std::string, std::less<>> memory;
};

ResourceState& state() {
    static ResourceState s;
    // The callback clears the memory entries only; a folder set earlier stays.
    static ResetOnTestReset reset{"Resources", [] { s.memory.clear(); }};
    return s;
}

std::optional<Bytes> find(std::string_view name) {
    auto& s = state();
    if (name.empty()) return std::nullopt;
    // Memory names must match exactly: an entry added as "a.json" is not found as "a".
    if (auto it = s.memory.find(name); it != s.memory.end()) return Bytes(it->second.begin(), it->second.end());
    // Resource names come from code, but a name must never climb out of the resources folder.
    if (name.front() == '/' || name.find("..") != std::string_view::npos) return std::nullopt;
    for (const char* ext : {"", ".json", ".txt", ".bytes"}) {
        std::string path = Files::join(s.folder, std::string(name) + ext);
        if (!Files::exists(path)) continue;
        auto bytes = Files::readBytes(path);
        // A failed read moves on to the next extension.
        if (bytes) return std::move(bytes.value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Resources::loadText(std::string_view name) {
    auto bytes = find(name);
    if (!bytes) return std::nullopt;
    const Bytes& b = *bytes;
    // Applies to memory entries too; content of just these three bytes gives an empty string, not
    // nullopt.
    size_t skip = (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(skip), b.end());
}

std::optional<Bytes> Resources::loadBytes(std::string_view name) { return find(name); }

// Loads the whole content to answer, so it costs as much as loadBytes.
bool Resources::exists(std::string_view name) { return find(name).has_value(); }

const std::string& Resources::folder() { return state().folder; }

void Resources::setFolder(std::string folder) { state().folder = std::move(folder); }

void Resources::add(std::string name, std::string content) { state().memory[std::move(name)] = std::move(content); }

void Resources::remove(std::string_view name) {
    auto& m = state().memory;
    if (auto it = m.find(name); it != m.end()) m.erase(it);
}

}  // namespace engine
