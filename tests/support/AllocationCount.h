#pragma once

#include <cstddef>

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
    AllocationCount() {
        s_Count = 0;
        __sanitizer_install_malloc_and_free_hooks(&counted, &ignored);
    }
    ~AllocationCount() { __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr); }
    int allocations() const { return s_Count; }

private:
    static void counted(const volatile void*, std::size_t) { ++s_Count; }
    static void ignored(const volatile void*) {}
    inline static int s_Count = 0;
#else
    static constexpr bool kAvailable = false;
    AllocationCount() = default;
    int allocations() const { return 0; }
#endif

public:
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
};

}  // namespace engine::testing
