#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/DateTime.h"
#include "mantle/Static/Integers.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Types/Encoding.h"

namespace Larkspan::Mantle {

// The text helpers of the core library. Texts are UTF-8; where absent differs from empty the
// argument is an optional text, and every length, position and character counts UTF-16 code
// units, as on the game's platform.
struct Strings {
    // Character sets in ascending code order.
    static constexpr std::u16string_view WHITESPACES = u"\t\n\r ";
    static constexpr std::u16string_view LOWERCASE = u"abcdefghijklmnopqrstuvwxyz";
    static constexpr std::u16string_view UPPERCASE = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::u16string_view DIGITS = u"0123456789";
    static constexpr std::u16string_view ALPHA = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr std::u16string_view ALPHANUM =
        u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr std::u16string_view HEXADECIMAL = u"0123456789ABCDEFabcdef";

    using Text = std::optional<std::string>;

    static bool IsEmpty(const Text& text) { return !text || text->empty(); }
    static std::string Coerce(const Text& text) { return text ? *text : std::string(); }
    static Text NullCoerce(const Text& text) { return IsEmpty(text) ? Text() : text; }

    // Texts written for machines: the invariant culture, round-trip floats, "True"/"False".
    template <class T>
        requires detail::Convertible<T>
    static std::string ToInvariant(const T& value) {
        return detail::InvariantText(value);
    }
    template <class T>
        requires detail::Convertible<T>
    static std::string ToInvariantLower(const T& value) {
        if constexpr (std::is_same_v<T, bool>) return value ? "true" : "false";
        else return engine::toLowerInvariant(ToInvariant(value));
    }
    template <class T>
        requires detail::Convertible<T>
    static std::string ToInvariantUpper(const T& value) {
        return engine::toUpperInvariant(ToInvariant(value));
    }

    // The file system's default encoding (UTF-8 at start; setting none restores UTF-8).
    static const Encoding* DefaultEncoding();
    static void DefaultEncoding(const Encoding* encoding);

    // The text's bytes in the encoding (the default one when none is named); an absent or
    // empty text gives no bytes. A missing encoding with something to convert throws
    // std::invalid_argument.
    static std::vector<uint8_t> ToBytes(const Text& text);
    static std::vector<uint8_t> ToBytes(const Text& text, const Encoding* encoding);
    static std::string FromBytes(const std::vector<uint8_t>* bytes);
    static std::string FromBytes(const std::vector<uint8_t>& bytes) { return FromBytes(&bytes); }
    static std::string FromBytes(const std::vector<uint8_t>* bytes, const Encoding* encoding);
    static std::string ToBase64(const Text& text);
    static std::string ToBase64(const Text& text, const Encoding* encoding);
    // Malformed Base64 throws std::invalid_argument (the platform's format failure).
    static std::string FromBase64(const Text& text);
    static std::string FromBase64(const Text& text, const Encoding* encoding);

    // The JSON text of the value, written with the pretty-print switch for the span of the
    // call (put back also when writing fails); a missing value writes "null".
    template <class T>
    static std::string& AppendJson(std::string& builder, const T* value, bool pretty = true) {
        JsonAuthority::Scope scope(pretty);
        if (value == nullptr) builder += JsonAuthority::Write(JsonValue());
        else builder += JsonAuthority::Write(*value);
        return builder;
    }

    // What a readable method signature is made from: the language has no reflection of
    // methods, so callers describe them.
    struct ParameterDescription {
        std::string name;
        bool isByRef = false, isOut = false, isIn = false, isArray = false, hasDefault = false;
    };
    struct MethodDescription {
        std::string name;
        const Type* declaringType = nullptr;
        std::vector<ParameterDescription> parameters;
    };
    // "Player.Jump(height, [times])"; an anonymous function's body reads
    // "Outer.Method.<Anonymous>(...)".
    static std::string& AppendSignature(std::string& builder, const MethodDescription& method);
    static void AppendParameterName(std::string& builder, const ParameterDescription& parameter, bool comma);

    // 128 random bits, version 4, as 32 lower-case hex digits.
    static std::string MakeGUID();
    // "+0530", "-0800", "+0000": whole days are not shown.
    static std::string MakeISOTimezone(engine::TimeSpan offset);
    // The engine's system-language value to a two-letter code; "" outside the table.
    static std::string MakeISO6391(int32_t language);
    static std::string FormatBytesKibi(int64_t bytes, std::string_view format = "0.# ");
    static std::string FormatBytesSI(int64_t bytes, std::string_view format = "0.# ");

    // Compares as if every character of `ignore` (ascending) were removed from both.
    static int32_t Compare(const Text& a, const Text& b, std::u16string_view ignore);
    static int32_t CompareIgnoreWhitespace(const Text& a, const Text& b) { return Compare(a, b, WHITESPACES); }
    static bool AreEqualIgnoreWhitespace(const Text& a, const Text& b) { return Compare(a, b, WHITESPACES) == 0; }
    static bool ContainsOnly(std::string_view text, std::u16string_view presorted);
    static Text ExpandCamelCase(const Text& text);
    static int32_t CountAny(std::string_view text, std::u16string_view set);
    static int32_t CountDigits(std::string_view text);
    static int32_t CountContiguousDigits(std::string_view text);
    static Text RemoveHypertextTags(const Text& text);
};

}  // namespace Larkspan::Mantle
