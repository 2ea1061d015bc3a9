// The tower game played by its bot, headless on the virtual clock as fast as the loop runs: game
// seconds per wall second over twenty levels, and heap allocations per fixed step while the ball
// falls (counted from the first fixed step of a frame to its per-frame updates; the bot looks
// between the frames): all of them, those of the steady fall (frames of a live level: started
// and not ended before the frame, and not ending in it) and, under their old name's successor,
// those of the frames in which no level ends (the steady figure before frames after a level's
// end were told apart; the ball may still fall then, behind the result screens). The frame
// loop has no peer a user would pick instead: the figures stand alone.
#include <benchmark/benchmark.h>

#include "app/bot/TowerRun.h"
#include "bench/CountingNew.h"
#include "engine/io/FileWriteQueue.h"
#include "engine/loop/Time.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/tower/PlayerController.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

// Marks where the frame's fixed steps begin and where its per-frame updates begin, so the
// allocations in between are those of the fixed steps (callbacks, physics, fixed-step routines).
struct StepMarks : engine::Component {
    static constexpr bool kCopyable = false;
    int executionOrder() const override { return -1000000; }
    void onFixedUpdate() override {
        if (firstFixed >= 0) return;
        firstFixed = t_Allocations;
        if (trace) {
            trace->count = 0;
            t_Trace = trace;
        }
    }
    void onUpdate() override {
        t_Trace = nullptr;
        updateStart = t_Allocations;
    }
    void OnGameStart() { levelLive = true; }
    void OnGameEnd() {
        levelEnded = true;
        levelLive = false;
    }
    long long firstFixed = -1;
    long long updateStart = 0;
    bool levelEnded = false;
    bool levelLive = false;
    // Set by BENCH_TRACE_ALLOCATIONS=1: the call stacks of the steady fall's allocations (=2: of
    // the frames a level ends in).
    AllocationTrace* trace = nullptr;
};

// Fails nothing: counts the files the run writes (each one a durable replace, two fsyncs), and
// those written on the game thread itself, where the frame waits for the disk.
class CountedFiles : public engine::testing::FaultyFileSystem {
public:
    engine::FileStatus writeBytes(const std::string& path, const engine::Bytes& data) override {
        if (std::this_thread::get_id() == m_GameThread) ++m_OnGameThread;
        return FaultyFileSystem::writeBytes(path, data);
    }
    int onGameThread() const { return m_OnGameThread.load(); }

private:
    std::thread::id m_GameThread = std::this_thread::get_id();
    std::atomic<int> m_OnGameThread{0};
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string ShippedResources() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / "resources").lexically_normal().string();
}

void BotPlaysTwentyLevels(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0, loopSeconds = 0, cpuSeconds = 0;
    long long fallAllocations = 0, fallSteps = 0, steadyAllocations = 0, steadySteps = 0, levels = 0, won = 0;
    long long notEndingAllocations = 0, notEndingSteps = 0;
    long long fileWrites = 0, gameThreadFileWrites = 0;
    for (auto _ : state) {
        engine::testing::TestAppOptions options;
        options.resourcesFolder = ShippedResources();
        engine::testing::TestApp app(options);
        auto files = std::make_shared<CountedFiles>();
        engine::FileSystem::install(files);
        // As the game runs: saves replaced on the writer's thread (a test process writes inline).
        engine::FileWriteQueue::setBackground(true);
        Larkspan::testing::UseEnvironment();
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
        engine::SceneObject* marksObject = engine::SceneObject::create("StepMarks");
        engine::Object::dontDestroyOnLoad(marksObject);
        auto* marks = marksObject->addComponent<StepMarks>();
        Larkspan::EventCenter::RegisterEvent<OnGameEndEvent>(marks, &StepMarks::OnGameEnd);
        Larkspan::EventCenter::RegisterEvent<OnGameStartEvent>(marks, &StepMarks::OnGameStart);
        static AllocationTrace trace;
        const char* traced = std::getenv("BENCH_TRACE_ALLOCATIONS");
        const bool traceEnding = traced && *traced == '2';
        if (traced && (*traced == '1' || traceEnding)) marks->trace = &trace;
        auto step = [&] {
            PlayerController* ball = PlayerController::instance;
            const bool falling = ball && ball->jumpCoroutine.running();
            const bool ballInPlay = ball && ball->isEnabled;
            const bool live = marks->levelLive;
            const int64_t steps = engine::Time::fixedStepCount();
            marks->firstFixed = -1;
            marks->levelEnded = false;
            const auto before = std::chrono::steady_clock::now();
            app.step();
            loopSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            if (falling && marks->firstFixed >= 0) {
                const long long allocations = marks->updateStart - marks->firstFixed;
                const int64_t taken = engine::Time::fixedStepCount() - steps;
                fallAllocations += allocations;
                fallSteps += taken;
                // The frame a level ends in (the ball stops, the game ends) does its win or loss
                // bookkeeping (saves, boards, result screens); the others are the steady fall.
                const bool ballStopped = ballInPlay && !(PlayerController::instance && PlayerController::instance->isEnabled);
                const bool steady = !marks->levelEnded && !ballStopped && live;
                if (marks->trace && allocations > 0 && steady != traceEnding)
                    marks->trace->print(steady ? "steady frame" : "ending frame");
                if (!marks->levelEnded && !ballStopped) {
                    notEndingAllocations += allocations;
                    notEndingSteps += taken;
                    if (live) {
                        steadyAllocations += allocations;
                        steadySteps += taken;
                    }
                }
            }
        };
        bot::TowerRun run(app.input(), step);
        if (!run.WaitForGame()) state.SkipWithError("the start-up did not reach the game");
        loopSeconds = 0;
        // Twenty levels: the game time they take against the wall time they take here.
        const double gameStart = engine::Time::time();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        const int writesStart = files->calls(engine::testing::FileOp::Write);
        const int gameThreadWritesStart = files->onGameThread();
        auto results = run.Play(20);
        // The run is done once its saves are on disk.
        engine::FileWriteQueue::waitIdle();
        fileWrites += files->calls(engine::testing::FileOp::Write) - writesStart;
        gameThreadFileWrites += files->onGameThread() - gameThreadWritesStart;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpuSeconds += CpuSeconds() - cpuStart;
        gameSeconds += engine::Time::time() - gameStart;
        levels += static_cast<long long>(results.size());
        for (const auto& r : results) won += r.won;
    }
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    // The same over the processor time the run took: the saves wait on the disk, and on a shared
    // machine those waits swing the wall-clock figures.
    state.counters["game_s_per_cpu_s"] = gameSeconds / cpuSeconds;
    // The frame loop alone, without the bot's looks at the render model between frames.
    state.counters["game_s_per_loop_s"] = gameSeconds / loopSeconds;
    state.counters["allocs_per_fixed_step_falling"] =
        fallSteps ? static_cast<double>(fallAllocations) / static_cast<double>(fallSteps) : 0.0;
    state.counters["allocs_per_fixed_step_steady"] =
        steadySteps ? static_cast<double>(steadyAllocations) / static_cast<double>(steadySteps) : 0.0;
    state.counters["allocs_per_fixed_step_not_ending"] =
        notEndingSteps ? static_cast<double>(notEndingAllocations) / static_cast<double>(notEndingSteps) : 0.0;
    state.counters["fixed_steps_falling"] = static_cast<double>(fallSteps);
    state.counters["fixed_steps_steady"] = static_cast<double>(steadySteps);
    state.counters["file_writes_per_level"] = levels ? static_cast<double>(fileWrites) / static_cast<double>(levels) : 0.0;
    state.counters["file_writes_per_level_game_thread"] =
        levels ? static_cast<double>(gameThreadFileWrites) / static_cast<double>(levels) : 0.0;
    state.counters["levels"] = static_cast<double>(levels);
    state.counters["won"] = static_cast<double>(won);
}
BENCHMARK(BotPlaysTwentyLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
