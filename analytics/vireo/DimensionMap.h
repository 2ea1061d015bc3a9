#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analytics/vireo/VireoMap.h"

namespace Larkspan::Vireo {

// The client's custom dimensions: named values (or functions giving one) that every log carries
// under "custom_dimensions", evaluated when the log is made.
class DimensionMap {
public:
    using Pair = std::pair<std::string, JsonValue>;

    DimensionMap();

    // The stored value or function; none when absent.
    JsonValue operator[](const std::string& key) const;
    // Insert or replace; a change is also written into every tracked snapshot.
    void Set(const std::string& key, const JsonValue& value);
    // Insert only when absent (an existing key keeps its value, nothing is raised).
    void Add(const std::string& key, const JsonValue& value);
    void Add(const Pair& pair) { Add(pair.first, pair.second); }
    bool Remove(const std::string& key);
    bool Remove(const Pair& pair);
    bool Contains(const Pair& pair) const;
    bool ContainsKey(const std::string& key) const;
    bool TryGetValue(const std::string& key, JsonValue& value) const;
    int32_t Count() const { return m_DynamicMap.Count(); }
    bool IsReadOnly() const { return false; }
    std::vector<std::string> Keys() const;
    std::vector<JsonValue> Values() const;
    void CopyTo(std::vector<Pair>& array, std::size_t index) const;
    void Clear() { m_DynamicMap.Clear(); }
    void TrimExcess();
    VireoMap::Map& GetEnumerable() { return m_DynamicMap; }

    // A pooled map of every dimension's evaluated value, independent of later changes.
    MapPtr MakeUntrackedMap() const;
    // The same snapshot, kept current with later sets and adds (functions stay functions).
    MapPtr MakeTrackedMap();
    void ClearTrackedObjects();
    std::size_t TrackedCount() const { return m_TrackedList.size(); }
    // Same count, and every key present in `other` with an equal value (functions as stored).
    bool ShallowEquals(const JsonObject& other) const;
    void OnValueChanged(const std::string& key, const JsonValue& value);

private:
    mutable VireoMap::Map m_DynamicMap;
    std::vector<MapPtr> m_TrackedList;
};

}  // namespace Larkspan::Vireo
