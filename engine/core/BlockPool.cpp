#include "engine/core/BlockPool.h"

#include <bit>
#include <cstdint>

namespace engine::BlockPool {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallClasses = 64;  // blocks of 16, 32, ..., 1024 bytes
constexpr std::size_t kClasses = kSmallClasses + 10;  // then of 2, 4, ..., 1024 KiB
// Large blocks (the buffers of long lists) are kept only up to this many bytes a thread, so a
// thread that once held a huge document does not keep its memory.
constexpr std::size_t kLargeKept = std::size_t{8} << 20;
// A small class that runs empty takes this many blocks at once, so the first use of a size
// readies the next few of it too: a routine got once while a level is built keeps its later
// starts (and those of other routines of a like size) off the system allocator.
constexpr std::size_t kRefill = 8;

constexpr std::size_t kShelves = 2;

struct FreeBlock {
    FreeBlock* next;
};

// Plain thread-locals without destructors, so a block freed while the thread winds down
// (after the drain below) still finds them and goes to the system instead.
thread_local FreeBlock* t_Free[kShelves * kClasses] = {};
thread_local std::size_t t_LargeBytes = 0;
thread_local bool t_Closed = false;
// Under AddressSanitizer: how many blocks of each class a pooled build's lists would hold.
thread_local std::size_t t_FreeCount[kShelves * kClasses] = {};
thread_local Counts t_Counts;

// Hands the waiting blocks back to the system when the thread ends.
struct Drain {
    bool armed = false;
    ~Drain() {
        t_Closed = true;
        for (FreeBlock*& head : t_Free) {
            while (head != nullptr) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }
};
thread_local Drain t_Drain;

std::size_t classOf(std::size_t bytes) {
    if (bytes <= kSmallClasses * kGranule) return bytes == 0 ? 0 : (bytes - 1) / kGranule;
    return kSmallClasses + static_cast<std::size_t>(std::bit_width(bytes - 1)) - 11;
}

std::size_t blockSize(std::size_t c) {
    return c < kSmallClasses ? (c + 1) * kGranule : std::size_t{1} << (c - kSmallClasses + 11);
}

}  // namespace

void* allocate(std::size_t bytes, Shelf shelf) {
    const std::size_t c = classOf(bytes);
    const std::size_t list = static_cast<std::size_t>(shelf) * kClasses + c;
    ++t_Counts.handedOut;
    if (c >= kClasses || t_Closed) {
        ++t_Counts.fromSystem;
        return ::operator new(bytes);
    }
    if (!kPooled) {
        // Every block from the system, counted as a pooled build would have taken them.
        if (t_FreeCount[list] > 0) {
            --t_FreeCount[list];
            if (c >= kSmallClasses) t_LargeBytes -= blockSize(c);
        } else {
            const std::size_t taken = blocksPerRefill(bytes);
            t_Counts.fromSystem += static_cast<long long>(taken);
            t_FreeCount[list] += taken - 1;
        }
        return ::operator new(bytes);
    }
    if (FreeBlock* block = t_Free[list]) {
        t_Free[list] = block->next;
        if (c >= kSmallClasses) t_LargeBytes -= blockSize(c);
        return block;
    }
    t_Drain.armed = true;  // makes sure the thread's drain is registered
    const std::size_t taken = blocksPerRefill(bytes);
    t_Counts.fromSystem += static_cast<long long>(taken);
    // Each block its own system allocation, so the drain and a late free can give any one back.
    for (std::size_t i = 1; i < taken; ++i) {
        auto* spare = static_cast<FreeBlock*>(::operator new(blockSize(c)));
        spare->next = t_Free[list];
        t_Free[list] = spare;
    }
    return ::operator new(blockSize(c));
}

std::size_t blocksPerRefill(std::size_t bytes) { return classOf(bytes) < kSmallClasses ? kRefill : 1; }

bool pooled() { return kPooled; }

Counts counts() { return t_Counts; }

void deallocate(void* block, std::size_t bytes, Shelf shelf) noexcept {
    if (block == nullptr) return;
    const std::size_t c = classOf(bytes);
    const std::size_t list = static_cast<std::size_t>(shelf) * kClasses + c;
    if (c >= kClasses || t_Closed || (c >= kSmallClasses && t_LargeBytes + blockSize(c) > kLargeKept)) {
        ::operator delete(block);
        return;
    }
    if (c >= kSmallClasses) t_LargeBytes += blockSize(c);
    if (!kPooled) {
        ++t_FreeCount[list];
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = t_Free[list];
    t_Free[list] = free;
}

}  // namespace engine::BlockPool
