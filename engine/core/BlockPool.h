#pragma once

#include <cstddef>
#include <new>

namespace engine {

// Blocks recycled through per-thread free lists, one list per 16-byte size class up to 1 KiB,
// then one per power of two up to 1 MiB; bigger requests go to the system. For objects made and
// dropped by the thousand (routines and their bookkeeping, the nodes and buffers of parsed JSON
// trees), which the system allocator serves poorly: it merges and splits freed chunks of these
// sizes on every call, and a large request makes it sort all the small free ones first. A freed
// small block waits for reuse until its thread ends, so a thread keeps as many as it once held at
// the same time (and a few more: a small class that runs empty takes several blocks at once); of
// the large ones it keeps a few megabytes. Under AddressSanitizer every block comes from the
// system, so a use after free is still caught.
namespace BlockPool {
// Lists kept apart: the frames of routines never take blocks freed by objects and containers, so
// frames readied while a level is built stay ready whatever else the build makes of their size.
enum class Shelf : unsigned char { General, RoutineFrames };
void* allocate(std::size_t bytes, Shelf shelf = Shelf::General);
// Takes the size and the shelf the block was asked with.
void deallocate(void* block, std::size_t bytes, Shelf shelf = Shelf::General) noexcept;
// False under AddressSanitizer, where every block comes from the system.
bool pooled();
// How many blocks a request of this size takes from the system when its class has none free: the
// one handed out and the rest kept for the next requests of the class.
std::size_t blocksPerRefill(std::size_t bytes);
// The calling thread's blocks handed out so far, and how many blocks it took from the system for
// them (a refill counts each of its blocks). Under AddressSanitizer the second counts what a
// pooled build would have taken (its lists kept as counts), so a test there can tell a steady
// loop that only reuses blocks from one that keeps taking more.
struct Counts {
    long long handedOut = 0;
    long long fromSystem = 0;
};
Counts counts();
}  // namespace BlockPool

// For allocate_shared and containers whose nodes should come from the pool.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::deallocate(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) {
        return true;
    }
};

}  // namespace engine
