// The keyed routine runner under load (starting, stepping and halting ten thousand routines) and
// the console's throughput with ignore filters in force.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Ratios.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "mantle/Objects/CoroutineRunner.h"
#include "mantle/Objects/MConsole.h"

namespace {

using namespace Larkspan::Mantle;

constexpr int kRoutines = 10000;

engine::Routine Forever() {
    for (;;) co_await engine::nextFrame();
}

struct RunnerWorld {
    engine::testing::TestApp app;
    CoroutineRunner* runner = nullptr;
    std::vector<std::string> keys;
    RunnerWorld() {
        engine::SceneRegistry::add("Bench", [] {});
        app.boot("Bench");
        runner = engine::SceneObject::create("Runner")->addComponent<CoroutineRunner>();
        runner->SetActiveCoroutineWarnThreshold(0);
        // A hundred routines per key, as the analytics client keeps a few keys busy.
        for (int i = 0; i < kRoutines / 100; ++i) keys.push_back("key" + std::to_string(i));
    }
};

void RunnerStartStepHalt(benchmark::State& state) {
    RunnerWorld world;
    for (auto _ : state) {
        for (int i = 0; i < kRoutines; ++i) world.runner->Run(Forever(), world.keys[i % world.keys.size()]);
        world.app.step(1.0 / 60);
        for (const auto& key : world.keys) world.runner->Halt(key);
    }
    state.SetItemsProcessed(state.iterations() * kRoutines);
    state.counters["routines"] = kRoutines;
    // Seconds per routine for its whole life (start, one step, halt).
    state.counters["per_routine"] =
        benchmark::Counter(kRoutines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RunnerStartStepHalt)->Unit(benchmark::kMillisecond);

void RunnerStepOnly(benchmark::State& state) {
    RunnerWorld world;
    for (int i = 0; i < kRoutines; ++i) world.runner->Run(Forever(), world.keys[i % world.keys.size()]);
    for (auto _ : state) world.app.step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(RunnerStepOnly)->Unit(benchmark::kMillisecond);

struct ConsoleWorld {
    engine::testing::TestApp app;
    int sink = 0;
    long long written = 0;
    ConsoleWorld() {
        app.boot();
        MConsole* console = nullptr;
        MConsole::TryGuarantee(console);
        console->m_IgnoreFilters = {MConsoleFilter(LogTypeFlags::Log),
                                    MConsoleFilter(LogTypeFlags::Warning, "^Net"),
                                    MConsoleFilter(LogTypeFlags::Error, "timeout \\d+ms$")};
        console->OnValidate();
        engine::Log::setConsoleEcho(false);
        sink = engine::Log::addSink([this](const engine::LogEntry&) { ++written; });
    }
    ~ConsoleWorld() { engine::Log::removeSink(sink); }
};

// Half of the lines pass every filter and reach the log; the rest are dropped by a pattern or by
// the folded type test.
void ConsoleLinesWithFilters(benchmark::State& state) {
    ConsoleWorld world;
    for (auto _ : state) {
        MConsole::Warn("Net slow on request 42");
        MConsole::Warn("Disk almost full");
        MConsole::Error("upload failed: timeout 500ms");
        MConsole::Error("upload failed: 503");
        MConsole::Log("dropped by type");
        MConsole::Error("parse error at line 7");
    }
    state.SetItemsProcessed(state.iterations() * 6);
    state.counters["written_share"] = static_cast<double>(world.written) / static_cast<double>(state.iterations() * 6);
}
BENCHMARK(ConsoleLinesWithFilters);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioRow life{"routine life", "RunnerStartStepHalt", {}};
    life.Items = kRoutines;
    life.AimSeconds = 0.5e-6;
    return bench::RunWithRatios(argc, argv, {life});
}
