#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/random/Random.h"
#include "engine/value/Value.h"
#include "mantle/Runtime/Comparator.h"
#include "mantle/Runtime/HashMapParams.h"
#include "mantle/Static/Integers.h"

namespace Larkspan::Mantle {

// Shortcuts over indexable lists (stack and queue ends, sorted search, random picks and
// shuffles) and a typed lookup in loosely typed dictionaries.
struct Lists {
    template <class Collection>
    static bool IsEmpty(const Collection* collection) {
        return collection == nullptr || collection->size() == 0;
    }
    template <class List, class T>
    static T Front(const List& list, T fallback) {
        return list.size() == 0 ? fallback : list[0];
    }
    template <class List, class T>
    static T Back(const List& list, T fallback) {
        return list.size() == 0 ? fallback : list[list.size() - 1];
    }
    template <class T>
    static void PushFront(std::vector<T>& list, T item) {
        list.insert(list.begin(), std::move(item));
    }
    template <class T>
    static void PushBack(std::vector<T>& list, T item) {
        list.push_back(std::move(item));
    }
    // On an empty list these fail with the list's own index error (std::out_of_range).
    template <class T>
    static T PopFront(std::vector<T>& list) {
        T item = list.at(0);
        list.erase(list.begin());
        return item;
    }
    template <class T>
    static T PopBack(std::vector<T>& list) {
        T item = list.at(list.size() - 1);
        list.pop_back();
        return item;
    }
    // Up to count items from the back into an array of length count, the last item first.
    template <class T>
    static std::vector<T> PopBack(std::vector<T>& list, int32_t count) {
        if (count < 0) throw std::length_error("count");
        std::vector<T> result(static_cast<size_t>(count));
        const auto n = static_cast<int64_t>(list.size());
        for (int64_t i = 0; i < std::min<int64_t>(n, count); ++i) {
            result[static_cast<size_t>(i)] = list.back();
            list.pop_back();
        }
        return result;
    }

    // The index of the value, or the complement of where it would go. With repeats, the first
    // match the halving reaches.
    template <class List, class T, class Cmp>
    static int32_t BinarySearch(const List& list, const T& value, Cmp&& compare) {
        int64_t hi = static_cast<int64_t>(list.size()) - 1;
        int64_t lo = 0;
        while (lo <= hi) {
            const int64_t mid = (lo + hi) / 2;
            const int32_t c = compare(list[static_cast<size_t>(mid)], value);
            if (c == 0) return static_cast<int32_t>(mid);
            if (c < 0) lo = mid + 1;
            else hi = mid - 1;
        }
        return static_cast<int32_t>(~lo);
    }
    template <class List, class T>
    static int32_t BinarySearch(const List& list, const T& value) {
        return BinarySearch(list, value, [](const T& a, const T& b) { return Comparator<T>::Default.Compare(a, b); });
    }

    template <class List>
    static auto RandomItem(const List& list) {
        return list.at(RandomIndexOf(list.size()));
    }
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        const size_t n = list.size();
        // Every draw spans the whole list, not only the positions not yet visited.
        for (size_t i = 0; i < n; ++i) std::swap(list[i], list[RandomIndexOf(n)]);
    }
    template <class T>
    static std::vector<T> Shuffled(const std::vector<T>& list) {
        std::vector<T> copy = list;
        Shuffle(copy);
        return copy;
    }

    // A typed lookup: true and the value as T, converted under the invariant culture when it
    // is a basic value of another type; false and T's default otherwise (an absent or null
    // value, a value of another kind, or one that does not convert).
    template <class Dictionary, class Key, class T>
    static bool Find(const Dictionary* dict, const Key& key, T& item) {
        item = T{};
        if (dict == nullptr) return false;
        const auto it = dict->find(key);
        if (it == dict->end()) return false;
        return TakeAs(it->second, item);
    }

private:
    static size_t RandomIndexOf(size_t n) {
        if (n == 1) return 0;
        const float r = engine::Random::value();
        const int32_t i = TruncToInt32(r * static_cast<float>(n) - 0.000001f);
        const auto last = static_cast<int32_t>(n) - 1;
        return static_cast<size_t>(std::clamp(i, 0, last < 0 ? 0 : last));
    }

    template <class T, class U>
    static bool Convert(const U& value, T& item) {
        if constexpr (detail::Convertible<T> && detail::Convertible<U>) {
            try {
                item = detail::ConvertInvariant<T>(value);
                return true;
            } catch (const std::exception&) {
                item = T{};
                return false;  // a convertible value that does not convert counts as not found
            }
        } else {
            return false;
        }
    }

    template <class V, class T>
    static bool TakeAs(const V& value, T& item) {
        if constexpr (std::is_same_v<V, engine::Value>) {
            if constexpr (std::is_same_v<T, engine::Value>) {
                if (value.isNone()) return false;
                item = value;
                return true;
            } else {
                if (const bool* b = value.ifBool()) return Convert(*b, item);
                if (const int64_t* i = value.ifInt()) return Convert(*i, item);
                if (const double* d = value.ifDouble()) return Convert(*d, item);
                if (const std::string* s = value.ifText()) return Convert(*s, item);
                return false;
            }
        } else if constexpr (std::is_same_v<V, T>) {
            item = value;
            return true;
        } else {
            return Convert(value, item);
        }
    }
};

}  // namespace Larkspan::Mantle
