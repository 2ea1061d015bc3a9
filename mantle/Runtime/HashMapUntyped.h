#pragma once

// The untyped dictionary and pair-collection faces of HashMap; included by HashMap.h.

#include <iterator>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>

#include "mantle/Runtime/HashMap.h"

namespace Larkspan::Mantle {

namespace detail {

// The types whose default value is None, so a boxed nothing can stand for it.
template <class T>
constexpr bool CanHoldNone = IsReference<T> || IsOptionalString<T>::value || IsHandle<T>::value ||
                             std::is_same_v<T, Object> || std::is_same_v<T, engine::Value>;

// The boxed object as a T: itself when T is the untyped object, otherwise the boxed value
// when it is a T; null when it is missing or of another type.
template <class T>
const T* Unbox(const Object& obj) {
    if (!obj) return nullptr;
    if constexpr (std::is_same_v<T, Object>) return &obj;
    else return obj.as<T>();
}

template <class T>
Object Rebox(const T& value) {
    if constexpr (std::is_same_v<T, Object>) return value;
    else return Object::Box(value);
}

template <class Array, class K, class V>
constexpr bool HoldsPairs = std::is_same_v<std::remove_cv_t<std::ranges::range_value_t<Array>>, std::pair<K, V>>;

}  // namespace detail

template <class K, class V>
void HashMap<K, V>::CopyTo(std::span<std::pair<K, V>> /*array*/, int32_t /*start*/) {
    throw NotImplementedException();
}

template <class K, class V>
Object HashMap<K, V>::UntypedGet(const Object& key) {
    V value{};
    if (key) {
        const K* k = detail::Unbox<K>(key);
        if (k == nullptr) throw InvalidCastException();
        Find(*k, value);
    }
    return detail::Rebox(value);
}

template <class K, class V>
void HashMap<K, V>::UntypedSet(const Object& key, const Object& value) {
    // Both are checked before anything is stored, so a bad value never leaves half a change.
    const K* k = nullptr;
    if (key) {
        k = detail::Unbox<K>(key);
        if (k == nullptr) throw InvalidCastException();
    }
    V v{};
    if (value) {
        const V* got = detail::Unbox<V>(value);
        if (got == nullptr) throw InvalidCastException();
        v = *got;
    } else if constexpr (!detail::CanHoldNone<V>) {
        throw ArgumentNullException("value");
    }
    if (k == nullptr) return;  // a missing key is None: nothing is stored
    int32_t i = 0;
    TryInsert(*k, v, true, i);
}

template <class K, class V>
bool HashMap<K, V>::UntypedContains(const Object& key) {
    const K* k = detail::Unbox<K>(key);
    return k != nullptr && ContainsKey(*k);
}

template <class K, class V>
void HashMap<K, V>::UntypedAdd(const Object& key, const Object& value) {
    const K* k = detail::Unbox<K>(key);
    const V* v = detail::Unbox<V>(value);
    if (k != nullptr && v != nullptr) Map(*k, *v);
}

template <class K, class V>
void HashMap<K, V>::UntypedRemove(const Object& key) {
    if (const K* k = detail::Unbox<K>(key)) Unmap(*k);
}

template <class K, class V>
template <class Array>
void HashMap<K, V>::UntypedCopyTo(Array& array, int32_t start) {
    if constexpr (detail::HoldsPairs<Array, K, V>) CopyTo(std::span<std::pair<K, V>>(array), start);
}

}  // namespace Larkspan::Mantle
