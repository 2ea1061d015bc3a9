#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// Names of an enumeration's members, declared next to the enumeration (found by argument-dependent
// lookup, so it works for enumerations nested in classes and namespaces):
//
//   enum class MissionState { NotCompleted = 0, Completed = 1, Claimed = 2 };
//   LS_ENUM_NAMES(MissionState, {MissionState::NotCompleted, "NotCompleted"},
//                 {MissionState::Completed, "Completed"}, {MissionState::Claimed, "Claimed"})
//
// The names are the game's own texts, written out so that misspellings survive.
template <class E>
struct EnumEntry {
    E value;
    std::string_view name;
};

#define LS_ENUM_NAMES(Enum, ...)                                                   \
    [[maybe_unused]] inline std::span<const ::engine::EnumEntry<Enum>> lsEnumEntries(Enum) { \
        static const ::engine::EnumEntry<Enum> entries[] = {__VA_ARGS__};          \
        return entries;                                                            \
    }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { lsEnumEntries(e) } -> std::convertible_to<std::span<const EnumEntry<E>>>;
};

template <NamedEnum E>
std::span<const EnumEntry<E>> enumEntries() {
    return lsEnumEntries(E{});
}

// Name of the first member with that value; nullopt when no member has it.
template <NamedEnum E>
std::optional<std::string_view> enumName(E value) {
    for (const auto& entry : enumEntries<E>())
        if (entry.value == value) return entry.name;
    return std::nullopt;
}

// The member's name, or the decimal number of a value without a name.
template <NamedEnum E>
std::string enumText(E value) {
    if (auto name = enumName(value)) return std::string(*name);
    return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
}

namespace detail {
bool enumNameEquals(std::string_view a, std::string_view b, bool ignoreCase);
}

// The member with that name (exact, or ignoring invariant letter case).
template <NamedEnum E>
std::optional<E> enumFromName(std::string_view name, bool ignoreCase = false) {
    for (const auto& entry : enumEntries<E>())
        if (detail::enumNameEquals(entry.name, name, ignoreCase)) return entry.value;
    return std::nullopt;
}

}  // namespace engine
