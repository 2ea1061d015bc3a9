/*
 * Gives read access to a map of JSON values and defines how single values are compared, hashed and
 * ordered. Objects and arrays count by identity, not by content, and Equals and GetHashCode must
 * agree on that for hashed lookups to work.
 */
#include "analytics/vireo/VireoMap.h"

#include <functional>

#include "mantle/Types/Type.h"

namespace Larkspan::Vireo {

const ObjectEquality ObjectEquality::Default{};

const JsonValue* VireoMap::Find(std::string_view key) const {
    bool found = false;
    const JsonValue& value = m_Map.FindRef(std::string(key), found);
    // Returns the map's own value, not a copy, so null means an absent key, while a stored JSON
    // null gives a pointer to a None value.
    return found ? &value : nullptr;
}

void VireoMap::ForEach(void* ctx, Visitor visit) const {
    for (auto [key, value] : m_Map) visit(ctx, key, value);
}

Mantle::TypeCode ObjectEquality::GetTypeCode(const JsonValue& obj) const {
    switch (obj.kind()) {
        case JsonValue::Kind::None: return Mantle::TypeCode::Empty;
        case JsonValue::Kind::Bool: return Mantle::TypeCode::Boolean;
        case JsonValue::Kind::Int: return Mantle::TypeCode::Int64;
        case JsonValue::Kind::Double: return Mantle::TypeCode::Double;
        case JsonValue::Kind::String: return Mantle::TypeCode::String;
        // Objects, arrays and boxed values share one code.
        default: return Mantle::TypeCode::Object;
    }
}

bool ObjectEquality::Equals(const JsonValue& a, const JsonValue& b) const {
    // Kinds must match first, so the integer 1 and the double 1.0 are different values.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JsonValue::Kind::Object: return a.AsObject() == b.AsObject();
        // Compares pointers: two separate objects with the same members are unequal.
        case JsonValue::Kind::Array: return a.AsArray() == b.AsArray();
        default: return a == b;
    }
}

int32_t ObjectEquality::GetHashCode(const JsonValue& obj) const {
    switch (obj.kind()) {
        case JsonValue::Kind::Bool: return obj.AsBool() ? 1 : 0;
        case JsonValue::Kind::Int: return static_cast<int32_t>(std::hash<int64_t>{}(obj.AsInt()));
        case JsonValue::Kind::Double: return static_cast<int32_t>(std::hash<double>{}(obj.AsDouble()));
        case JsonValue::Kind::String: return static_cast<int32_t>(std::hash<std::string>{}(obj.AsString()));
        // Hashes the address, as Equals compares it, so changing an object's members does not
        // change its hash.
        case JsonValue::Kind::Object: return static_cast<int32_t>(std::hash<const void*>{}(obj.AsObject().get()));
        case JsonValue::Kind::Array: return static_cast<int32_t>(std::hash<const void*>{}(obj.AsArray().get()));
        case JsonValue::Kind::Boxed: return static_cast<int32_t>(std::hash<const void*>{}(obj.AsBoxed().get()));
        default: return 0;
    }
}

int32_t ObjectEquality::Compare(const JsonValue& a, const JsonValue& b) const {
    if (Equals(a, b)) return 0;
    // Different kinds are ordered by their enum value. Unequal values of one kind give 1 in either
    // order, so there the result tells only that they differ.
    return static_cast<int>(a.kind()) < static_cast<int>(b.kind()) ? -1 : 1;
}

}  // namespace Larkspan::Vireo
