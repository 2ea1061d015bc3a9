/*
 * Turns one parsed JSON value into an interval, trying the shapes in turn: integer, real number,
 * text, then object. The plain shapes replace the whole interval, while the object shape sets its
 * fields one by one.
 */
#include <stdexcept>

#include "engine/text/Number.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// Reading from the core JSON tree lives apart from the arithmetic, which needs no JSON.
bool TimeInterval::ReadJson(const JsonValue& json) {
    if (const std::int64_t* ticks = json.GetInt()) {
        *this = TimeInterval(*ticks);
        return true;
    }
    // The number's stored kind decides its unit: an integer 2 is two ticks, a real 2.0 is
    // 20,000,000.
    if (const double* seconds = json.GetDouble()) {
        *this = TimeInterval(*seconds);
        return true;
    }
    if (const std::string* text = json.GetString()) {
        *this = SmolParse(*text);
        return true;
    }
    const JsonObject* object = json.GetObject();
    if (!object) return false;
    const JsonValue* ticks = object->Find("Ticks");
    if (!ticks) return false;
    // Collected in a local first, so a refused or unparsable "Ticks" leaves the interval
    // untouched.
    std::int64_t count = 0;
    if (const std::int64_t* i = ticks->GetInt()) {
        count = *i;
    } else if (const std::string* t = ticks->GetString()) {
        const auto parsed = engine::parseInt64(*t);
        if (!parsed.ok()) throw std::invalid_argument("Input string was not in a correct format: \"" + *t + "\"");
        count = parsed.value;
    } else {
        return false;
    }
    Ticks = count;
    // Without a boolean here the flag keeps its present value.
    if (const JsonValue* frames = object->Find("m_AsFrames"))
        if (const bool* b = frames->GetBool()) m_AsFrames = *b;
    return true;
}

}  // namespace Larkspan::Mantle
