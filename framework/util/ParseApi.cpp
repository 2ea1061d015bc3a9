/*
 * Converts loosely typed engine values to C++ types, and cuts substrings out of text by two keys.
 * Each conversion branches on the value's kind and reports bad input through Fail as an exception
 * whose kind tells absent, cast, format, overflow and argument errors apart. Absent and null
 * values become 0 in the numeric conversions but are an error in ToBool and TextForm.
 */
#include "framework/util/ParseApi.h"

#include "engine/text/Unicode.h"

#include <cmath>

namespace Larkspan {

namespace {

using Kind = ParseException::Kind;

std::string castMessage(const engine::Value& v, const char* target) {
    return std::string("cannot cast ") + engine::kindName(v.kind()) + " to " + target;
}

// White space and NUL characters at both ends go before "True"/"False" is compared.
std::string_view trimForBool(std::string_view text) {
    // Repeats until a pass removes nothing, since white space and NULs may alternate: a NUL, a
    // space and "True" may need one pass to uncover the space and another to drop it. The result
    // is a view into the caller's text.
    for (;;) {
        std::string_view before = text;
        text = engine::trimWhiteSpace(text);
        while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        if (text == before) return text;
    }
}

}  // namespace

// Callers rely on this not returning: several functions end in a call to it with no return value
// after it.
void ParseApi::Fail(ParseException::Kind kind, const std::string& message) { throw ParseException(kind, message); }

// Keys are exact types, so the 32-bit and 64-bit integers have separate entries.
const std::unordered_map<std::type_index, ParseApi::TypeEnum>& ParseApi::TypeSwitchMap() {
    // Built once on first use and never changed: no test reset needed.
    static const std::unordered_map<std::type_index, TypeEnum> typeSwitchMap = {
        {typeid(engine::Value), TypeEnum::Object}, {typeid(bool), TypeEnum::Bool},
        {typeid(std::uint8_t), TypeEnum::Byte},    {typeid(std::int32_t), TypeEnum::Int},
        {typeid(float), TypeEnum::Float},          {typeid(double), TypeEnum::Double},
        {typeid(std::int64_t), TypeEnum::Long},
    };
    return typeSwitchMap;
}

std::string ParseApi::TextForm(const engine::Value& value) {
    switch (value.kind()) {
        case engine::ValueKind::Absent:
        // The throw is what keeps control from running on into the Bool case.
        case engine::ValueKind::Null: Fail(Kind::Absent, "value cannot be null");
        case engine::ValueKind::Bool: return engine::formatBool(value.asBool());
        case engine::ValueKind::Int: return std::to_string(value.asInt());
        case engine::ValueKind::Double: return engine::formatGeneral(value.asDouble());
        case engine::ValueKind::Text: return value.asText();
        case engine::ValueKind::List: return "engine.ValueList";
        case engine::ValueKind::Map: return "engine.ValueMap";
    }
    return std::string();
}

engine::Value ParseApi::ToObject(const engine::Value& obj) {
    if (obj.isNone()) return engine::Value();
    // Containers are refused; scalars pass through unchanged, with no conversion.
    if (obj.isList() || obj.isMap()) Fail(Kind::Cast, castMessage(obj, "Object"));
    return obj;
}

bool ParseApi::ToBool(const engine::Value& obj) {
    if (obj.isNone()) Fail(Kind::Absent, "value cannot be null");
    if (obj.isInt()) {
        // Narrowed to 32 bits first, as the integer rule reads it.
        auto narrow = engine::toInt32Checked(obj.asInt());
        if (!narrow) Fail(Kind::Overflow, "value was either too large or too small for an Int32");
        return *narrow != 0;
    }
    std::string text = TextForm(obj);
    // Compared before the kinds are told apart, because the text "0" or "1" would fail the
    // True/False test below. The match is exact: " 1" is not accepted here and ends as a Format
    // error.
    if (text == "0") return false;
    if (text == "1") return true;
    if (obj.isBool()) return obj.asBool();
    // Anything but zero is true, so 0.5 gives true.
    if (obj.isDouble()) return obj.asDouble() != 0;
    if (obj.isText()) {
        std::string_view trimmed = trimForBool(obj.asText());
        if (engine::equalsIgnoreCase(trimmed, "True")) return true;
        if (engine::equalsIgnoreCase(trimmed, "False")) return false;
        Fail(Kind::Format, "string '" + obj.asText() + "' was not recognized as a valid Boolean");
    }
    // Lists and maps end here, as their TextForm is a type name that matches neither digit.
    Fail(Kind::Cast, castMessage(obj, "Boolean"));
}

// The shared integer rule: min and max bound the result, while target only names the type in error
// messages.
std::int64_t ParseApi::ToInteger(const engine::Value& obj, std::int64_t min, std::int64_t max, const char* target) {
    auto inRange = [&](std::int64_t v) {
        if (v < min || v > max) Fail(Kind::Overflow, std::string("value was either too large or too small for ") + target);
        return v;
    };
    switch (obj.kind()) {
        case engine::ValueKind::Absent:
        // Returned without the range check, as are the 0 and 1 of a Bool.
        case engine::ValueKind::Null: return 0;
        case engine::ValueKind::Bool: return obj.asBool() ? 1 : 0;
        case engine::ValueKind::Int: return inRange(obj.asInt());
        case engine::ValueKind::Double: {
            // Rounded first and checked against the range after: with a max of 255, 255.4 becomes
            // 255 and passes, while 256.0 overflows.
            auto rounded = engine::roundToInt64(obj.asDouble());
            if (!rounded) Fail(Kind::Overflow, std::string("value was either too large or too small for ") + target);
            return inRange(*rounded);
        }
        case engine::ValueKind::Text: {
            auto parsed = engine::parseInt64(obj.asText());
            // Overflow is tested before the general failure, so a number too large for 64 bits is
            // not reported as badly formatted.
            if (parsed.status == engine::ParseStatus::Overflow)
                Fail(Kind::Overflow, std::string("value was either too large or too small for ") + target);
            if (!parsed.ok()) Fail(Kind::Format, "input string '" + obj.asText() + "' was not in a correct format");
            return inRange(parsed.value);
        }
        case engine::ValueKind::List:
        case engine::ValueKind::Map: break;
    }
    Fail(Kind::Cast, castMessage(obj, target));
}

double ParseApi::ToDouble(const engine::Value& obj) {
    switch (obj.kind()) {
        case engine::ValueKind::Absent:
        case engine::ValueKind::Null: return 0;
        case engine::ValueKind::Bool: return obj.asBool() ? 1 : 0;
        // Integers beyond 2^53 may lose their last digits: 9007199254740993 becomes
        // 9007199254740992.
        case engine::ValueKind::Int: return static_cast<double>(obj.asInt());
        case engine::ValueKind::Double: return obj.asDouble();
        case engine::ValueKind::Text: {
            auto parsed = engine::parseDouble(obj.asText());
            if (parsed.status == engine::ParseStatus::Overflow)
                Fail(Kind::Overflow, "value was either too large or too small for a Double");
            if (!parsed.ok()) Fail(Kind::Format, "input string '" + obj.asText() + "' was not in a correct format");
            return parsed.value;
        }
        case engine::ValueKind::List:
        case engine::ValueKind::Map: break;
    }
    Fail(Kind::Cast, castMessage(obj, "Double"));
}

float ParseApi::ToFloat(const engine::Value& obj) {
    // Text and integers convert straight to float, since a detour through double could round
    // twice.
    if (obj.isText()) {
        auto parsed = engine::parseFloat(obj.asText());
        if (parsed.status == engine::ParseStatus::Overflow)
            Fail(Kind::Overflow, "value was either too large or too small for a Single");
        if (!parsed.ok()) Fail(Kind::Format, "input string '" + obj.asText() + "' was not in a correct format");
        return parsed.value;
    }
    if (obj.isInt()) return static_cast<float>(obj.asInt());
    return engine::narrowToFloat(ToDouble(obj));
}

// Returns the text between two keys, or nullopt when either is not found. For "a=1;b=2;" with keys
// "a=" and ";", the forward search gives "1" and the search from the back "1;b=2";
// containSecondKey adds the closing ";" to either.
std::optional<std::string> ParseApi::ExtractString(std::string_view text, std::string_view firstKey,
                                                   std::string_view secondKey, bool containSecondKey,
                                                   bool isSecondKeySearchFromBack) {
    std::size_t first = text.find(firstKey);
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t start = first + firstKey.size();
    // The backward search covers the whole text, so it can hit a key that lies before start.
    std::size_t second = isSecondKeySearchFromBack ? text.rfind(secondKey) : text.find(secondKey, start);
    if (second == std::string_view::npos) return std::nullopt;
    std::size_t end = containSecondKey ? second + secondKey.size() : second;
    // In ";a=1" the backward search finds ";" at 0 while start is 3. Without this check the
    // unsigned length would wrap around and the rest of the text would be returned. Equal
    // positions are valid and give an empty string.
    if (end < start) Fail(Kind::Argument, "ExtractString: the second key ends before the first key's end (length < 0)");
    return std::string(text.substr(start, end - start));
}

}  // namespace Larkspan
