#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/framework/AdsFrameworkServices.h"
#include "analytics/exitinfo/ApplicationExitInfoManager.h"
#include "app/bot/SkinShopper.h"
#include "app/bot/TowerRun.h"
#include "app/play/Backend.h"
#include "app/play/Options.h"
#include "app/play/Startup.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/http/WebRequest.h"
#include "engine/input/ScriptedInput.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "framework/core/GlobalContext.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "mantle/Objects/PerfGUI.h"
#include "mantle/Runtime/RuntimeSamplers.h"
#include "mantle/Static/DeviceSpy.h"
#include "online/framework/OnlineFrameworkServices.h"

namespace {

using Larkspan::Mantle::PerfGUI;

// What the framework and the services call of the modules above them, before anything boots.
void InstallServices() {
    Larkspan::InstallAdsFrameworkServices();
    Larkspan::InstallOnlineFrameworkServices();
    Orchard::InstallGameServices();
    Larkspan::ApplicationExitInfoManager::RegisterInitializeOnLoad();
    Orchard::GameScenes::Register();
}

// Headless a virtual clock moved by the nominal frame length runs frames back to back; a window
// paces them on the system clock. A scripted finger stands in front of the backend, for the bot
// (ScriptedInput::current()).
engine::AppSettings SettingsFor(const play::Backend& backend) {
    engine::AppSettings settings;
    settings.clock = backend.clock;
    settings.platform = std::make_shared<engine::ScriptedInput>(backend.platform);
    return settings;
}

// The scenes the run went through, with the frame and the game time each became active.
class SceneTrail {
public:
    SceneTrail()
        : m_Changes(engine::SceneManager::addActiveSceneChanged([this](engine::Scene, engine::Scene next) {
              char line[160];
              std::snprintf(line, sizeof line, "%s (frame %lld, %.2f s)", next.name().c_str(),
                            static_cast<long long>(engine::Time::frameCount()), engine::Time::time());
              m_Scenes.push_back(line);
          })) {}
    SceneTrail(const SceneTrail&) = delete;
    SceneTrail& operator=(const SceneTrail&) = delete;

    const std::vector<std::string>& scenes() const { return m_Scenes; }

private:
    std::vector<std::string> m_Scenes;
    engine::ScopedConnection m_Changes;
};

// The core library cannot read the framework's configuration: its country lookup gets its
// endpoint from here.
void ConfigureCountryLookup() {
    const Larkspan::EnvironmentVariables& environment = Larkspan::GlobalContext::Environment();
    Larkspan::Mantle::DeviceSpy::GeoIP::Configure(
        {environment.DeviceSpyGeoIpHost(), environment.DeviceSpyGeoIpAuthenticator()});
}

// The performance overlay and the samplers behind it, kept across the game's scene loads.
PerfGUI* StartPerfOverlay() {
    Larkspan::Mantle::RuntimeSamplers* samplers = nullptr;
    Larkspan::Mantle::RuntimeSamplers::TryGuarantee(samplers);
    engine::SceneObject* holder = engine::SceneObject::create("[PerfGUI]");
    engine::Object::dontDestroyOnLoad(holder);
    return holder->addComponent<PerfGUI>();
}

// What the performance overlay drew last and the figures behind it. Headless the overlay samples
// the virtual clock, whose frames are 1/60 s of game time however fast they run, so the line
// says so and adds the rate the frames ran at on the wall clock.
std::string PerfSummary(const PerfGUI* overlay, bool window, const engine::Application::Stats& stats, double wallSeconds) {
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

// One run of the booted game, as the steps below see it.
struct Run {
    const play::Options& options;
    const play::RunPlan& plan;
    play::Backend& backend;
    engine::Application& app;
    PerfGUI* overlay = nullptr;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    long long frames() const { return plan.frames.value_or(std::numeric_limits<long long>::max()); }
    double wallSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

// How a run ended: its exit status and the wall-clock seconds it took.
struct Ended {
    int status = 0;
    double wallSeconds = 0;
};

// The bot plays the levels asked for, one frame a step, paced by the backend: back to back on
// the virtual clock headless, at 60 a second in a window. Closing the window or the last frame
// ends the run.
Ended PlayLevels(const Run& run) {
    long long stepped = 0;
    bot::TowerRun levels(*engine::ScriptedInput::current(), [&] {
        run.app.runHeadless(1);
        if (++stepped >= run.frames()) engine::Application::requestQuit();
    });
    const int asked = run.plan.levels;
    auto results = levels.Play(asked > 0 ? asked : std::numeric_limits<int>::max(), [](const bot::LevelResult& r) {
        // Between levels the bot spends its gems on a skin when it can afford one.
        const std::optional<bot::SkinPurchase> purchase = bot::BuyAffordableSkin();
        std::printf("%s%s\n", bot::TowerRun::Describe(r).c_str(), bot::DescribeWallet(purchase).c_str());
    });
    const double wall = run.wallSeconds();
    const bool stopped = run.app.quitting() || run.app.quitRequested();
    std::printf("%s\n", bot::TowerRun::Summary(results).c_str());
    return {stopped || static_cast<int>(results.size()) == asked ? 0 : 1, wall};
}

// The game runs the frames asked for on its own, and the run says what became of its start-up.
Ended WatchStartup(const Run& run, const SceneTrail& trail) {
    const play::StartupOutcome outcome = play::runStartup(run.app, run.frames(), trail.scenes());
    const double wall = run.wallSeconds();
    for (const std::string& line : outcome.lines) std::printf("%s\n", line.c_str());
    const auto& stats = run.app.stats();
    const double meanMs = stats.frames ? stats.totalFrameSeconds * 1000.0 / static_cast<double>(stats.frames) : 0.0;
    std::printf("frames %lld, fixed steps %lld, routines resumed %lld, mean frame %.4f ms, worst frame %.4f ms\n",
                static_cast<long long>(stats.frames), static_cast<long long>(stats.fixedSteps),
                static_cast<long long>(stats.routinesResumed), meanMs, stats.worstFrameSeconds * 1000.0);
    return {outcome.status, wall};
}

// The figures of the run's end, for --perf and the window, and the shot asked for. A shot asked
// for and not written is a run that did not do what was asked: false.
bool ReportFigures(const Run& run, double wallSeconds) {
    const play::Options& options = run.options;
    engine::WindowPlatform* window = run.backend.window.get();
    if (window) std::printf("%s\n", play::windowSummary(*window, run.app.stats(), wallSeconds).c_str());
    if (options.perf) std::printf("%s\n", PerfSummary(run.overlay, window != nullptr, run.app.stats(), wallSeconds).c_str());
    if (options.shot.empty()) return true;
    if (!window) {
        std::fprintf(stderr, "play: no frame written to %s: no window opened\n", options.shot.c_str());
        return false;
    }
    if (std::string why = play::writeShot(*window, options.shot); !why.empty()) {
        std::fprintf(stderr, "play: no frame written to %s: %s\n", options.shot.c_str(), why.c_str());
        return false;
    }
    std::printf("frame written to %s\n", options.shot.c_str());
    return true;
}

// Look-ups and transfers still running are abandoned rather than waited for.
void Shutdown(engine::Application& app) {
    app.quit();
    engine::WebRequest::shutdown();
}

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

    InstallServices();
    engine::Application app(SettingsFor(backend));
    const SceneTrail trail;
    ConfigureCountryLookup();
    app.boot(Orchard::GameScenes::BOOTSTRAP);
    const Run run{options, plan, backend, app, options.perf ? StartPerfOverlay() : nullptr};
    Ended ended = plan.bot ? PlayLevels(run) : WatchStartup(run, trail);
    if (!ReportFigures(run, ended.wallSeconds)) ended.status = 1;
    Shutdown(app);
    return ended.status;
}
