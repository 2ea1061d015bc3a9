#pragma once
// Counts every heap allocation of the process, so a benchmark can tell whether a steady frame
// allocates. Include it in exactly one file of a benchmark program: it replaces operator new.
// The counting operator new pairs with free() on purpose; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

inline long long g_Allocations = 0;
// The same for the calling thread alone: a frame's own allocations, without those of worker
// threads (the file writer, web requests) that happen to run at the same time.
inline thread_local long long t_Allocations = 0;

// To find where a window's allocations come from: while a thread's trace is set, its allocations
// keep their call stacks (the first kMax of them), printed as module offsets for addr2line.
struct AllocationTrace {
    static constexpr int kDepth = 20;
    static constexpr int kMax = 256;
    void* frames[kMax][kDepth];
    int depth[kMax];
    int count = 0;

    void print(const char* title) const {
        std::fprintf(stderr, "%s: %d allocations\n", title, count);
        for (int i = 0; i < count; ++i) {
            std::fprintf(stderr, "  #%d", i);
            for (int d = 1; d < depth[i]; ++d) {
                Dl_info info{};
                if (dladdr(frames[i][d], &info) && info.dli_fbase)
                    std::fprintf(stderr, " %p", reinterpret_cast<void*>(static_cast<char*>(frames[i][d]) -
                                                                        static_cast<char*>(info.dli_fbase)));
            }
            std::fprintf(stderr, "\n");
        }
    }
};
inline thread_local AllocationTrace* t_Trace = nullptr;

void* operator new(std::size_t size) {
    ++g_Allocations;
    ++t_Allocations;
    if (t_Trace && t_Trace->count < AllocationTrace::kMax) {
        AllocationTrace* trace = std::exchange(t_Trace, nullptr);
        trace->depth[trace->count] = backtrace(trace->frames[trace->count], AllocationTrace::kDepth);
        ++trace->count;
        t_Trace = trace;
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
