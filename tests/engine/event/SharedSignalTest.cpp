/*
 * Exercises the signal variant that may be used from several threads, covering the same connect,
 * emit and disconnect rules as the plain one. Handlers append to a journal or bump a counter, and
 * the test compares that record with the expected order. The last test runs an emitter against a
 * thread that keeps connecting and disconnecting.
 */
#include "engine/event/SharedSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AllocationCount.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

TEST(SharedSignal, HandlersRunInConnectionOrderAndTokensDisconnectThem) {
    SharedSignal<int> signal;
    Journal j;
    Connection a = signal.connect([&](int n) { j.push_back("a" + std::to_string(n)); });
    signal.connect([&](int n) { j.push_back("b" + std::to_string(n)); });
    EXPECT_FALSE(signal.connect(nullptr).connected());
    signal.emit(1);
    a.disconnect();
    a.disconnect();
    signal.emit(2);
    EXPECT_EQ(j, (Journal{"a1", "b1", "b2"}));
    // The token for "b" was thrown away, yet its handler stays: dropping a plain Connection does
    // not disconnect, unlike a ScopedConnection.
    EXPECT_EQ(signal.size(), 1u);
    ScopedConnection scoped = signal.connect([&](int) { j.push_back("scoped"); });
    EXPECT_TRUE(scoped.connected());
}

TEST(SharedSignal, ChangesDuringAnEmitTakeEffectAsForPlainSignals) {
    SharedSignal<> signal;
    Journal j;
    // Both tokens are declared before the handlers because the first handler captures them by
    // reference and uses them during the emit.
    Connection later, added;
    signal.connect([&] {
        j.push_back("first");
        later.disconnect();
        if (!added.connected()) added = signal.connect([&] { j.push_back("added"); });
    });
    later = signal.connect([&] { j.push_back("later"); });
    signal.emit();
    EXPECT_EQ(j, Journal{"first"});
    signal.emit();
    EXPECT_EQ(j, (Journal{"first", "first", "added"}));
}

TEST(SharedSignal, AHandlerMayDestroyTheSignalAndTokensOutliveIt) {
    auto signal = std::make_unique<SharedSignal<>>();
    int after = 0;
    // The handler destroys the signal that is calling it, so emit must not touch the freed object
    // or go on to the second handler.
    signal->connect([&] { signal.reset(); });
    Connection second = signal->connect([&] { ++after; });
    signal->emit();
    EXPECT_EQ(signal, nullptr);
    EXPECT_EQ(after, 0) << "its handlers went with it";
    EXPECT_FALSE(second.connected());
    second.disconnect();
}

TEST(SharedSignal, EmittingAllocatesNothing) {
    SharedSignal<int> signal;
    int sum = 0;
    signal.connect([&](int n) { sum += n; });
    if (!testing::AllocationCount::kAvailable) GTEST_SKIP() << "counted only under the address sanitizer";
    testing::AllocationCount count;
    signal.emit(3);
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(sum, 3);
}

TEST(SharedSignal, ConnectsAndEmitsOnTwoThreadsAtOnce) {
    SharedSignal<> signal;
    std::atomic<int> steady{0};
    std::atomic<bool> done{false};
    Connection stays = signal.connect([&] { steady.fetch_add(1); });
    // The latch holds both threads until the other has arrived, so that connecting and emitting
    // overlap.
    std::latch start(2);
    std::thread emitter([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 5000; ++i) signal.emit();
        done = true;
    });
    start.arrive_and_wait();
    while (!done) signal.connect([] {}).disconnect();
    emitter.join();
    // The steady handler must be called once for each of the 5000 emits, however the handler list
    // changes meanwhile.
    EXPECT_EQ(steady.load(), 5000);
    EXPECT_EQ(signal.size(), 1u);
}

}  // namespace
}  // namespace engine
