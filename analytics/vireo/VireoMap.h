#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mantle/Abstract/IComparator.h"
#include "mantle/Runtime/HashMap.h"
#include "mantle/Runtime/JsonValue.h"

namespace Larkspan::Vireo {

using Mantle::JsonArray;
using Mantle::JsonArrayPtr;
using Mantle::JsonObject;
using Mantle::JsonObjectPtr;
using Mantle::JsonValue;

// A value computed when a log is made; stored boxed among the plain values.
using Getter = std::function<JsonValue()>;
// Any text-keyed dictionary of values: the client's own maps or a caller's.
using Dict = JsonObjectPtr;

// The client's map of text to values: the core library's hash map, behind the dictionary face
// the JSON writer and reader take, so logs are written and read without a copy.
class VireoMap final : public JsonObject {
public:
    using Map = Mantle::HashMap<std::string, JsonValue>;

    VireoMap() = default;
    explicit VireoMap(Mantle::HashMapParams parms) : m_Map(parms) {}

    Map& Entries() { return m_Map; }
    const Map& Entries() const { return m_Map; }

    std::size_t Count() const override { return static_cast<std::size_t>(m_Map.Count()); }
    const JsonValue* Find(std::string_view key) const override;
    void Set(std::string key, JsonValue value) override { m_Map.OverMap(key, value); }
    bool Add(std::string key, JsonValue value) override { return m_Map.Map(key, value); }
    bool Remove(std::string_view key) override { return m_Map.Unmap(std::string(key)); }
    void Clear() override { m_Map.Clear(); }
    void ForEach(void* ctx, Visitor visit) const override;

    // Whether the map sits in the pool now (a map is never handed out twice).
    bool IsPooled() const { return m_Pooled; }

private:
    friend class InternalPools;
    // Lookups move the map's one-entry cache, which the dictionary face's reads may do.
    mutable Map m_Map;
    bool m_Pooled = false;
};
using MapPtr = std::shared_ptr<VireoMap>;

// The client's pooled map behind a dictionary, or null for any other dictionary.
inline VireoMap* AsPooledMap(const Dict& dict) { return dynamic_cast<VireoMap*>(dict.get()); }
inline MapPtr AsPooledMapPtr(const Dict& dict) { return std::dynamic_pointer_cast<VireoMap>(dict); }

// Values that are functions.
inline JsonValue FromGetter(Getter getter) { return JsonValue(Mantle::Object::Box(std::move(getter))); }
inline const Getter* AsGetter(const JsonValue& value) {
    return value.IsBoxed() ? value.AsBoxed().as<Getter>() : nullptr;
}

// Equality of stored values as the platform's object equality has it: plain values by value,
// dictionaries, lists and boxed values by identity.
class ObjectEquality final : public Mantle::IComparator<JsonValue> {
public:
    static const ObjectEquality Default;
    Mantle::TypeCode GetTypeCode(const JsonValue& obj) const override;
    bool IsNone(const JsonValue& obj) const override { return obj.IsNone(); }
    bool Equals(const JsonValue& a, const JsonValue& b) const override;
    int32_t GetHashCode(const JsonValue& obj) const override;
    int32_t Compare(const JsonValue& a, const JsonValue& b) const override;
};

}  // namespace Larkspan::Vireo
