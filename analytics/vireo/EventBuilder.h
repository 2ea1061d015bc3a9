#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "analytics/vireo/VireoMap.h"

namespace Larkspan::Vireo {

// One analytics event being described: its name, its own attributes (sent under "custom") and
// dimensions (stored in the client's dimension map when logged). Copies share the two maps.
// Attribute values may be functions, evaluated when the log is made.
struct EventBuilder {
    std::string EventName;
    Dict Attributes;
    Dict Dimensions;
    bool IsTemplate = false;

    EventBuilder() = default;
    // Takes the caller's dictionary itself. An empty name is reported and still builds.
    explicit EventBuilder(std::string eventName, Dict attributes = nullptr);

    EventBuilder Attribute(const std::string& attributeName, JsonValue value);
    EventBuilder Attribute(const std::string& attributeName, Getter getter);
    // Any function of a value; an empty optional gives none, so the attribute is left out.
    template <class F>
        requires(std::is_invocable_v<F> && !std::is_same_v<std::decay_t<F>, Getter> &&
                 !std::is_convertible_v<F, JsonValue>)
    EventBuilder Attribute(const std::string& attributeName, F getter) {
        return Attribute(attributeName, Getter([g = std::move(getter)]() -> JsonValue { return Box(g()); }));
    }
    EventBuilder Dimension(const std::string& dimensionName, JsonValue value);

    // The attribute's value; none when there are no attributes.
    JsonValue operator[](const std::string& attributeName) const;

    void SetAsTemplate();
    void LogNow();
    EventBuilder MakeClone(const std::string& newName) const;

private:
    template <class T>
    static JsonValue Box(T value) {
        if constexpr (std::is_same_v<T, JsonValue>) return value;
        else if constexpr (requires { value.has_value(); *value; })
            return value.has_value() ? JsonValue(*value) : JsonValue();
        else return JsonValue(value);
    }
};

}  // namespace Larkspan::Vireo
