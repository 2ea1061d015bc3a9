/*
 * Tests a binary heap kept in a plain vector or array, where the item that compares greatest sits
 * at the front. The comparison decides what greatest means, so reversing it turns the heap into a
 * smallest-first one. The array forms leave the item count to the caller, who must update it
 * around each push and pop.
 */
#include "mantle/Static/Heap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Larkspan::Mantle::Heap;

namespace {
// Compares instead of subtracting, so extreme values can't overflow.
int ascending(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
int descending(int a, int b) { return -ascending(a, b); }

// Item i has its parent at (i - 1) / 2 and must not compare greater than it; equal items are
// allowed. Empty and one-item heaps pass.
bool isHeap(const int* items, int n, int (*cmp)(int, int)) {
    for (int i = 1; i < n; ++i) {
        if (cmp(items[i], items[(i - 1) / 2]) > 0) return false;
    }
    return true;
}
}  // namespace

TEST(Heap, PopsGreatestFirstByTheComparison) {
    struct Case {
        int (*cmp)(int, int);
        std::vector<int> expected;
    };
    const Case cases[] = {{ascending, {5, 4, 3, 1, 1}}, {descending, {1, 1, 3, 4, 5}}};
    for (const Case& c : cases) {
        std::vector<int> list;
        for (int v : {3, 1, 4, 1, 5}) Heap::Push(list, v, c.cmp);
        std::vector<int> out;
        for (int i = 0; i < 5; ++i) out.push_back(Heap::Pop(list, c.cmp));
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(list.empty());
    }
}

TEST(Heap, MakeOrdersTheWholeList) {
    std::vector<int> list = {1, 2, 3};
    Heap::Make(list, ascending);
    EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
    std::vector<int> empty;
    Heap::Make(empty, ascending);
    EXPECT_TRUE(empty.empty());
    std::vector<int> many = {9, 2, 7, 4, 8, 1, 6, 3, 5, 0};
    Heap::Make(many, ascending);
    EXPECT_TRUE(isHeap(many.data(), 10, ascending));
    // Only the root is out of place, which sifting down needs: 1 swaps with 9, then with 7, giving
    // 9, 7, 8, 1.
    std::vector<int> rec = {1, 9, 8, 7};
    Heap::HeapifyDownRecursive(rec, 0, ascending);
    EXPECT_TRUE(isHeap(rec.data(), 4, ascending));
}

TEST(Heap, EmptyPopsGiveTheDefault) {
    std::vector<int> ints;
    EXPECT_EQ(Heap::Pop(ints, ascending), 0);
    std::vector<std::shared_ptr<int>> refs;
    EXPECT_EQ(Heap::Pop(refs, [](const auto&, const auto&) { return 0; }), nullptr);
    int arr[2] = {7, 7};
    // With a count of zero the array must not be read or cleared.
    EXPECT_EQ(Heap::Pop(arr, 0, ascending), 0);
    EXPECT_EQ(arr[0], 7) << "untouched";
}

TEST(Heap, ArrayFormsKeepTheTailClear) {
    int arr[6] = {0, 0, 0, 0, 99, 99};
    int n = 0;
    // Push gets the count before the new item, which is also the index of the first free slot. Pop
    // below gets the count that still includes the item being removed.
    for (int v : {4, 9, 2, 6}) Heap::Push(arr, n++, v, ascending);
    EXPECT_EQ(Heap::Pop(arr, n--, ascending), 9);
    // The vacated slot is reset to the default value.
    EXPECT_EQ(arr[3], 0);
    EXPECT_TRUE(isHeap(arr, 3, ascending));
    EXPECT_EQ(arr[4], 99) << "beyond the heap nothing changes";
    int one[1] = {5};
    EXPECT_EQ(Heap::Pop(one, 1, ascending), 5);
    EXPECT_EQ(one[0], 0);
}

TEST(Heap, TiesStayBelowTheirParent) {
    struct Item {
        int priority;
        std::string name;
    };
    auto byPriority = [](const Item& a, const Item& b) { return a.priority - b.priority; };
    std::vector<Item> list;
    Heap::Push(list, Item{1, "first"}, byPriority);
    // An equal item doesn't climb past its parent, so the first one stays on top.
    Heap::Push(list, Item{1, "second"}, byPriority);
    EXPECT_EQ(list[0].name, "first");
}
