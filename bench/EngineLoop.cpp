// Frame-loop costs: per-component dispatch, per-routine resume, and heap traffic per frame.
#include <benchmark/benchmark.h>

#include "bench/CountingNew.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"
#include "engine/testing/TestApp.h"

namespace {

// Both ten-thousand-item benchmarks use this for their setup loop and as the divisor in their
// per-item counters, so the two places must keep sharing it.
constexpr int kCount = 10000;

struct Spinner : engine::Component {
    float angle = 0;
    void onUpdate() override { angle += 1.5f; }
};

struct Idle : engine::Component {};

engine::Routine waitFrames() {
    for (;;) co_await engine::nextFrame();
}

engine::Routine waitStoredSeconds() {
    // A stored wait re-arms on every await: the steady loop allocates nothing.
    engine::WaitSeconds wait{0};
    for (;;) co_await wait;
}

void ComponentUpdateDispatch(benchmark::State& state) {
    engine::testing::TestApp app;
    for (int i = 0; i < kCount; ++i) engine::SceneObject::create("spinner")->addComponent<Spinner>();
    app.runFrames(2);
    for (auto _ : state) engine::World::get().runUpdate();
    // The inverted rate is elapsed time over items, held in seconds: 100 iterations taking 0.01 s
    // cover 1,000,000 components, giving 1e-8, which the console prints as 10n.
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(ComponentUpdateDispatch)->Unit(benchmark::kMicrosecond);

// Taking the routine factory as a template argument lets both kinds of wait run through one
// measured body, so their figures differ only by what each routine awaits.
template <engine::Routine (*Make)()>
void RoutineResume(benchmark::State& state) {
    engine::testing::TestApp app;
    auto* host = engine::SceneObject::create("host")->addComponent<Idle>();
    // All routines hang on one component that does not override onUpdate, which keeps component
    // work out of the per-routine figure.
    for (int i = 0; i < kCount; ++i) host->startRoutine(Make());
    // These frames run before the counter is first read, so allocations made while the routines
    // start up do not count as steady-state ones.
    app.runFrames(3);
    long long allocations = 0;
    for (auto _ : state) {
        // The counter covers the whole process, so allocations other threads make during the step
        // are included in the difference.
        long long before = g_Allocations;
        app.step(1.0 / 60);
        allocations += g_Allocations - before;
    }
    state.counters["ns_per_routine"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK_TEMPLATE(RoutineResume, waitFrames)->Name("RoutineResume/nextFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(RoutineResume, waitStoredSeconds)->Name("RoutineResume/storedWait")->Unit(benchmark::kMicrosecond);

void SteadyFrameAllocations(benchmark::State& state) {
    engine::testing::TestApp app;
    // Each object carries both an update and a waiting routine, so a step exercises the two paths
    // together.
    for (int i = 0; i < 1000; ++i) {
        auto* o = engine::SceneObject::create("o");
        o->addComponent<Spinner>()->startRoutine(waitFrames());
    }
    app.runFrames(3);
    long long allocations = 0;
    for (auto _ : state) {
        long long before = g_Allocations;
        app.step(1.0 / 60);
        allocations += g_Allocations - before;
    }
    // This is a mean over all measured frames: one stray allocation in 1000 frames shows as 0.001,
    // while one in every frame shows as 1.
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
