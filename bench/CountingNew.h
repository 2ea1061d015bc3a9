#pragma once
// Counts every heap allocation of the process, so a benchmark can tell whether a steady frame
// allocates. Include it in exactly one file of a benchmark program: it replaces operator new.
// The counting operator new pairs with free() on purpose; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstdlib>
#include <new>

inline long long g_Allocations = 0;
// The same for the calling thread alone: a frame's own allocations, without those of worker
// threads (the file writer, web requests) that happen to run at the same time.
inline thread_local long long t_Allocations = 0;

void* operator new(std::size_t size) {
    ++g_Allocations;
    ++t_Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
