#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/play/Backend.h"
#include "engine/core/SceneObject.h"
#include "engine/input/ScriptedInput.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Scene.h"

#if LS_PLAY_FRAMEWORK
#include "engine/gui/Gui.h"
#include "engine/io/Resources.h"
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
#include "engine/input/ScriptedInput.h"
#include "engine/platform/NullPlatform.h"
#include "game/template/GameScenes.h"
#include "game/template/GameServices.h"
#include "game/template/SceneLoader.h"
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
// What the performance overlay drew last and the figures behind it.
std::string PerfSummary(const Larkspan::Mantle::PerfGUI* overlay) {
    using Larkspan::Mantle::RuntimeSamplers;
    std::string drawn;
    for (const std::string& text : engine::Gui::lastFrame().texts()) drawn += (drawn.empty() ? "" : " | ") + text;
    float mean = 0, stdev = 0, min = 0, max = 0;
    const int samples = overlay ? overlay->Graph().AggregateSamples(mean, stdev, min, max) : 0;
    float mebibytes = 0;
    const bool sampled = RuntimeSamplers::SampleSystemRAM(mebibytes);
    char line[512];
    std::snprintf(line, sizeof line,
                  "performance: overlay [%s]; fps mean %.1f (stdev %.1f, min %.1f, max %.1f) over %d samples; "
                  "recent slow frames %d of %d; memory in use %.1f MiB (%s)",
                  drawn.empty() ? "nothing drawn" : drawn.c_str(), mean, stdev, min, max, samples,
                  RuntimeSamplers::CountRecentSlowFrames(), RuntimeSamplers::CountRecentFrames(), mebibytes,
                  sampled ? "sampled" : "not sampled yet");
    return line;
}
#endif

int usage() {
    std::fprintf(stderr, "usage: play [--frames N] [--bot] [--levels N] [--window | --headless] [--perf]\n");
    return 2;
}

bool count(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && !*end && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Headless 600 frames; in a window until it is closed.
    long long frames = -1;
    long long levels = 0;
    bool useBot = false;
    play::Mode mode = play::Mode::Automatic;
    bool perf = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            if (!count(argv[++i], frames)) return usage();
        } else if (std::strcmp(argv[i], "--levels") == 0 && i + 1 < argc) {
            if (!count(argv[++i], levels) || levels < 1) return usage();
        } else if (std::strcmp(argv[i], "--bot") == 0) {
            useBot = true;
        } else if (std::strcmp(argv[i], "--window") == 0) {
            mode = play::Mode::Window;
        } else if (std::strcmp(argv[i], "--headless") == 0) {
            mode = play::Mode::Headless;
        } else if (std::strcmp(argv[i], "--perf") == 0) {
            perf = true;
        } else {
            return usage();
        }
    }
    // Levels alone are the bot's headless run; with --bot it plays where the game would show.
    if (levels > 0 && !useBot && mode == play::Mode::Automatic) mode = play::Mode::Headless;
    useBot = useBot || levels > 0;
    play::Backend backend = play::chooseBackend(mode);
    if (!backend.platform) {
        std::fprintf(stderr, "play: %s\n", backend.error.c_str());
        return 1;
    }
    if (frames < 0) frames = backend.window || levels > 0 ? std::numeric_limits<long long>::max() : 600;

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
    if (perf) {
        Larkspan::Mantle::RuntimeSamplers* samplers = nullptr;
        Larkspan::Mantle::RuntimeSamplers::TryGuarantee(samplers);
        engine::SceneObject* holder = engine::SceneObject::create("[PerfGUI]");
        engine::Object::dontDestroyOnLoad(holder);
        overlay = holder->addComponent<Larkspan::Mantle::PerfGUI>();
    }
#else
    if (perf) std::fprintf(stderr, "play: --perf needs the core library in the build\n");
#endif
    const auto started = std::chrono::steady_clock::now();
#if LS_PLAY_GAME
    if (useBot) {
        // One frame a step, paced by the backend: back to back on the virtual clock headless, at
        // 60 a second in a window. Closing the window or the last frame ends the run.
        long long stepped = 0;
        bot::TowerRun run(*engine::ScriptedInput::current(), [&] {
            app.runHeadless(1);
            if (++stepped >= frames) engine::Application::requestQuit();
        });
        auto results = run.Play(levels > 0 ? static_cast<int>(levels) : std::numeric_limits<int>::max(),
                                [](const bot::LevelResult& r) {
                                    // Between levels the bot spends its gems on a skin when it can afford one.
                                    const std::optional<bot::SkinPurchase> purchase = bot::BuyAffordableSkin();
                                    std::printf("%s%s\n", bot::TowerRun::Describe(r).c_str(), bot::DescribeWallet(purchase).c_str());
                                });
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const bool stopped = app.quitting();
        std::printf("%s\n", bot::TowerRun::Summary(results).c_str());
        if (backend.window) std::printf("%s\n", play::windowSummary(*backend.window, app.stats(), wallSeconds).c_str());
#if LS_PLAY_FRAMEWORK
        if (perf) std::printf("%s\n", PerfSummary(overlay).c_str());
#endif
        app.quit();
        return stopped || static_cast<long long>(results.size()) == levels ? 0 : 1;
    }
#endif
    app.runHeadless(frames);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto& stats = app.stats();
    int status = 0;
#if LS_PLAY_FRAMEWORK
    // The framework's start-up hook made the global context before the first scene; offline its
    // first flight download fails and the built-in flight stands in.
    const char* context = !Larkspan::GlobalContext::Instance()          ? "missing"
                          : Larkspan::GlobalContext::IsGlobalContextReady() ? "ready"
                                                                            : "created";
    std::printf("global context %s, configuration resource %s\n", context,
                engine::Resources::exists(Larkspan::EnvironmentVariables::RESOURCE_NAME) ? "found" : "missing");
    if (!Larkspan::GlobalContext::Instance()) status = 1;
    if (perf) std::printf("%s\n", PerfSummary(overlay).c_str());
#endif
    std::string path;
    for (const auto& scene : scenes) path += (path.empty() ? "" : " -> ") + scene;
    std::printf("scenes: %s\n", path.empty() ? "none" : path.c_str());
#if LS_PLAY_GAME
    // The start-up ends in the game scene, or in the new-UI game scene when the flight says so.
    const std::string active = engine::SceneManager::activeScene().name();
    bool inGame = active == "Game" || active == "Game_newUI";
    std::printf("start-up %s: active scene %s, scene loader %s\n", inGame ? "finished" : "did not finish",
                active.c_str(), Orchard::SceneLoader::instance() ? "running" : "missing");
    if (!inGame) status = 1;
#endif
    app.quit();

    double meanMs = stats.frames ? stats.totalFrameSeconds * 1000.0 / static_cast<double>(stats.frames) : 0.0;
    std::printf("frames %lld, fixed steps %lld, routines resumed %lld, mean frame %.4f ms, worst frame %.4f ms\n",
                static_cast<long long>(stats.frames), static_cast<long long>(stats.fixedSteps),
                static_cast<long long>(stats.routinesResumed), meanMs, stats.worstFrameSeconds * 1000.0);
    if (backend.window) std::printf("%s\n", play::windowSummary(*backend.window, stats, wallSeconds).c_str());
    return status;
}
