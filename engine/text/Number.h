#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// Number text in the invariant culture, written the way the game's code writes it:
// "." as the decimal point, no group separators, exponents as "E", a sign and at least two
// digits ("1E+20", "1E-05"), "-0" for a negative zero, "NaN", "Infinity", "-Infinity".

// Shortest text that reads back to the same double ("R" and the default text of a double).
// Integral values carry no ".0"; scientific form when the decimal exponent is below -4 or at
// least max(15, digit count): 0.0001, 1E-05, 100000000000000, 1E+15, 1E+20, 1.2345678901234567E+20.
std::string formatRoundTrip(double value);
// The same appended to `out` without temporary strings (for writers of large texts).
void appendRoundTrip(std::string& out, double value);
// The same written to `buffer` (room for RoundTripMaxLength characters); returns the length.
constexpr std::size_t RoundTripMaxLength = 32;
std::size_t formatRoundTripTo(char* buffer, double value);
// The same in float precision (shortest digits that read back to the same float), with 7 in place
// of 15: 0.1f gives "0.1", 1E+07f gives "1E+07".
std::string formatRoundTrip(float value);
// Reversible form kept by older writers: 15 significant digits when they read back to the same
// value, else 17; scientific when the decimal exponent is below -4 or at least that digit count.
// The float 0.1 widened gives "0.10000000149011612"; either zero gives "0".
std::string formatReversible(double value);
// Where a value needs at most 15 digits, the reversible form takes its 15-digit rounding
// (Rounded, as formatReversible) or its shortest digits that read back (Shortest, as the core
// library's JSON dialect writes them). The two differ for subnormal values only.
enum class ReversibleDigits { Rounded, Shortest };
void appendReversible(std::string& out, double value, ReversibleDigits pick = ReversibleDigits::Rounded);
// Written to `buffer` (room for RoundTripMaxLength characters); returns the length.
std::size_t formatReversibleTo(char* buffer, double value, ReversibleDigits pick = ReversibleDigits::Rounded);
// General form with at most `precision` significant digits (rounded half away from zero), trailing
// zeros dropped, scientific when the decimal exponent is below -4 or at least `precision`.
// precision 15 is the default text of a double in older runtimes, 7 that of a float.
std::string formatGeneral(double value, int precision);
// A float's general text: formatGeneral(value, 7).
std::string formatGeneral(float value);
// The default text of a double in the general form: formatGeneral(value, 15).
std::string formatGeneral(double value);
// "True" / "False".
std::string formatBool(bool value);

// Formats with a .NET-style format string:
//   standard: "R", "G", "Gn", "Fn", "Nn" (group separators ","), "En" ("1.23E+004" style), "Pn";
//             "" is "G"; for integers also "Dn" (at least n digits) and "Xn"/"xn" (hex, two's
//             complement of the value's width for negatives);
//   custom:   patterns of "0" (digit), "#" (optional digit), "." and "," (group) with literal text,
//             e.g. "0.00", "00.00", "0.#", "#,##0".
// Fixed ("F", "N", "P", "E") and custom forms first take the value's general digits (15, or 7 for a
// float), then round halves away from zero, as the platform does: 2.675 with "F2" gives "2.68".
// "G" with a precision and "R" use the exact value. An unsupported format gives the general text.
std::string formatNumber(double value, std::string_view format);
std::string formatNumber(float value, std::string_view format);
std::string formatNumber(std::int64_t value, std::string_view format);
std::string formatNumber(std::int32_t value, std::string_view format);
std::string formatNumber(std::uint64_t value, std::string_view format);

// One argument of a composite format. Doubles and floats use their general text (15 / 7 digits)
// unless the placeholder gives a format; bools "True"/"False"; an absent text writes nothing.
struct FormatArg {
    std::variant<std::monostate, std::string_view, std::int64_t, std::uint64_t, double, float, bool,
                 std::int32_t>
        value;
    FormatArg() = default;
    FormatArg(std::string_view v) : value(v) {}
    FormatArg(const std::string& v) : value(std::string_view(v)) {}
    FormatArg(const char* v) : value(std::string_view(v)) {}
    FormatArg(bool v) : value(v) {}
    FormatArg(int v) : value(std::int32_t(v)) {}
    FormatArg(long v) : value(std::int64_t(v)) {}
    FormatArg(long long v) : value(std::int64_t(v)) {}
    FormatArg(unsigned v) : value(std::int64_t(v)) {}
    FormatArg(unsigned long v) : value(std::uint64_t(v)) {}
    FormatArg(unsigned long long v) : value(std::uint64_t(v)) {}
    FormatArg(double v) : value(v) {}
    FormatArg(float v) : value(v) {}
    FormatArg(const std::optional<std::string>& v)
        : value(v ? FormatArg(std::string_view(*v)).value : decltype(value){}) {}
};

// Composite formatting: "{0}", "{1:X8}", "{0,5}" / "{0,-5}" (padding), "{{" and "}}" for braces.
// A malformed pattern or an index beyond the arguments gives nullopt (the platform raises).
std::optional<std::string> formatComposite(std::string_view pattern, std::initializer_list<FormatArg> args);

// ---- Parsing (invariant culture) ----------------------------------------------------------

enum class ParseStatus { Ok, Format, Overflow };

template <class T>
struct Parsed {
    T value{};
    ParseStatus status = ParseStatus::Format;
    bool ok() const { return status == ParseStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

// Integer text: optional white space (space, \t, \n, \v, \f, \r), an optional "+" or "-", one or
// more decimal digits, optional white space; nothing else. Out of range: Overflow.
Parsed<std::int64_t> parseInt64(std::string_view text);
Parsed<std::int32_t> parseInt32(std::string_view text);
Parsed<std::uint8_t> parseUInt8(std::string_view text);
Parsed<std::uint64_t> parseUInt64(std::string_view text);
// Hexadecimal digits (either case) with optional surrounding white space, no prefix, no sign; up to
// 16 digits, read as the two's complement of a 64-bit value.
Parsed<std::int64_t> parseHex64(std::string_view text);
// Floating text: optional white space, an optional sign, integer digits where "," may follow the
// first digit (group separator, ignored), an optional "." with fraction digits (at least one
// digit in all), an optional exponent ("e"/"E", optional sign, digits), optional white space;
// or "NaN", "Infinity", "-Infinity" (exact case, white space allowed). Too large: Overflow.
Parsed<double> parseDouble(std::string_view text);
Parsed<float> parseFloat(std::string_view text);

// ---- Rounding and checked conversions -----------------------------------------------------

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);
// Rounds half away from zero (2.5 -> 3, -2.5 -> -3).
double roundHalfAway(double value);
// Banker's rounding then a range check; nullopt for NaN, infinities and values out of range.
std::optional<std::int32_t> roundToInt32(double value);
std::optional<std::int64_t> roundToInt64(double value);
std::optional<std::uint8_t> roundToUInt8(double value);
// Truncation toward zero with a range check; nullopt when out of range or NaN.
std::optional<std::int32_t> truncateToInt32(double value);
std::optional<std::int64_t> truncateToInt64(double value);
// Truncation toward zero as the game's platform casts unchecked: NaN and values out of range give
// the type's minimum (the x86 "integer indefinite" value), never undefined behaviour.
std::int32_t castToInt32(double value);
std::int64_t castToInt64(double value);
// Rounding used by the game's integer rounding helper: halves to even, result cast as above.
std::int32_t roundToIntUnchecked(double value);
// Nearest float to a double (infinities when beyond float range).
float narrowToFloat(double value);

// 32-bit and 64-bit arithmetic that wraps around as the platform's unchecked arithmetic does.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b);
std::int32_t wrapSub(std::int32_t a, std::int32_t b);
std::int32_t wrapMul(std::int32_t a, std::int32_t b);
std::int32_t wrapNeg(std::int32_t a);
std::int64_t wrapAdd(std::int64_t a, std::int64_t b);
std::int64_t wrapSub(std::int64_t a, std::int64_t b);
std::int64_t wrapMul(std::int64_t a, std::int64_t b);
// Checked forms: nullopt on overflow.
std::optional<std::int32_t> checkedAdd(std::int32_t a, std::int32_t b);
std::optional<std::int32_t> checkedMul(std::int32_t a, std::int32_t b);
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checkedMul(std::int64_t a, std::int64_t b);
// Narrowing of a 64-bit integer to 32 bits: checked, and wrapping (low 32 bits).
std::optional<std::int32_t> toInt32Checked(std::int64_t value);
std::int32_t toInt32Wrapped(std::int64_t value);

}  // namespace engine
