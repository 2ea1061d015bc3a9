/*
 * Wraps a dynamic map of JSON values and hands out pooled snapshots of it. MakeUntrackedMap gives
 * a copy that stays as it was made, while MakeTrackedMap also remembers the copy so that later Set
 * and Add calls write through to it. ClearTrackedObjects ends that link and gives the remembered
 * maps back to the pool.
 */
#include "analytics/vireo/DimensionMap.h"

#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/Schema.h"

namespace Larkspan::Vireo {

// Gives the map the same equality that ShallowEquals uses, so both judge values alike.
DimensionMap::DimensionMap() { m_DynamicMap.ValueComparator(&ObjectEquality::Default); }

JsonValue DimensionMap::operator[](const std::string& key) const { return m_DynamicMap[key]; }

// Tracked snapshots are touched only when OverMap returns true; Add treats the result of Map the
// same way.
void DimensionMap::Set(const std::string& key, const JsonValue& value) {
    if (m_DynamicMap.OverMap(key, value)) OnValueChanged(key, value);
}

void DimensionMap::Add(const std::string& key, const JsonValue& value) {
    if (m_DynamicMap.Map(key, value)) OnValueChanged(key, value);
}

bool DimensionMap::Remove(const std::string& key) { return m_DynamicMap.Unmap(key); }

bool DimensionMap::Remove(const Pair& pair) { return m_DynamicMap.Remove(std::pair<std::string, JsonValue>(pair)); }

bool DimensionMap::Contains(const Pair& pair) const {
    return m_DynamicMap.Contains(std::pair<std::string, JsonValue>(pair));
}

bool DimensionMap::ContainsKey(const std::string& key) const { return m_DynamicMap.ContainsKey(key); }

bool DimensionMap::TryGetValue(const std::string& key, JsonValue& value) const {
    return m_DynamicMap.TryGetValue(key, value);
}

std::vector<std::string> DimensionMap::Keys() const {
    std::vector<std::string> keys;
    for (auto [key, value] : m_DynamicMap) keys.push_back(key);
    return keys;
}

std::vector<JsonValue> DimensionMap::Values() const {
    std::vector<JsonValue> values;
    for (auto [key, value] : m_DynamicMap) values.push_back(value);
    return values;
}

// Overwrites from index on and grows the array as needed. With two entries and index 1, an array
// of five has slots 1 and 2 replaced; an array of one is extended to three.
void DimensionMap::CopyTo(std::vector<Pair>& array, std::size_t index) const {
    if (array.size() < index) array.resize(index);
    for (auto [key, value] : m_DynamicMap) {
        if (index < array.size()) array[index] = Pair(key, value);
        else array.emplace_back(key, value);
        ++index;
    }
}

void DimensionMap::TrimExcess() {
    m_DynamicMap.TrimExcess();
    m_TrackedList.shrink_to_fit();
}

// Entries for which Schema::Evaluate returns false are left out, so a snapshot can hold fewer
// entries than the map.
MapPtr DimensionMap::MakeUntrackedMap() const {
    MapPtr snapshot = InternalPools::GetMap(m_DynamicMap.Count());
    for (auto [key, maybe] : m_DynamicMap) {
        JsonValue value;
        if (Schema::Evaluate(maybe, value)) snapshot->Entries().Set(key, value);
    }
    return snapshot;
}

// The caller and the tracking list share one map, which is how later writes become visible to the
// caller.
MapPtr DimensionMap::MakeTrackedMap() {
    MapPtr snapshot = MakeUntrackedMap();
    m_TrackedList.push_back(snapshot);
    return snapshot;
}

// The maps go back to the pool here, so callers must be finished with their tracked snapshots
// before this runs.
void DimensionMap::ClearTrackedObjects() {
    for (const MapPtr& map : m_TrackedList) InternalPools::Return(map);
    m_TrackedList.clear();
}

// Equal counts plus every key found with an equal value are enough; no reverse pass is needed, and
// order does not matter.
bool DimensionMap::ShallowEquals(const JsonObject& other) const {
    if (other.Count() != static_cast<std::size_t>(m_DynamicMap.Count())) return false;
    for (auto [key, value] : m_DynamicMap) {
        const JsonValue* theirs = other.Find(key);
        if (theirs == nullptr || !ObjectEquality::Default.Equals(*theirs, value)) return false;
    }
    return true;
}

void DimensionMap::OnValueChanged(const std::string& key, const JsonValue& value) {
    for (const MapPtr& map : m_TrackedList) map->Entries().Set(key, value);
}

}  // namespace Larkspan::Vireo
