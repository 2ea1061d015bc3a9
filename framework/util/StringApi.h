#pragma once

#include "engine/core/Math.h"
#include "engine/text/Number.h"
#include "engine/text/Unicode.h"
#include "engine/value/EnumNames.h"
#include "engine/value/Value.h"
#include "framework/util/ParseApi.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Larkspan {

// Separated texts to typed lists and back. Every piece converts with ParseApi::ParseObject, so it
// is accepted or refused exactly as a single value would be; failures are raised, not logged.
class StringApi {
public:
    // Split options: keep empty pieces (the default) or drop them.
    static constexpr int KEEP_EMPTY = 0;
    static constexpr int REMOVE_EMPTY = 1;

    StringApi() = default;

    // White space is trimmed from both ends of the text (not from the pieces).
    template <class T>
    static std::vector<T> SplitToList(std::string_view text, char separator, int options = KEEP_EMPTY) {
        std::string_view trimmed = engine::trimWhiteSpace(text);
        std::vector<T> result;
        std::size_t start = 0;
        for (;;) {
            std::size_t cut = trimmed.find(separator, start);
            std::string_view piece = trimmed.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
            if (!(options == REMOVE_EMPTY && piece.empty()))
                result.push_back(ParseApi::ParseObject<T>(engine::Value(piece)));
            if (cut == std::string_view::npos) break;
            start = cut + 1;
        }
        return result;
    }
    template <class T>
    static std::vector<T> SplitToArray(std::string_view text, char separator, int options = KEEP_EMPTY) {
        return SplitToList<T>(text, separator, options);
    }
    // The first two pieces as x, y; fewer pieces is an index failure, more are ignored.
    static engine::Vector2 SplitToVector2(std::string_view text, char separator);
    // The first three pieces as x, y, z; fewer pieces is an index failure, more are ignored.
    static engine::Vector3 SplitToVector3(std::string_view text, char separator);

    template <class T>
    static std::string SerializeArray(const std::vector<T>& array, std::string_view separator,
                                      std::string_view addStartText = "", std::string_view addEndText = "") {
        return SerializeList(array, separator, addStartText, addEndText);
    }
    // Elements are neither quoted nor escaped.
    template <class T>
    static std::string SerializeList(const std::vector<T>& list, std::string_view separator,
                                     std::string_view addStartText = "", std::string_view addEndText = "") {
        std::string out(addStartText);
        bool first = true;
        for (const auto& item : list) {
            if (!first) out += separator;
            first = false;
            out += TextOf(item);
        }
        out += addEndText;
        return out;
    }
    // Each entry as "{key:value}", in the map's order.
    template <class Map>
    static std::string SerializeDictionary(const Map& dict, std::string_view separator,
                                           std::string_view addStartText = "", std::string_view addEndText = "") {
        std::string out(addStartText);
        bool first = true;
        for (const auto& [key, value] : dict) {
            if (!first) out += separator;
            first = false;
            out += "{" + TextOf(key) + ":" + TextOf(value) + "}";
        }
        out += addEndText;
        return out;
    }
    static std::string SerializeVector2(const engine::Vector2& vector, std::string_view separator,
                                        std::string_view addStartText = "", std::string_view addEndText = "");
    static std::string SerializeVector3(const engine::Vector3& vector, std::string_view separator,
                                        std::string_view addStartText = "", std::string_view addEndText = "");
    // Inserts the separator after every separateDelta characters, counting from the left.
    static std::string FormatWithSeparator(std::string_view originalString, int separateDelta, std::string_view separator);

    // The text form of one element: texts unchanged, "True"/"False", decimal integers, floats with
    // 7 and doubles with 15 significant digits, enumerations by member name; absent gives "".
    template <class T>
    static std::string TextOf(const T& value) {
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                      std::is_same_v<T, const char*>) {
            return std::string(value);
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            return value.value_or("");
        } else if constexpr (std::is_same_v<T, bool>) {
            return engine::formatBool(value);
        } else if constexpr (std::is_same_v<T, float>) {
            return engine::formatGeneral(value);
        } else if constexpr (std::is_same_v<T, double>) {
            return engine::formatGeneral(value);
        } else if constexpr (std::is_same_v<T, char>) {
            return std::string(1, value);
        } else if constexpr (std::is_integral_v<T>) {
            return std::to_string(value);
        } else if constexpr (engine::NamedEnum<T>) {
            return engine::enumText(value);
        } else if constexpr (std::is_enum_v<T>) {
            return std::to_string(static_cast<long long>(value));
        } else if constexpr (std::is_same_v<T, engine::Value>) {
            return value.isNone() ? std::string() : ParseApi::TextForm(value);
        } else {
            return value.ToString();
        }
    }
};

}  // namespace Larkspan
