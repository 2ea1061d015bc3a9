#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

// Field description of plain records, standing in for run-time type description: a record lists
// its fields once, in declaration order, with their names and the markers the JSON mappers read.
//
//   struct LevelRecord {
//       int level = 0;
//       std::string name;
//       float bestTime = 0;
//       LS_RECORD(LevelRecord, LS_FIELD(level), LS_FIELD(name),
//                 LS_FIELD_MARKED(bestTime, engine::FieldMark::NonPublic | engine::FieldMark::SerializeField))
//   };
//
// A derived record puts its base's fields first:
//   LS_RECORD_DERIVED(Derived, Base, LS_FIELD(extra))
// Templates work the same way (the macro uses the injected class name).
// Optional hooks the record mapper calls: `void OnBeforeSerialize()` before it reads the fields of
// an object it writes, `void OnAfterDeserialize()` after it has filled them.

enum class FieldMark : std::uint32_t {
    None = 0,
    NonPublic = 1,       // a private field (written only with SerializeField)
    SerializeField = 2,  // the serialise-field marker
    NonSerialized = 4,   // the not-serialised marker: never written or read
};
constexpr FieldMark operator|(FieldMark a, FieldMark b) {
    return static_cast<FieldMark>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasMark(FieldMark set, FieldMark mark) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(mark)) != 0;
}

template <class Owner, class T>
struct Field {
    using OwnerType = Owner;
    using ValueType = T;
    std::string_view name;
    T Owner::*member;
    FieldMark marks = FieldMark::None;

    // Whether the record mapper (public fields and marked private ones) writes and reads it.
    constexpr bool mapped() const {
        if (hasMark(marks, FieldMark::NonSerialized)) return false;
        return !hasMark(marks, FieldMark::NonPublic) || hasMark(marks, FieldMark::SerializeField);
    }
    T& of(Owner& owner) const { return owner.*member; }
    const T& of(const Owner& owner) const { return owner.*member; }
};

template <class Owner, class T>
constexpr Field<Owner, T> makeField(std::string_view name, T Owner::*member, FieldMark marks = FieldMark::None) {
    return Field<Owner, T>{name, member, marks};
}

#define LS_RECORD(Type, ...)                   \
    static auto lsFields() {                   \
        using LsSelf [[maybe_unused]] = Type;  \
        return std::make_tuple(__VA_ARGS__);   \
    }
#define LS_RECORD_DERIVED(Type, Base, ...)                                      \
    static auto lsFields() {                                                    \
        using LsSelf [[maybe_unused]] = Type;                                   \
        return std::tuple_cat(Base::lsFields(), std::make_tuple(__VA_ARGS__)); \
    }
#define LS_FIELD(name) ::engine::makeField<LsSelf>(#name, &LsSelf::name)
#define LS_FIELD_MARKED(name, marks) ::engine::makeField<LsSelf>(#name, &LsSelf::name, marks)

template <class T>
concept Record = requires { T::lsFields(); };

template <class T>
concept HasBeforeSerialize = requires(T& t) { t.OnBeforeSerialize(); };
template <class T>
concept HasAfterDeserialize = requires(T& t) { t.OnAfterDeserialize(); };

// Calls f(field) for each field of the record type, in declaration order.
template <Record T, class F>
void forEachField(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, T::lsFields());
}

}  // namespace engine
