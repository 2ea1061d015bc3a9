/*
 * Checks a pool of reusable string builders through its static calls and its scoped handle. A
 * builder leaves by Borrow or a handle's constructor and comes back, emptied, by Return, Dispose
 * or the end of the handle's scope. The pool is shared static state, so the fixture resets the
 * process registry around each test, and a test then starts with one idle builder in slot 0. The
 * cases look at which builder is hired next, how many may wait, how large they may stay, and what
 * low memory leaves behind.
 */
#include "mantle/Runtime/RecycledStringBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"

using Larkspan::Mantle::RecycledStringBuilder;

namespace {

class RecycledStringBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessRegistry::resetAll(); }
    void TearDown() override { engine::ProcessRegistry::resetAll(); }
};

}  // namespace

TEST_F(RecycledStringBuilderTest, HandleHiresAndReturnsItsBuilder) {
    std::string* b = nullptr;
    // A copy is needed because the builder is emptied on its way back to the pool; reading it
    // after the scope would give an empty text.
    std::string text;
    {
        RecycledStringBuilder handle("x=", b);
        ASSERT_NE(b, nullptr);
        b->append("1");
        text = *b;
        EXPECT_EQ(RecycledStringBuilder::IdleCount(), 0);
    }
    EXPECT_EQ(text, "x=1");
    EXPECT_EQ(RecycledStringBuilder::IdleCount(), 1);
    EXPECT_EQ(RecycledStringBuilder::PoolSlot(0), b) << "the builder returned last is hired first";
    EXPECT_TRUE(b->empty());
}

TEST_F(RecycledStringBuilderTest, FiveHiresFourSlots) {
    std::vector<std::unique_ptr<std::string>> hired;
    const std::string* pooled = RecycledStringBuilder::PoolSlot(0);
    // The pool starts with one builder, so only the first hire can be served from a slot; the
    // other four find it empty and get new builders.
    for (int i = 0; i < 5; ++i) hired.push_back(RecycledStringBuilder::Borrow());
    EXPECT_EQ(hired[0].get(), pooled) << "the first hire takes the pooled builder";
    EXPECT_EQ(RecycledStringBuilder::IdleCount(), 0);
    // Taken before the loop below moves the owners away. The fifth address is only compared, since
    // its builder is gone by then.
    const std::string* fourth = hired[3].get();
    const std::string* fifth = hired[4].get();
    // Returned in hire order, the first four fill slots 0 to 3 and the fifth finds no room.
    // PoolTop is the index of the last filled slot, hence 3 with four idle.
    for (auto& b : hired) RecycledStringBuilder::Return(std::move(b));
    EXPECT_EQ(RecycledStringBuilder::IdleCount(), 4);
    EXPECT_EQ(RecycledStringBuilder::PoolTop(), 3);
    auto next = RecycledStringBuilder::Borrow();
    EXPECT_EQ(next.get(), fourth) << "the fifth was dropped";
    EXPECT_NE(next.get(), fifth);
}

TEST_F(RecycledStringBuilderTest, CapacitiesAreBoundedBothWays) {
    auto big = RecycledStringBuilder::Borrow();
    big->reserve(200000);
    big->append("data");
    // Still valid after Return, because the pool has a free slot and takes over the ownership.
    std::string* raw = big.get();
    RecycledStringBuilder::Return(std::move(big));
    EXPECT_EQ(raw->capacity(), 131072u);
    EXPECT_EQ(raw->size(), 0u);
    std::string* b = nullptr;
    RecycledStringBuilder small(10, b);
    EXPECT_GE(b->capacity(), 64u);
}

TEST_F(RecycledStringBuilderTest, ABuilderCannotReachTwoUsers) {
    // A builder given back twice used to be handed to two later users at once; handles are
    // move-only and own their builder, so it goes back exactly once.
    std::string* b = nullptr;
    RecycledStringBuilder first(b);
    RecycledStringBuilder moved(std::move(first));
    // The move left this handle without a builder, so its Dispose returns nothing. Of the two on
    // the new handle only the first returns one, and the idle count stays at 1.
    first.Dispose();
    moved.Dispose();
    moved.Dispose();
    EXPECT_EQ(RecycledStringBuilder::IdleCount(), 1);
    auto u1 = RecycledStringBuilder::Borrow();
    auto u2 = RecycledStringBuilder::Borrow();
    EXPECT_NE(u1.get(), u2.get());
    RecycledStringBuilder::Return(nullptr);
}

TEST_F(RecycledStringBuilderTest, LowMemoryKeepsOneSmallBuilder) {
    std::vector<std::unique_ptr<std::string>> hired;
    for (int i = 0; i < 3; ++i) hired.push_back(RecycledStringBuilder::Borrow());
    for (auto& b : hired) {
        // Grown while hired, so that the builder kept after low memory can be told apart by its
        // smaller capacity.
        b->reserve(5000);
        RecycledStringBuilder::Return(std::move(b));
    }
    ASSERT_EQ(RecycledStringBuilder::IdleCount(), 3);
    engine::Application app;
    app.lowMemory();
    EXPECT_EQ(RecycledStringBuilder::IdleCount(), 1);
    EXPECT_EQ(RecycledStringBuilder::PoolTop(), 0);
    ASSERT_NE(RecycledStringBuilder::PoolSlot(0), nullptr);
    EXPECT_LT(RecycledStringBuilder::PoolSlot(0)->capacity(), 5000u);

    engine::ProcessRegistry::resetAll();
    RecycledStringBuilder::IdleCount();  // first use registers again
    auto* only = RecycledStringBuilder::PoolSlot(0);
    const size_t cap = only->capacity();
    app.lowMemory();
    EXPECT_EQ(RecycledStringBuilder::PoolSlot(0), only);
    EXPECT_EQ(only->capacity(), cap) << "with one idle builder nothing changes";
}
