#pragma once

#include <atomic>
#include <cstddef>

#include "engine/core/BlockPool.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace engine::testing {

// Counts the heap allocations of the process while it lives, through the address sanitizer's
// hooks (one count at a time). Without the sanitizer nothing can be counted: a test checks
// kAvailable and skips.
//   AllocationCount count;
//   app.runFrames(10);
//   EXPECT_EQ(count.allocations(), 0);
class AllocationCount {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kAvailable = true;
    AllocationCount() : m_Pool(engine::BlockPool::counts()) {
        // Installed once for the process: the sanitizer keeps a short table of hooks and cannot
        // take one out again, so a hook installed per count would count each allocation again.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&counted, &ignored) != 0;
        (void)installed;
        s_Count.store(0);
        s_Active.store(true);
    }
    ~AllocationCount() { s_Active.store(false); }
    int allocations() const { return s_Count.load(); }
    // As a build with the block pool would count them: the pool's blocks come from the system
    // under the sanitizer, so each one is counted only where that build would take a new block
    // (the pool counts the calling thread's blocks).
    int allocationsBeyondPool() const {
        const engine::BlockPool::Counts now = engine::BlockPool::counts();
        return allocations() - static_cast<int>(now.handedOut - m_Pool.handedOut) +
               static_cast<int>(now.fromSystem - m_Pool.fromSystem);
    }

private:
    static void counted(const volatile void*, std::size_t) {
        if (s_Active.load(std::memory_order_relaxed)) s_Count.fetch_add(1, std::memory_order_relaxed);
    }
    static void ignored(const volatile void*) {}
    inline static std::atomic<int> s_Count{0};
    inline static std::atomic<bool> s_Active{false};
    engine::BlockPool::Counts m_Pool;
#else
    static constexpr bool kAvailable = false;
    AllocationCount() = default;
    int allocations() const { return 0; }
    int allocationsBeyondPool() const { return 0; }
#endif

public:
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
};

}  // namespace engine::testing
