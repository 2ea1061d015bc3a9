#include "engine/core/BlockPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Every size, on both sides of each class boundary and past the largest class, gives a block
// that holds the whole size and overlaps no other live block.
TEST(BlockPool, BlocksHoldTheirSizeAndStayApart) {
    struct Live {
        unsigned char* block;
        std::size_t bytes;
    };
    std::vector<Live> live;
    for (int round = 0; round < 2; ++round) {  // the second round draws on freed blocks
        for (std::size_t bytes : {1u, 15u, 16u, 17u, 31u, 32u, 100u, 255u, 256u, 511u, 512u, 513u, 1024u, 1025u, 2048u,
                                  4097u, 100000u, 1u << 20, (1u << 20) + 1}) {
            for (int copy = 0; copy < 3; ++copy) {
                auto* block = static_cast<unsigned char*>(BlockPool::allocate(bytes));
                std::memset(block, static_cast<int>(live.size() & 0xFF), bytes);
                live.push_back({block, bytes});
            }
        }
        for (std::size_t i = 0; i < live.size(); ++i) {
            for (std::size_t b = 0; b < live[i].bytes; ++b) {
                ASSERT_EQ(live[i].block[b], static_cast<unsigned char>(i & 0xFF)) << "block " << i << " overwritten";
            }
        }
        for (const Live& l : live) BlockPool::deallocate(l.block, l.bytes);
        live.clear();
    }
}

TEST(BlockPool, AFreedBlockIsReusedForItsClass) {
    if (!BlockPool::pooled()) GTEST_SKIP() << "every block comes from the system under AddressSanitizer";
    void* first = BlockPool::allocate(40);
    BlockPool::deallocate(first, 40);
    void* again = BlockPool::allocate(48);  // the same 48-byte class
    EXPECT_EQ(again, first);
    void* other = BlockPool::allocate(64);
    EXPECT_NE(other, first);
    BlockPool::deallocate(again, 48);
    BlockPool::deallocate(other, 64);

    // Large blocks go by powers of two: 3000 and 4000 bytes share the 4 KiB class.
    void* large = BlockPool::allocate(3000);
    BlockPool::deallocate(large, 3000);
    void* largeAgain = BlockPool::allocate(4000);
    EXPECT_EQ(largeAgain, large);
    BlockPool::deallocate(largeAgain, 4000);
}

// A thread's blocks go back to the system when it ends, and a block freed on another thread
// joins that thread's lists.
TEST(BlockPool, ThreadsKeepTheirOwnLists) {
    void* fromWorker = nullptr;
    std::thread worker([&] {
        void* kept = BlockPool::allocate(24);
        BlockPool::deallocate(kept, 24);
        fromWorker = BlockPool::allocate(100);
    });
    worker.join();
    BlockPool::deallocate(fromWorker, 100);
    void* mine = BlockPool::allocate(100);
    if (BlockPool::pooled()) {
        EXPECT_EQ(mine, fromWorker);
    }
    BlockPool::deallocate(mine, 100);
}

// A thread's counts tell a block reused from one taken anew, alike with and without the pool:
// a loop that frees what it takes needs new memory only in its first round, and a small class
// that runs empty takes its refill at once.
TEST(BlockPool, CountsTellNewMemoryFromReusedBlocks) {
    std::thread([] {
        auto taken = [](auto&& body) {
            const BlockPool::Counts before = BlockPool::counts();
            body();
            const BlockPool::Counts after = BlockPool::counts();
            return std::pair(after.handedOut - before.handedOut, after.fromSystem - before.fromSystem);
        };
        const auto refill = static_cast<long long>(BlockPool::blocksPerRefill(40));
        ASSERT_GT(refill, 2);
        EXPECT_EQ(BlockPool::blocksPerRefill(3000), 1u);
        EXPECT_EQ(BlockPool::blocksPerRefill(std::size_t{2} << 20), 1u);
        auto round = [] {
            void* a = BlockPool::allocate(40);
            void* b = BlockPool::allocate(40);  // from a's refill
            void* large = BlockPool::allocate(3000);
            BlockPool::deallocate(a, 40);
            void* c = BlockPool::allocate(48);  // a's class: reuses it
            BlockPool::deallocate(b, 40);
            BlockPool::deallocate(c, 48);
            BlockPool::deallocate(large, 3000);
        };
        EXPECT_EQ(taken(round), std::pair(4LL, refill + 1));
        EXPECT_EQ(taken(round), std::pair(4LL, 0LL));
        // Past the largest class every block is the system's.
        EXPECT_EQ(taken([] { BlockPool::deallocate(BlockPool::allocate(std::size_t{2} << 20), std::size_t{2} << 20); }),
                  std::pair(1LL, 1LL));
        // Blocks held at once: the refill serves them until it runs out, then the class refills.
        std::vector<void*> held;
        auto hold = [&](std::size_t bytes, long long count) {
            return taken([&] {
                for (long long i = 0; i < count; ++i) held.push_back(BlockPool::allocate(bytes));
            });
        };
        EXPECT_EQ(hold(600, 1), std::pair(1LL, refill));
        EXPECT_EQ(hold(600, refill - 1), std::pair(refill - 1, 0LL));
        EXPECT_EQ(hold(600, 1), std::pair(1LL, refill));
        for (void* block : held) BlockPool::deallocate(block, 600);
        held.clear();
        EXPECT_EQ(hold(600, refill + 1), std::pair(refill + 1, 0LL));
        for (void* block : held) BlockPool::deallocate(block, 600);
        held.clear();
        // Blocks freed on another thread join that thread's lists: this one's class is empty again.
        EXPECT_EQ(hold(200, refill), std::pair(refill, refill));
        std::thread([&held] {
            for (void* block : held) BlockPool::deallocate(block, 200);
        }).join();
        held.clear();
        EXPECT_EQ(taken([] { BlockPool::deallocate(BlockPool::allocate(200), 200); }), std::pair(1LL, refill));
    }).join();
}

// Routine frames keep lists of their own: blocks freed by other objects of the same size never
// serve a frame, nor frames' blocks anything else.
TEST(BlockPool, FramesKeepTheirOwnShelf) {
    std::thread([] {
        using BlockPool::Shelf;
        const auto refill = static_cast<long long>(BlockPool::blocksPerRefill(100));
        auto fromSystem = [](auto&& body) {
            const long long before = BlockPool::counts().fromSystem;
            body();
            return BlockPool::counts().fromSystem - before;
        };
        auto round = [](Shelf shelf) {
            return [shelf] { BlockPool::deallocate(BlockPool::allocate(100, shelf), 100, shelf); };
        };
        EXPECT_EQ(fromSystem(round(Shelf::General)), refill);
        EXPECT_EQ(fromSystem(round(Shelf::RoutineFrames)), refill) << "the general blocks are not the frames'";
        EXPECT_EQ(fromSystem(round(Shelf::RoutineFrames)), 0);
        EXPECT_EQ(fromSystem(round(Shelf::General)), 0);
        if (BlockPool::pooled()) {
            void* general = BlockPool::allocate(100);
            BlockPool::deallocate(general, 100);
            void* frame = BlockPool::allocate(100, Shelf::RoutineFrames);
            EXPECT_NE(frame, general);
            BlockPool::deallocate(frame, 100, Shelf::RoutineFrames);
        }
    }).join();
}

// The allocator form serves shared objects (control block and object in one block).
TEST(BlockPool, AllocatorServesSharedObjects) {
    struct Payload {
        int values[20];
    };
    std::weak_ptr<Payload> watch;
    {
        auto shared = std::allocate_shared<Payload>(PoolAllocator<Payload>{});
        shared->values[19] = 7;
        watch = shared;
        EXPECT_EQ(watch.lock()->values[19], 7);
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace engine
