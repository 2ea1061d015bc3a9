#pragma once

#include <cstdint>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/json/Json.h"
#include "engine/text/Number.h"
#include "engine/value/Outcome.h"
#include "engine/value/Record.h"
#include "engine/value/Value.h"

namespace engine {

// The JSON object mapper of plain records (see engine/value/Record.h): it writes a record's mapped
// fields by name in declaration order and reads them back by name.
//
// Field types: bool, integers of every width, float, double, std::string, enumerations (as their
// integer value), engine::Value (any loose value), std::optional<T> (null when empty), std::vector
// and std::array of these, and nested records (as objects). Floats are written in float precision
// (formatRoundTrip(float)), so 0.1f gives 0.1.
//
// Reading is lenient the way the platform's mapper is: a missing member, a null, or a member of the
// wrong kind leaves the field as it was; an integer member that does not fit the field's type or a
// fraction for an integer field is also left out. Only text that is not JSON, or whose top level is
// not an object, fails.
//
// Hooks: OnBeforeSerialize() runs before the fields of an object are read for writing, and
// OnAfterDeserialize() after its fields have been filled (nested records and vector elements too).
class JsonMapper {
public:
    // Fails only for a record nested deeper than the JSON writer takes (Json::MaxDepth).
    template <Record T>
    static Outcome<std::string> toJson(T& record, bool pretty = false) {
        return Json::write(toValue(record), pretty);
    }
    template <Record T>
    static Outcome<std::string> toJson(const T& record, bool pretty = false) {
        T copy = record;
        return toJson(copy, pretty);
    }
    template <Record T>
    static Outcome<T> fromJson(std::string_view json) {
        T record{};
        if (auto ok = fromJsonOverwrite(json, record); !ok) return Outcome<T>::failure(ok.error());
        return record;
    }
    // Fills the fields present in the text into an existing record.
    template <Record T>
    static Outcome<bool> fromJsonOverwrite(std::string_view json, T& record) {
        auto parsed = Json::parse(json);
        if (!parsed) return Outcome<bool>::failure(parsed.error());
        if (!parsed->isMap()) return Outcome<bool>::failure("JSON text is not an object");
        fromValue(*parsed, record);
        return true;
    }

    // The loose value (a map) of a record, and the reverse.
    template <Record T>
    static Value toValue(T& record) {
        if constexpr (HasBeforeSerialize<T>) record.OnBeforeSerialize();
        ValueMap map;
        forEachField<T>([&](const auto& field) {
            if (field.mapped()) map.set(std::string(field.name), encode(field.of(record)));
        });
        return Value(std::move(map));
    }
    template <Record T>
    static void fromValue(const Value& value, T& record) {
        if (const ValueMap* map = value.ifMap()) {
            forEachField<T>([&](const auto& field) {
                if (!field.mapped()) return;
                if (const Value* member = map->find(field.name)) decode(*member, field.of(record));
            });
        }
        if constexpr (HasAfterDeserialize<T>) record.OnAfterDeserialize();
    }

    // One field value to and from a loose value (public for containers built on the mapper).
    template <class T>
    static Value encode(T& v);
    template <class T>
    static bool decode(const Value& in, T& out);
};

namespace detail {
template <class T, bool = std::is_enum_v<T>>
struct IntegerOf {
    using type = T;
};
template <class T>
struct IntegerOf<T, true> {
    using type = std::underlying_type_t<T>;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
}  // namespace detail

template <class T>
Value JsonMapper::encode(T& v) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return Value(v);
    } else if constexpr (std::is_same_v<U, Value>) {
        return v;
    } else if constexpr (std::is_enum_v<U>) {
        return Value(static_cast<std::int64_t>(static_cast<std::underlying_type_t<U>>(v)));
    } else if constexpr (std::is_integral_v<U>) {
        return Value(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_same_v<U, float>) {
        // Kept in float precision: the shortest float text read back as a double.
        return Value(parseDouble(formatRoundTrip(v)).value);
    } else if constexpr (std::is_floating_point_v<U>) {
        return Value(static_cast<double>(v));
    } else if constexpr (std::is_same_v<U, std::string>) {
        return Value(v);
    } else if constexpr (detail::IsOptional<U>::value) {
        return v ? encode(*v) : Value::null();
    } else if constexpr (detail::IsVector<U>::value || detail::IsStdArray<U>::value) {
        ValueList list;
        list.reserve(v.size());
        for (auto& item : v) list.push_back(encode(item));
        return Value(std::move(list));
    } else if constexpr (Record<U>) {
        return toValue(v);
    } else {
        static_assert(sizeof(U) == 0, "JsonMapper: unsupported field type");
    }
}

template <class T>
bool JsonMapper::decode(const Value& in, T& out) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, Value>) {
        out = in;
        return true;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (!in.isBool()) return false;
        out = in.asBool();
        return true;
    } else if constexpr (std::is_enum_v<U> || std::is_integral_v<U>) {
        using I = typename detail::IntegerOf<U>::type;
        std::int64_t n = 0;
        if (in.isInt()) {
            n = in.asInt();
        } else if (in.isDouble()) {
            auto t = truncateToInt64(in.asDouble());
            if (!t || static_cast<double>(*t) != in.asDouble()) return false;
            n = *t;
        } else {
            return false;
        }
        if constexpr (std::is_unsigned_v<I>) {
            if (n < 0 || static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                return false;
        } else {
            if (n < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                n > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                return false;
        }
        out = static_cast<U>(static_cast<I>(n));
        return true;
    } else if constexpr (std::is_floating_point_v<U>) {
        if (!in.isNumber()) return false;
        out = static_cast<U>(in.asNumber());
        return true;
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (!in.isText()) return false;
        out = in.asText();
        return true;
    } else if constexpr (detail::IsOptional<U>::value) {
        if (in.isNone()) {
            out.reset();
            return true;
        }
        typename U::value_type item{};
        if (!decode(in, item)) return false;
        out = std::move(item);
        return true;
    } else if constexpr (detail::IsVector<U>::value) {
        const ValueList* list = in.ifList();
        if (!list) return false;
        U result;
        result.reserve(list->size());
        for (const Value& element : *list) {
            typename U::value_type item{};
            decode(element, item);
            result.push_back(std::move(item));
        }
        out = std::move(result);
        return true;
    } else if constexpr (detail::IsStdArray<U>::value) {
        const ValueList* list = in.ifList();
        if (!list) return false;
        for (std::size_t i = 0; i < out.size() && i < list->size(); ++i) decode((*list)[i], out[i]);
        return true;
    } else if constexpr (Record<U>) {
        if (!in.isMap()) return false;
        fromValue(in, out);
        return true;
    } else {
        static_assert(sizeof(U) == 0, "JsonMapper: unsupported field type");
    }
}

}  // namespace engine
