/*
 * Keeps used maps on a stack and hands them out again, so that logs need not allocate new ones.
 * GetMap takes from the stack, or allocates when it is empty; Return clears a map before stacking
 * it, so whoever still holds the pointer sees it emptied and must be done with it. m_Pooled marks
 * a map as lying in the stack.
 */
#include "analytics/vireo/InternalPools.h"

#include "engine/core/ProcessRegistry.h"

namespace Larkspan::Vireo {

namespace {

std::vector<MapPtr>& Available() {
    static std::vector<MapPtr> s_AvailableMaps;
    static engine::ResetOnTestReset s_Reset{"Vireo.InternalPools", [] { s_AvailableMaps.clear(); }};
    return s_AvailableMaps;
}

// Callers must check that the pool is not empty.
MapPtr Pop() {
    auto& pool = Available();
    MapPtr map = std::move(pool.back());
    pool.pop_back();
    return map;
}

}  // namespace

MapPtr InternalPools::GetMap() {
    if (Available().empty()) return std::make_shared<VireoMap>();
    MapPtr map = Pop();
    map->m_Pooled = false;
    return map;
}

MapPtr InternalPools::GetMap(int32_t cap) {
    if (Available().empty()) return std::make_shared<VireoMap>(Mantle::HashMapParams(cap < 0 ? 0 : cap));
    MapPtr map = Pop();
    map->m_Pooled = false;
    if (cap > 0) map->m_Map.EnsureCapacity(cap);
    return map;
}

void InternalPools::Return(const MapPtr& map) {
    // A map given back twice would later be handed to two owners at once.
    if (!map || map->m_Pooled) return;
    map->m_Map.Clear();
    map->m_Pooled = true;
    Available().push_back(map);
}

void InternalPools::MaybeReturn(const Dict& dict) {
    if (MapPtr map = AsPooledMapPtr(dict)) Return(map);
}

void InternalPools::ReturnChildren(std::vector<Dict>& list) {
    for (const Dict& element : list) {
        MapPtr log = AsPooledMapPtr(element);
        if (!log) continue;
        // Children before the log: Return clears the log's map, and with it the entries through
        // which its children are found.
        for (const char* child : {"custom", "custom_dimensions"}) {
            if (const JsonValue* value = log->Find(child); value && value->IsObject())
                MaybeReturn(value->AsObject());
        }
        Return(log);
    }
    list.clear();
}

void InternalPools::Clear() { Available().clear(); }

std::size_t InternalPools::AvailableCount() { return Available().size(); }

}  // namespace Larkspan::Vireo
