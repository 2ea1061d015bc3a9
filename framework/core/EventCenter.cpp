/*
 * Keeps one subscriber table for plain events and one for events with data, and removes an owner's
 * listeners from both.
 */
#include "framework/core/EventCenter.h"

#include "engine/core/ProcessRegistry.h"

#include <unordered_map>

namespace Larkspan {

struct EventCenter::Map {
    std::unordered_map<std::type_index, Entry> entries;
};

EventCenter::Map& EventCenter::plainSubscribers() {
    static Map map;
    static engine::ResetOnTestReset reset{"EventCenter.eventSubscribers", [] { map.entries.clear(); }};
    return map;
}

EventCenter::Map& EventCenter::dataSubscribers() {
    static Map map;
    static engine::ResetOnTestReset reset{"EventCenter.eventWithDataSubscribers", [] { map.entries.clear(); }};
    return map;
}

EventCenter::Entry* EventCenter::find(Map& map, std::type_index type) {
    auto it = map.entries.find(type);
    return it == map.entries.end() ? nullptr : &it->second;
}

EventCenter::Entry& EventCenter::findOrCreate(Map& map, std::type_index type) {
    return map.entries[type];
}

// Listener types are erased here, so each entry's stored function filters its own chain; entries
// themselves stay, which keeps this iteration valid.
void EventCenter::dropOwnerIn(Map& map, const void* owner) {
    for (auto& [type, entry] : map.entries)
        if (entry.dropOwner) entry.dropOwner(entry, owner);
}

void EventCenter::UnregisterAll(const void* owner) {
    // Free-function listeners carry a null owner, so without this return a null argument would
    // match and remove them all.
    if (!owner) return;
    dropOwnerIn(plainSubscribers(), owner);
    dropOwnerIn(dataSubscribers(), owner);
}

}  // namespace Larkspan
