/*
 * Keeps one mutex-guarded table of reset callbacks for the process, filled and emptied by id,
 * which resetAll copies and then calls.
 */
#include "engine/core/ProcessRegistry.h"

#include <map>
#include <mutex>
#include <vector>

namespace engine {

namespace {

struct Entry {
    std::string name;
    ProcessRegistry::Reset reset;
};

struct RegistryState {
    std::recursive_mutex mutex;
    std::map<int, Entry> entries;
    int nextId = 1;
};

RegistryState& state() {
    // Built on first use, so statics in other source files can register during their own
    // construction, and it outlives them.
    static RegistryState s;
    return s;
}

}  // namespace

int ProcessRegistry::add(std::string name, Reset reset) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids only grow, so the map's key order is registration order: 1, 2, 3 reset as 3, 2, 1.
    int id = s.nextId++;
    s.entries.emplace(id, Entry{std::move(name), std::move(reset)});
    return id;
}

void ProcessRegistry::remove(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.entries.erase(id);
}

void ProcessRegistry::resetAll() {
    auto& s = state();
    std::vector<Reset> resets;
    {
        std::lock_guard lock(s.mutex);
        // Copies, so an entry removed by an earlier reset still runs in this pass, and one added
        // waits for the next.
        for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it) resets.push_back(it->second.reset);
    }
    // Run outside the lock: a reset may register or remove others.
    for (auto& r : resets)
        if (r) r();
}

int ProcessRegistry::size() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.entries.size());
}

}  // namespace engine
