/*
 * Wraps a std::vector behind signed int indexes. Forward searches, by predicate or by value, end
 * in the FindIndex overload that takes a start and a count; backward ones use the FindLastIndex
 * pair, and a search without a match gives -1. Edits by position check their index or range before
 * doing iterator arithmetic, so a rejected call leaves the contents as they were. Value searches
 * need == on T, and the plain Sort needs <.
 */
#pragma once

#include "engine/value/Record.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace Larkspan {

// A fixed-length-style array the JSON mapper can store: its whole content is the serialised
// field "array". Operations keep the list's own meaning and raise std::out_of_range for an index
// or range outside the array.
template <class T>
class SerializableArray {
public:
    using Predicate = std::function<bool(const T&)>;

    SerializableArray() = default;
    // capacity default values at once; below 1 gives an empty array.
    explicit SerializableArray(int capacity) : array(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) {}
    explicit SerializableArray(const std::vector<T>& collection) : array(collection) {}

    int Length() const { return static_cast<int>(array.size()); }
    // The returned reference points into the vector, so adding, inserting or removing elements can
    // invalidate it.
    T& operator[](int index) { return array.at(checked(index)); }
    const T& operator[](int index) const { return array.at(checked(index)); }

    void Add(const T& item) { array.push_back(item); }
    void AddRange(const std::vector<T>& collection) { array.insert(array.end(), collection.begin(), collection.end()); }
    bool Contains(const T& item) const { return std::find(array.begin(), array.end(), item) != array.end(); }
    void Clear() { array.clear(); }
    bool Exists(const Predicate& match) const { return FindIndex(match) >= 0; }
    // Returns a copy. A miss gives T{}, which looks the same as a stored default value; Exists or
    // FindIndex can tell the two apart.
    T Find(const Predicate& match) const {
        int i = FindIndex(match);
        return i >= 0 ? array[static_cast<std::size_t>(i)] : T{};
    }
    T FindLast(const Predicate& match) const {
        int i = FindLastIndex(match);
        return i >= 0 ? array[static_cast<std::size_t>(i)] : T{};
    }
    int FindIndex(const Predicate& match) const { return FindIndex(0, Length(), match); }
    // With five elements, a start of 5 leaves a count of 0 and gives -1, while a start of 6 makes
    // the count -1, which checkRange rejects.
    int FindIndex(int startIndex, const Predicate& match) const { return FindIndex(startIndex, Length() - startIndex, match); }
    // The count is a number of elements, not an end index: start 2 with count 2 tests indexes 2
    // and 3. The result is counted from the start of the array, not from startIndex.
    int FindIndex(int startIndex, int count, const Predicate& match) const {
        checkRange(startIndex, count);
        for (int i = startIndex; i < startIndex + count; ++i)
            if (match(array[static_cast<std::size_t>(i)])) return i;
        return -1;
    }
    // On an empty array i begins at -1, so the loop is skipped.
    int FindLastIndex(const Predicate& match) const {
        for (int i = Length() - 1; i >= 0; --i)
            if (match(array[static_cast<std::size_t>(i)])) return i;
        return -1;
    }
    // The search runs down from startIndex to 0, both included: with five elements, a start of 2
    // tests 2, 1 and 0.
    int FindLastIndex(int startIndex, const Predicate& match) const {
        if (Length() > 0) checked(startIndex);
        for (int i = startIndex; i >= 0; --i)
            if (match(array[static_cast<std::size_t>(i)])) return i;
        return -1;
    }
    int IndexOf(const T& item) const { return IndexOf(item, 0, Length()); }
    int IndexOf(const T& item, int index) const { return IndexOf(item, index, Length() - index); }
    int IndexOf(const T& item, int index, int count) const {
        // Capturing item by reference is enough, as the predicate is used only during this call.
        return FindIndex(index, count, [&](const T& v) { return v == item; });
    }
    int LastIndexOf(const T& item) const {
        return FindLastIndex([&](const T& v) { return v == item; });
    }
    int LastIndexOf(const T& item, int index) const {
        return FindLastIndex(index, [&](const T& v) { return v == item; });
    }
    void Insert(int index, const T& item) {
        // An index equal to Length() is allowed and appends, unlike in operator[] or RemoveAt.
        if (index < 0 || index > Length()) throw std::out_of_range("index must be within the bounds of the array");
        array.insert(array.begin() + index, item);
    }
    void InsertRange(int index, const std::vector<T>& collection) {
        if (index < 0 || index > Length()) throw std::out_of_range("index must be within the bounds of the array");
        array.insert(array.begin() + index, collection.begin(), collection.end());
    }
    // Whether an element went is not reported.
    void Remove(const T& item) {
        // Only the first equal element goes, and those after it move down by one; without a match
        // nothing changes.
        auto it = std::find(array.begin(), array.end(), item);
        if (it != array.end()) array.erase(it);
    }
    int RemoveAll(const Predicate& match) {
        // remove_if moves the kept elements forward in their order and returns the new end. For 1,
        // 2, 3, 4 with even numbers matched, 1 and 3 are kept and 2 is returned. The count is
        // taken before erase, which invalidates the iterator.
        auto it = std::remove_if(array.begin(), array.end(), match);
        int removed = static_cast<int>(array.end() - it);
        array.erase(it, array.end());
        return removed;
    }
    void RemoveAt(int index) { array.erase(array.begin() + checked(index)); }
    void RemoveRange(int index, int count) {
        checkRange(index, count);
        array.erase(array.begin() + index, array.begin() + index + count);
    }
    void Reverse() { std::reverse(array.begin(), array.end()); }
    void Reverse(int index, int count) {
        checkRange(index, count);
        // For 1, 2, 3, 4, index 1 with count 2 gives 1, 3, 2, 4.
        std::reverse(array.begin() + index, array.begin() + index + count);
    }
    // The stable sort keeps equal elements in their earlier order, which shows when T compares by
    // just some of its fields.
    void Sort() { std::stable_sort(array.begin(), array.end()); }
    void Sort(const std::function<int(const T&, const T&)>& comparison) {
        // A negative result puts a before b; zero leaves their order alone. The comparison must be
        // consistent, since std::stable_sort requires a strict weak ordering.
        std::stable_sort(array.begin(), array.end(), [&](const T& a, const T& b) { return comparison(a, b) < 0; });
    }
    std::vector<T> ToArray() const { return array; }

    LS_RECORD(SerializableArray,
              LS_FIELD_MARKED(array, engine::FieldMark::NonPublic | engine::FieldMark::SerializeField))

private:
    std::size_t checked(int index) const {
        // The sign is tested before the cast, because -1 as std::size_t would become a huge index.
        if (index < 0 || index >= Length()) throw std::out_of_range("index was outside the bounds of the array");
        return static_cast<std::size_t>(index);
    }
    void checkRange(int index, int count) const {
        // With five elements, index 3 and count 2 pass, and index 3 with count 3 throws. Index 5
        // with count 0 passes as an empty range at the end.
        if (index < 0 || count < 0 || index + count > Length())
            throw std::out_of_range("index and count must refer to a location within the array");
    }

    std::vector<T> array;
};

}  // namespace Larkspan
