#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/play/Backend.h"
#include "app/play/Options.h"
#include "engine/core/SceneObject.h"
#include "engine/input/ScriptedInput.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Scene.h"

#if LS_PLAY_FRAMEWORK
#include "engine/gui/Gui.h"
#include "framework/core/GlobalContext.h"
#include "mantle/Objects/PerfGUI.h"
#include "mantle/Runtime/RuntimeSamplers.h"
#include "mantle/Static/DeviceSpy.h"
#endif
#if LS_PLAY_ONLINE
#include "online/framework/OnlineFrameworkServices.h"
#endif
#if LS_PLAY_ADS
#include "ads/framework/AdsFrameworkServices.h"
#endif
#if LS_PLAY_GAME
#include "app/bot/SkinShopper.h"
#include "app/bot/TowerRun.h"
#include "app/play/Startup.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/NullPlatform.h"
#include "game/template/GameScenes.h"
#include "game/template/GameServices.h"
#endif

namespace {

// Without the game, ./play boots an empty scene with one object whose routine waits a frame at a
// time, so the loop's summary shows routine traffic.
class Heartbeat : public engine::Component {
protected:
    void onStart() override { startRoutine(beat()); }

private:
    engine::Routine beat() {
        for (;;) co_await engine::nextFrame();
    }
};

#if LS_PLAY_FRAMEWORK
// What the performance overlay drew last and the figures behind it. Headless the overlay samples
// the virtual clock, whose frames are 1/60 s of game time however fast they run, so the line
// says so and adds the rate the frames ran at on the wall clock.
std::string PerfSummary(const Larkspan::Mantle::PerfGUI* overlay, bool window, const engine::Application::Stats& stats,
                        double wallSeconds) {
    using Larkspan::Mantle::RuntimeSamplers;
    std::string drawn;
    for (const std::string& text : engine::Gui::lastFrame().texts()) drawn += (drawn.empty() ? "" : " | ") + text;
    float mean = 0, stdev = 0, min = 0, max = 0;
    const int samples = overlay ? overlay->Graph().AggregateSamples(mean, stdev, min, max) : 0;
    float mebibytes = 0;
    const bool sampled = RuntimeSamplers::SampleSystemRAM(mebibytes);
    char clock[200] = "";
    if (!window)
        std::snprintf(clock, sizeof clock, " on the game's virtual clock; on the wall clock %lld frames in %.2f s, %.0f a second",
                      static_cast<long long>(stats.frames), wallSeconds,
                      wallSeconds > 0 ? static_cast<double>(stats.frames) / wallSeconds : 0.0);
    char line[768];
    std::snprintf(line, sizeof line,
                  "performance: overlay [%s]; fps mean %.1f (stdev %.1f, min %.1f, max %.1f) over %d samples%s; "
                  "recent slow frames %d of %d; memory in use %.1f MiB (%s)",
                  drawn.empty() ? "nothing drawn" : drawn.c_str(), mean, stdev, min, max, samples, clock,
                  RuntimeSamplers::CountRecentSlowFrames(), RuntimeSamplers::CountRecentFrames(), mebibytes,
                  sampled ? "sampled" : "not sampled yet");
    return line;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Level lines are read as they come, through a pipe too.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const play::ParsedOptions parsed = play::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "play: %s (play --help lists the flags)\n", parsed.error.c_str());
        return 2;
    }
    const play::Options& options = *parsed.options;
    if (options.help) {
        std::fputs(play::helpText().c_str(), stdout);
        return 0;
    }
    play::Backend backend = play::chooseBackend(play::effectiveMode(options));
    if (!backend.platform) {
        std::fprintf(stderr, "play: %s\n", backend.error.c_str());
        return 1;
    }
    const play::RunPlan plan = play::planRun(options, backend.window != nullptr);
    const long long frames = plan.frames.value_or(std::numeric_limits<long long>::max());

    // What the framework and the services call of the modules above them, before anything boots.
#if LS_PLAY_ADS
    Larkspan::InstallAdsFrameworkServices();
#endif
#if LS_PLAY_ONLINE
    Larkspan::InstallOnlineFrameworkServices();
#endif
#if LS_PLAY_GAME
    Orchard::InstallGameServices();
    Orchard::GameScenes::Register();
    const char* firstScene = Orchard::GameScenes::BOOTSTRAP;
#else
    engine::SceneRegistry::add("Empty", [] { engine::SceneObject::create("Heartbeat")->addComponent<Heartbeat>(); });
    const char* firstScene = "Empty";
#endif

    // Headless a virtual clock moved by the nominal frame length runs frames back to back; a
    // window paces them on the system clock.
    engine::AppSettings settings;
    settings.clock = backend.clock;
    // A scripted finger in front of the backend, for the bot (ScriptedInput::current()).
    settings.platform = std::make_shared<engine::ScriptedInput>(backend.platform);
    engine::Application app(settings);
    // The scenes the run went through, with the frame and the game time each became active.
    std::vector<std::string> scenes;
    engine::ScopedConnection sceneChanges = engine::SceneManager::addActiveSceneChanged([&](engine::Scene, engine::Scene next) {
        char line[160];
        std::snprintf(line, sizeof line, "%s (frame %lld, %.2f s)", next.name().c_str(),
                      static_cast<long long>(engine::Time::frameCount()), engine::Time::time());
        scenes.push_back(line);
    });
#if LS_PLAY_FRAMEWORK
    // The core library cannot read the framework's configuration: its country lookup gets its
    // endpoint from here.
    const Larkspan::EnvironmentVariables& environment = Larkspan::GlobalContext::Environment();
    Larkspan::Mantle::DeviceSpy::GeoIP::Configure(
        {environment.DeviceSpyGeoIpHost(), environment.DeviceSpyGeoIpAuthenticator()});
#endif
    app.boot(firstScene);
#if LS_PLAY_FRAMEWORK
    // The performance overlay and the samplers behind it, kept across the game's scene loads.
    Larkspan::Mantle::PerfGUI* overlay = nullptr;
    if (options.perf) {
        Larkspan::Mantle::RuntimeSamplers* samplers = nullptr;
        Larkspan::Mantle::RuntimeSamplers::TryGuarantee(samplers);
        engine::SceneObject* holder = engine::SceneObject::create("[PerfGUI]");
        engine::Object::dontDestroyOnLoad(holder);
        overlay = holder->addComponent<Larkspan::Mantle::PerfGUI>();
    }
#else
    if (options.perf) std::fprintf(stderr, "play: --perf needs the core library in the build\n");
#endif
    const auto started = std::chrono::steady_clock::now();
    auto wallSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    // The figures of the run's end, for --perf and the window, and the shot asked for.
    bool shotMissing = false;
    auto printFigures = [&](double wall) {
        if (backend.window) std::printf("%s\n", play::windowSummary(*backend.window, app.stats(), wall).c_str());
#if LS_PLAY_FRAMEWORK
        if (options.perf) std::printf("%s\n", PerfSummary(overlay, backend.window != nullptr, app.stats(), wall).c_str());
#endif
        if (!backend.window && !options.shot.empty()) {
            std::fprintf(stderr, "play: no frame written to %s: no window opened\n", options.shot.c_str());
            shotMissing = true;
        } else if (!options.shot.empty()) {
            if (std::string why = play::writeShot(*backend.window, options.shot); why.empty()) {
                std::printf("frame written to %s\n", options.shot.c_str());
            } else {
                std::fprintf(stderr, "play: no frame written to %s: %s\n", options.shot.c_str(), why.c_str());
                shotMissing = true;
            }
        }
    };
    int status = 0;
#if LS_PLAY_GAME
    if (plan.bot) {
        // One frame a step, paced by the backend: back to back on the virtual clock headless, at
        // 60 a second in a window. Closing the window or the last frame ends the run.
        long long stepped = 0;
        bot::TowerRun run(*engine::ScriptedInput::current(), [&] {
            app.runHeadless(1);
            if (++stepped >= frames) engine::Application::requestQuit();
        });
        auto results = run.Play(plan.levels > 0 ? plan.levels : std::numeric_limits<int>::max(),
                                [](const bot::LevelResult& r) {
                                    // Between levels the bot spends its gems on a skin when it can afford one.
                                    const std::optional<bot::SkinPurchase> purchase = bot::BuyAffordableSkin();
                                    std::printf("%s%s\n", bot::TowerRun::Describe(r).c_str(), bot::DescribeWallet(purchase).c_str());
                                });
        const double wall = wallSeconds();
        const bool stopped = app.quitting() || app.quitRequested();
        std::printf("%s\n", bot::TowerRun::Summary(results).c_str());
        printFigures(wall);
        status = stopped || static_cast<int>(results.size()) == plan.levels ? 0 : 1;
    } else {
        const play::StartupOutcome outcome = play::runStartup(app, frames, scenes);
        const double wall = wallSeconds();
        for (const std::string& line : outcome.lines) std::printf("%s\n", line.c_str());
        const auto& stats = app.stats();
        const double meanMs = stats.frames ? stats.totalFrameSeconds * 1000.0 / static_cast<double>(stats.frames) : 0.0;
        std::printf("frames %lld, fixed steps %lld, routines resumed %lld, mean frame %.4f ms, worst frame %.4f ms\n",
                    static_cast<long long>(stats.frames), static_cast<long long>(stats.fixedSteps),
                    static_cast<long long>(stats.routinesResumed), meanMs, stats.worstFrameSeconds * 1000.0);
        printFigures(wall);
        status = outcome.status;
    }
#else
    app.runHeadless(plan.frames.value_or(600));
    std::printf("frames %lld\n", static_cast<long long>(app.stats().frames));
#endif
    // A shot asked for and not written is a run that did not do what was asked.
    if (shotMissing) status = 1;
    app.quit();
    // Look-ups and transfers still running are abandoned rather than waited for.
    engine::WebRequest::shutdown();
    return status;
}
