/*
 * Turns two- and three-component vectors into separated text and back, and breaks a string into
 * groups. Reading goes through the SplitToList template, whose parse failures pass on to the
 * caller. Writing puts the components between a start and an end text, which the reading side does
 * not strip.
 */
#include "framework/util/StringApi.h"

namespace Larkspan {

engine::Vector2 StringApi::SplitToVector2(std::string_view text, char separator) {
    // Surplus pieces are dropped only after conversion: in "1,2,x" the x still goes through
    // ParseObject and can fail the call.
    auto pieces = SplitToList<float>(text, separator);
    if (pieces.size() < 2)
        throw ParseException(ParseException::Kind::Index, "SplitToVector2: index was outside the bounds of the array");
    return engine::Vector2{pieces[0], pieces[1]};
}

std::string StringApi::SerializeVector2(const engine::Vector2& vector, std::string_view separator,
                                        std::string_view addStartText, std::string_view addEndText) {
    std::string out(addStartText);
    out += engine::formatGeneral(vector.x);
    out += separator;
    out += engine::formatGeneral(vector.y);
    out += addEndText;
    return out;
}

engine::Vector3 StringApi::SplitToVector3(std::string_view text, char separator) {
    auto pieces = SplitToList<float>(text, separator);
    if (pieces.size() < 3)
        throw ParseException(ParseException::Kind::Index, "SplitToVector3: index was outside the bounds of the array");
    return engine::Vector3{pieces[0], pieces[1], pieces[2]};
}

std::string StringApi::SerializeVector3(const engine::Vector3& vector, std::string_view separator,
                                        std::string_view addStartText, std::string_view addEndText) {
    std::string out(addStartText);
    out += engine::formatGeneral(vector.x);
    out += separator;
    out += engine::formatGeneral(vector.y);
    out += separator;
    out += engine::formatGeneral(vector.z);
    out += addEndText;
    return out;
}

std::string StringApi::FormatWithSeparator(std::string_view originalString, int separateDelta,
                                           std::string_view separator) {
    std::string text(originalString);
    if (separateDelta < 1) return text;
    std::size_t step = static_cast<std::size_t>(separateDelta);
    // The index steps over the next group and the separator just added: "1234567" with 3 and ","
    // gets insertions at 3 and 7, giving "123,456,7". The strict bound keeps a separator off the
    // end.
    for (std::size_t i = step; i < text.size(); i += step + separator.size()) text.insert(i, separator);
    return text;
}

}  // namespace Larkspan
