#pragma once

#include <string>
#include <string_view>

#include "engine/value/Outcome.h"
#include "engine/value/Value.h"

namespace engine {

// The platform's JSON reader and writer for loose values.
//
// Numbers: integers are written in decimal; doubles in their shortest round-trip text
// (formatRoundTrip: "0.1", "1234", "1E+20", "1E-05", "-0"), NaN and the infinities as the bare
// words NaN, Infinity, -Infinity. Reading, a number with "." becomes a double and one without a
// 64-bit integer (an integer beyond the 64-bit range reads as 0); a number with an exponent and no
// "." (as 1E+20, which the writer itself produces) reads as a double, and the words NaN, Infinity
// and -Infinity read back as doubles, and "-0" as the negative zero double, so every written
// double survives a round trip.
//
// Reading is otherwise standard JSON: one value, white space around it, nothing after it. Raw
// control characters inside strings are accepted; a bad escape, a lone or truncated token, or
// nesting deeper than MaxDepth is a failure (a value, never a crash). \u escapes are UTF-16 code
// units: a surrogate pair joins into one character.
//
// Writing keeps a map's insertion order. Strings escape ", \ and control characters (\b \t \n \f
// \r, others \u00XX); non-ASCII text is written as UTF-8. An absent value is written as null. A
// value nested deeper than MaxDepth, which no reader would take back, fails the write as a whole.
class Json {
public:
    static constexpr int MaxDepth = 512;

    static Outcome<Value> parse(std::string_view text);
    // Compact: no white space at all. Pretty: two blanks per level, "key": value, one member or
    // element per line; empty containers stay "{}" and "[]".
    static Outcome<std::string> write(const Value& value, bool pretty = false);
    // Appends to `out`; false (and `out` as it was) when the value nests too deeply.
    static bool writeTo(std::string& out, const Value& value, bool pretty = false);
    // The JSON string literal of a text (with quotes).
    static std::string quote(std::string_view text);
};

}  // namespace engine
