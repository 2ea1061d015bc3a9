#pragma once

#include "engine/core/Math.h"
#include "engine/json/Json.h"
#include "engine/json/JsonMapper.h"
#include "engine/text/Number.h"
#include "engine/value/Record.h"
#include "engine/value/Value.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Larkspan {

// A failed conversion. ParseApi raises these and never logs or substitutes a default; callers
// that want a default catch them and log with their own tag.
class ParseException : public std::runtime_error {
public:
    enum class Kind { Cast, Format, Overflow, Absent, Argument, Index };
    ParseException(Kind kind, const std::string& message) : std::runtime_error(message), m_Kind(kind) {}
    Kind kind() const { return m_Kind; }

private:
    Kind m_Kind;
};

namespace parse_detail {
template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsStdMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsStdMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T>
struct IsOptionalText : std::false_type {};
template <>
struct IsOptionalText<std::optional<std::string>> : std::true_type {};
}  // namespace parse_detail

// Plain value types with fields of their own (vectors, colours) declare themselves structures by
// specialising this; records and containers are classes.
template <class T>
struct IsStructureType : std::false_type {};
template <>
struct IsStructureType<engine::Vector2> : std::true_type {};
template <>
struct IsStructureType<engine::Vector3> : std::true_type {};
template <>
struct IsStructureType<engine::Quaternion> : std::true_type {};

// Conversion of loose values (JSON, flight cells, split pieces, server replies) to named types.
//
// Targets, by precedence: text (std::string, or std::optional<std::string> to keep an absent
// value apart; a C++ std::string cannot be absent, so there an absent value gives ""); the seven
// types of the type table (engine::Value as the universal object, bool, uint8_t, int32_t, float,
// double, int64_t); enumerations (through int32_t); JSON-mapped types (records, vectors, maps)
// read from the value's text form; and text-read types (other integer widths, char).
class ParseApi {
public:
    enum class TypeEnum : std::int32_t { Object = 0, Bool = 1, Byte = 2, Int = 3, Float = 4, Double = 5, Long = 6 };

    ParseApi() = default;

    static const std::unordered_map<std::type_index, TypeEnum>& TypeSwitchMap();

    // The text form: a text is itself, a boolean "True"/"False", an integer its decimal digits, a
    // double its general text with 15 digits; lists and maps give a type description that no
    // conversion accepts. Absent (and null) raise an absent-value failure.
    static std::string TextForm(const engine::Value& value);

    template <class T>
    static T ParseObject(const engine::Value& obj);

    // The value under key through its text form, or the default when the map is absent, lacks the
    // key or holds an absent value there. Conversion failures are raised, not defaulted.
    template <class T>
    static T ParseDict(const engine::ValueMap* data, std::string_view key, T defaultValue) {
        if (!data) return defaultValue;
        const engine::Value* v = data->find(key);
        if (!v || v->isNone()) return defaultValue;
        return ParseObject<T>(engine::Value(TextForm(*v)));
    }
    template <class T>
    static T ParseDict(const engine::ValueMap& data, std::string_view key, T defaultValue) {
        return ParseDict<T>(&data, key, std::move(defaultValue));
    }
    // A map from text to texts (a flight row's cells).
    template <class T, class TextMap>
        requires std::same_as<typename TextMap::mapped_type, std::string>
    static T ParseDict(const TextMap* data, std::string_view key, T defaultValue) {
        if (!data) return defaultValue;
        auto it = data->find(std::string(key));
        if (it == data->end()) return defaultValue;
        return ParseObject<T>(engine::Value(it->second));
    }
    template <class T, class TextMap>
        requires std::same_as<typename TextMap::mapped_type, std::string>
    static T ParseDict(const TextMap& data, std::string_view key, T defaultValue) {
        return ParseDict<T>(&data, key, std::move(defaultValue));
    }

    // The map under key converted to a map T1 to T2; a new empty map when data is absent or lacks
    // the key (or holds an absent value there); anything but a map under the key is a cast failure.
    template <class T1, class T2>
    static std::map<T1, T2> ParseDict(const engine::ValueMap* data, std::string_view key) {
        if (!data) return {};
        const engine::Value* v = data->find(key);
        if (!v || v->isNone()) return {};
        const engine::ValueMap* inner = v->ifMap();
        if (!inner) throw ParseException(ParseException::Kind::Cast, "ParseDict: the value under '" + std::string(key) + "' is no map");
        return ConvertDict<T1, T2>(inner);
    }

    // The list under key, each element through its text form; a missing key gives an empty list.
    template <class T>
    static std::vector<T> ParseList(const engine::ValueMap* data, std::string_view key) {
        if (!data) throw ParseException(ParseException::Kind::Absent, "ParseList: data is absent");
        std::vector<T> result;
        const engine::Value* v = data->find(key);
        if (!v) return result;
        const engine::ValueList* list = v->ifList();
        if (!list) throw ParseException(ParseException::Kind::Cast, "ParseList: the value under '" + std::string(key) + "' is no list");
        result.reserve(list->size());
        for (const auto& element : *list) result.push_back(ParseObject<T>(engine::Value(TextForm(element))));
        return result;
    }
    template <class T>
    static std::vector<T> ParseList(const engine::ValueMap& data, std::string_view key) {
        return ParseList<T>(&data, key);
    }

    // Each element converted directly (not through its text form).
    template <class T>
    static std::vector<T> ConvertList(const engine::ValueList& data) {
        std::vector<T> result;
        result.reserve(data.size());
        for (const auto& element : data) result.push_back(ParseObject<T>(element));
        return result;
    }

    // Values first, then keys, each converted directly; a later source key that converts to an
    // existing key replaces its value. SrcMap is any map whose keys and values make loose values.
    template <class DestT1, class DestT2, class SrcMap>
    static std::map<DestT1, DestT2> ConvertDict(const SrcMap* dict) {
        std::map<DestT1, DestT2> result;
        if (!dict) return result;
        for (const auto& [key, value] : *dict) {
            DestT2 v = ParseObject<DestT2>(engine::Value(value));
            DestT1 k = ParseObject<DestT1>(engine::Value(key));
            result[std::move(k)] = std::move(v);
        }
        return result;
    }
    template <class DestT1, class DestT2, class SrcMap>
        requires(!std::is_pointer_v<SrcMap>)
    static std::map<DestT1, DestT2> ConvertDict(const SrcMap& dict) {
        return ConvertDict<DestT1, DestT2>(&dict);
    }

    static std::optional<std::string> ExtractString(std::string_view text, std::string_view firstKey,
                                                    std::string_view secondKey, bool containSecondKey,
                                                    bool isSecondKeySearchFromBack = false);

    template <class T>
    static constexpr bool IsList() {
        return parse_detail::IsStdVector<T>::value;
    }
    template <class T>
    static constexpr bool IsDictionary() {
        return parse_detail::IsStdMap<T>::value;
    }
    template <class T>
    static constexpr bool IsStructure() {
        return IsStructureType<T>::value;
    }
    // A record, container or other class type that is neither text nor a structure.
    template <class T>
    static constexpr bool IsClass() {
        return std::is_class_v<T> && !std::is_same_v<T, std::string> && !IsStructure<T>() &&
               !std::is_same_v<T, engine::Value>;
    }

    // The rules behind ParseObject, one per target of the type table.
    static bool ToBool(const engine::Value& obj);
    static std::int64_t ToInteger(const engine::Value& obj, std::int64_t min, std::int64_t max, const char* target);
    static double ToDouble(const engine::Value& obj);
    static float ToFloat(const engine::Value& obj);
    static engine::Value ToObject(const engine::Value& obj);
    [[noreturn]] static void Fail(ParseException::Kind kind, const std::string& message);

private:
    template <class T>
    static T ReadMapped(const engine::Value& obj);
};

template <class T>
T ParseApi::ParseObject(const engine::Value& obj) {
    using K = ParseException::Kind;
    if constexpr (std::is_same_v<T, std::string>) {
        if (obj.isNone()) return std::string();
        if (!obj.isText()) Fail(K::Cast, std::string("cannot cast ") + engine::kindName(obj.kind()) + " to text");
        return obj.asText();
    } else if constexpr (parse_detail::IsOptionalText<T>::value) {
        if (obj.isNone()) return std::nullopt;
        if (!obj.isText()) Fail(K::Cast, std::string("cannot cast ") + engine::kindName(obj.kind()) + " to text");
        return obj.asText();
    } else if constexpr (std::is_same_v<T, engine::Value>) {
        return ToObject(obj);
    } else if constexpr (std::is_same_v<T, bool>) {
        return ToBool(obj);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return static_cast<std::uint8_t>(ToInteger(obj, 0, 255, "Byte"));
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return static_cast<std::int32_t>(ToInteger(obj, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max(), "Int32"));
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return ToInteger(obj, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                         "Int64");
    } else if constexpr (std::is_same_v<T, float>) {
        return ToFloat(obj);
    } else if constexpr (std::is_same_v<T, double>) {
        return ToDouble(obj);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (sizeof(std::underlying_type_t<T>) != sizeof(std::int32_t)) {
            Fail(K::Cast, "enumerations convert through 32-bit values only");
        } else {
            return static_cast<T>(ParseObject<std::int32_t>(obj));
        }
    } else if constexpr (engine::Record<T> || parse_detail::IsStdVector<T>::value || parse_detail::IsStdMap<T>::value) {
        return ReadMapped<T>(obj);
    } else if constexpr (std::is_same_v<T, char>) {
        std::string text = TextForm(obj);
        if (text.size() != 1) Fail(K::Format, "a character needs a text of exactly one character");
        return text[0];
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) == 8) {
        auto parsed = engine::parseUInt64(TextForm(obj));
        if (parsed.status == engine::ParseStatus::Overflow) Fail(K::Overflow, "value out of range for UInt64");
        if (!parsed.ok()) Fail(K::Format, "input string was not in a correct format");
        return static_cast<T>(parsed.value);
    } else if constexpr (std::is_integral_v<T>) {
        // Other widths read the text form with the integer reader.
        auto parsed = engine::parseInt64(TextForm(obj));
        if (parsed.status == engine::ParseStatus::Overflow) Fail(K::Overflow, "value out of range");
        if (!parsed.ok()) Fail(K::Format, "input string was not in a correct format");
        if (parsed.value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (parsed.value > 0 && static_cast<std::uint64_t>(parsed.value) >
                                     static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            Fail(K::Overflow, "value out of range");
        return static_cast<T>(parsed.value);
    } else {
        static_assert(sizeof(T) == 0, "ParseApi: no conversion to this type");
    }
}

template <class T>
T ParseApi::ReadMapped(const engine::Value& obj) {
    using K = ParseException::Kind;
    std::string text = TextForm(obj);
    if constexpr (engine::Record<T>) {
        auto read = engine::JsonMapper::fromJson<T>(text);
        if (!read) Fail(K::Format, "JSON mapper could not read the text: " + read.error());
        return std::move(read).value();
    } else if constexpr (parse_detail::IsStdMap<T>::value) {
        auto parsed = engine::Json::parse(text);
        if (!parsed) Fail(K::Format, "JSON mapper could not read the text: " + parsed.error());
        const engine::ValueMap* map = parsed->ifMap();
        if (!map) Fail(K::Format, "JSON text is not an object");
        auto converted = ConvertDict<typename T::key_type, typename T::mapped_type>(map);
        return T(converted.begin(), converted.end());
    } else {
        auto parsed = engine::Json::parse(text);
        if (!parsed) Fail(K::Format, "JSON mapper could not read the text: " + parsed.error());
        T result{};
        if (!engine::JsonMapper::decode(*parsed, result)) Fail(K::Format, "JSON text does not fit the target type");
        return result;
    }
}

}  // namespace Larkspan
