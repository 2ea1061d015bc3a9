#pragma once

#include <cstddef>
#include <cstdint>


namespace Larkspan::Mantle {

// The basic-kind code of a value: 0 empty, 1 any object or structure, 2 database null,
// 3 boolean, 4 character, 5 to 12 the signed and unsigned 8- to 64-bit integers, 13 and 14 the
// floats, 15 decimal, 16 date and time, 18 text. The enumeration is spelt out with the type
// descriptions (mantle/Types/Type.h); the numbers are fixed, so comparators only need them.
enum class TypeCode : int;

// What the hash map and its views ask of keys and values: the kind, the None test, equality,
// hash and order. Values come by reference and are never copied or changed.
template <class T>
class IComparator {
public:
    virtual ~IComparator() = default;

    virtual TypeCode GetTypeCode(const T& obj) const = 0;
    virtual bool IsNone(const T& obj) const = 0;
    virtual bool Equals(const T& a, const T& b) const = 0;
    virtual int32_t GetHashCode(const T& obj) const = 0;
    // Negative when a comes first, 0 when tied, positive when b comes first.
    virtual int32_t Compare(const T& a, const T& b) const = 0;

    // Whether two comparators are the same: by identity of the whole object, so an equal but
    // distinct comparator is a different one.
    template <class U>
    bool Equals(const IComparator<U>* other) const {
        return other != nullptr && dynamic_cast<const void*>(this) == dynamic_cast<const void*>(other);
    }
};

// Adapters to the standard library's hasher, equality and ordering contracts.
template <class T>
struct ComparatorHash {
    const IComparator<T>* cmp;
    std::size_t operator()(const T& v) const { return static_cast<uint32_t>(cmp->GetHashCode(v)); }
};
template <class T>
struct ComparatorEqual {
    const IComparator<T>* cmp;
    bool operator()(const T& a, const T& b) const { return cmp->Equals(a, b); }
};
template <class T>
struct ComparatorLess {
    const IComparator<T>* cmp;
    bool operator()(const T& a, const T& b) const { return cmp->Compare(a, b) < 0; }
};

}  // namespace Larkspan::Mantle
