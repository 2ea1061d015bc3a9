#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Larkspan::Mantle {

// A binary heap kept inside a list or an array owned by the caller. The comparison says
// "positive when the first belongs above the second"; the greatest item is at index 0 and
// ties leave the parent in place.
struct Heap {
    template <class List, class Cmp>
    static void Make(List& list, Cmp&& cmp) {
        const auto count = static_cast<int64_t>(list.size());
        for (int64_t i = (count - 2) / 2; i >= 0; --i) SiftDown(list, i, count, cmp);
    }

    template <class T, class Cmp>
    static void Push(std::vector<T>& list, T item, Cmp&& cmp) {
        list.push_back(std::move(item));
        SiftUp(list, static_cast<int64_t>(list.size()) - 1, cmp);
    }

    // The caller then counts n + 1; n must be below the array's length.
    template <class T, class Cmp>
    static void Push(T* array, int32_t n, T item, Cmp&& cmp) {
        array[n] = std::move(item);
        SiftUp(array, n, cmp);
    }

    template <class T, class Cmp>
    static T Pop(std::vector<T>& list, Cmp&& cmp) {
        if (list.empty()) return T{};
        T result = list.front();
        if (list.size() > 1) {
            std::swap(list.front(), list.back());
            list.pop_back();
            SiftDown(list, 0, static_cast<int64_t>(list.size()), cmp);
        } else {
            list.pop_back();
        }
        return result;
    }

    // The caller then counts n - 1.
    template <class T, class Cmp>
    static T Pop(T* array, int32_t n, Cmp&& cmp) {
        if (n < 1) return T{};
        T result = array[0];
        if (n == 1) {
            array[0] = T{};
            return result;
        }
        array[0] = array[n - 1];
        array[n - 1] = T{};
        SiftDown(array, 0, n - 1, cmp);
        return result;
    }

    template <class List, class Cmp>
    static void HeapifyDown(List& list, int64_t index, Cmp&& cmp) {
        SiftDown(list, index, static_cast<int64_t>(list.size()), cmp);
    }

    // The same sift written as recursion; reads the count anew at each level.
    template <class List, class Cmp>
    static void HeapifyDownRecursive(List& list, int64_t index, Cmp&& cmp) {
        const auto count = static_cast<int64_t>(list.size());
        int64_t best = index;
        const int64_t left = 2 * index + 1, right = 2 * index + 2;
        if (left < count && cmp(list[left], list[index]) > 0) best = left;
        if (right < count && cmp(list[right], list[best]) > 0) best = right;
        if (best == index) return;
        std::swap(list[best], list[index]);
        if ((count - 2) / 2 >= best) HeapifyDownRecursive(list, best, cmp);
    }

private:
    template <class List, class Cmp>
    static void SiftDown(List& list, int64_t index, int64_t count, Cmp& cmp) {
        const int64_t last = (count - 2) / 2;
        if (index > last) return;
        for (;;) {
            int64_t best = index;
            const int64_t left = 2 * index + 1, right = 2 * index + 2;
            if (left < count && cmp(list[left], list[index]) > 0) best = left;
            if (right < count && cmp(list[right], list[best]) > 0) best = right;
            if (best == index) return;
            std::swap(list[best], list[index]);
            if (best > last) return;
            index = best;
        }
    }

    template <class List, class Cmp>
    static void SiftUp(List& list, int64_t i, Cmp& cmp) {
        while (i > 0) {
            const int64_t p = (i - 1) / 2;
            if (cmp(list[i], list[p]) <= 0) return;
            std::swap(list[i], list[p]);
            i = p;
        }
    }
};

}  // namespace Larkspan::Mantle
