#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time/DateTime.h"
#include "mantle/Types/Color32.h"

namespace Larkspan::Mantle {

// Small text parsers that never throw: invariant numbers, hexadecimal, bracketed indices,
// time-zone offsets and colours.
class Parsing {
public:
    // Opaque magenta, the colour a failed parse leaves.
    static constexpr Color32 DefaultColor32{255, 0, 255, 255};

    // The permissive style: blanks around, a leading or trailing sign, parentheses for a
    // negative, thousands separators, a decimal point, an exponent, the currency sign.
    static bool TryParseFloat(std::string_view str, float& value);
    static bool TryParseDouble(std::string_view str, double& value);
    static bool TryParseInt32(std::string_view str, int32_t& value);
    static bool TryParseInt64(std::string_view str, int64_t& value);
    // Hex digits of either case, blanks around, no sign or prefix; the top bit makes it negative.
    static bool TryParseHex(std::string_view str, int32_t& value);
    static bool TryParseHex(std::string_view str, int64_t& value);
    static bool TryParseHexNybble(char ascii, uint8_t& write);
    static bool TryParseHexByte(char asciiHi, char asciiLo, uint8_t& write);

    static bool TryParseNextIndex(std::string_view str, int& idx);
    static bool TryParseLastIndex(std::string_view str, int& idx);
    static bool TryParseLastIndex(std::string_view str, int& idx, int& end);

    static bool TryParseTimezoneOffset(std::string_view str, float& hours);
    static bool TryParseTimezoneOffset(std::string_view str, engine::TimeSpan& offset);
    static int PartialParsePositive(std::string_view str, int start, int len, int ceil, int& val);

    static bool TryParseColor32(std::string_view hex, Color32& color);
    static bool TryParseColor32(const char* hex, Color32& color);

    static bool FindLine(std::string_view rawtext, const std::function<bool(std::string_view)>& where,
                         std::optional<std::string>& line);

    // The ordinary integer parse (blanks around and a sign): the index parsers use it.
    static bool TryParseIntegerStyle(std::string_view str, int32_t& value);
};

}  // namespace Larkspan::Mantle
