#include "engine/loop/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/loop/Time.h"
#include "engine/loop/TimeState.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/settings/Settings.h"

namespace engine {

std::string_view platformName(Platform platform) {
    switch (platform) {
        case Platform::Headless: return "Headless";
        case Platform::Desktop: return "Desktop";
        case Platform::Android: return "Android";
        case Platform::IOS: return "IOS";
        case Platform::Editor: return "Editor";
    }
    return "Headless";
}

namespace {

Application* g_Current = nullptr;

struct Hook {
    StartupPhase phase;
    std::string name;
    std::function<void()> run;
    int order;
    int sequence;
};

// Hooks are code, registered once per process; a test reset keeps them.
std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}

struct AppState {
    AppIdentity identity;
    int targetFrameRate = -1;
    bool neverSleep = false;
    bool paused = false;
    bool focused = true;
    bool quitRequested = false;
    std::vector<std::string> urls;
    std::map<int, std::function<void()>> quitting;
    std::map<int, std::function<void()>> lowMemory;
    std::map<int, std::function<void(bool)>> pause;
    std::map<int, std::function<void(bool)>> focus;
    int nextId = 1;
};

AppState& appState() {
    static AppState s;
    static ResetOnTestReset reset{"Application", [] { s = AppState{}; }};
    return s;
}

template <class Map, class... Args>
void fire(const Map& listeners, Args... args) {
    auto copy = listeners;
    for (auto& [id, fn] : copy)
        if (fn) fn(args...);
}

std::string defaultDataFolder(const AppIdentity& id) {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : "/tmp") / ".local" / "share";
    return (base / id.bundleId).string();
}

std::string defaultCacheFolder(const AppIdentity& id) {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ((ec ? std::filesystem::path("/tmp") : tmp) / (id.bundleId + "-cache")).string();
}

std::string besideExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "resources";
    buf[n] = 0;
    return (std::filesystem::path(buf).parent_path() / "resources").string();
}

void runHooks(StartupPhase phase) {
    std::vector<Hook> selected;
    for (auto& h : hooks())
        if (h.phase == phase) selected.push_back(h);
    std::stable_sort(selected.begin(), selected.end(), [](const Hook& a, const Hook& b) { return a.order < b.order; });
    for (auto& h : selected) {
        // Start-up steps are guarded one by one: a failure is logged and the next one runs.
        try {
            if (h.run) h.run();
        } catch (const std::exception& e) {
            Log::exception("Start-up hook " + h.name + " failed: " + e.what());
        }
    }
}

}  // namespace

StartupHook::StartupHook(StartupPhase phase, std::string name, std::function<void()> hook, int order) {
    Application::addStartupHook(phase, std::move(name), std::move(hook), order);
}

void Application::addStartupHook(StartupPhase phase, std::string name, std::function<void()> hook, int order) {
    auto& h = hooks();
    h.push_back({phase, std::move(name), std::move(hook), order, static_cast<int>(h.size())});
}

Application::Application(AppSettings settings) : m_Settings(std::move(settings)) {
    if (g_Current) Log::error("A second application was created; the newer one takes over");
    g_Current = this;
    if (m_Settings.clock) {
        Clock::install(m_Settings.clock);
        m_InstalledClock = true;
    }
    auto& app = appState();
    app.identity = m_Settings.identity;
    app.quitRequested = false;
    Log::setDevelopmentBuild(m_Settings.identity.developmentBuild);
    DataFolder::setPersistent(m_Settings.dataFolder.empty() ? defaultDataFolder(m_Settings.identity)
                                                            : m_Settings.dataFolder);
    DataFolder::setCache(m_Settings.cacheFolder.empty() ? defaultCacheFolder(m_Settings.identity)
                                                        : m_Settings.cacheFolder);
    Resources::setFolder(m_Settings.resourcesFolder.empty() ? besideExecutable() : m_Settings.resourcesFolder);
    detail::resetTime();
    m_LastReal = Clock::current().realSeconds();
    World::get();
}

Application::~Application() {
    if (g_Current == this) g_Current = nullptr;
    if (m_InstalledClock) Clock::install(nullptr);
}

Application* Application::current() { return g_Current; }

void Application::boot(std::string_view firstScene) {
    if (m_Booted) return;
    m_Booted = true;
    runHooks(StartupPhase::AfterCodeLoaded);
    runHooks(StartupPhase::BeforeFirstScene);
    if (!firstScene.empty()) SceneManager::loadSceneNow(firstScene);
    runHooks(StartupPhase::AfterFirstScene);
}

void Application::step(double realSeconds) {
    if (m_Quitting) return;
    if (!(realSeconds >= 0) || !std::isfinite(realSeconds)) realSeconds = 0;
    if (auto* v = dynamic_cast<VirtualClock*>(&Clock::current())) v->advance(realSeconds);
    runFrame(realSeconds);
}

void Application::stepMeasured() {
    if (m_Quitting) return;
    runFrame(Clock::current().realSeconds() - m_LastReal);
}

void Application::runHeadless(int64_t frames) {
    for (int64_t i = 0; i < frames && !m_Quitting; ++i) {
        int fps = targetFrameRate();
        step(fps > 0 ? 1.0 / fps : m_Settings.nominalFrameSeconds);
    }
}

void Application::runFrame(double realDelta) {
    auto wallStart = std::chrono::steady_clock::now();
    detail::TimeState& ts = detail::timeState();
    World& world = World::get();
    m_LastReal = Clock::current().realSeconds();

    double clamped = std::clamp(realDelta, 0.0, static_cast<double>(ts.maximumDeltaTime));
    ++ts.frameCount;
    ts.unscaledDeltaTime = static_cast<float>(clamped);
    // Sampled every frame so the smoothed value counts frames nobody reads it in.
    Time::smoothDeltaTime();
    ts.unscaledTime += clamped;
    double scaled = clamped * ts.timeScale;
    ts.deltaTime = static_cast<float>(scaled);
    ts.time += scaled;

    // Completions of work finished elsewhere, then scene loads.
    MainThreadQueue::drain();
    detail::runPendingSceneLoads();
    world.runStarts();

    // Fixed steps cover the scaled time in whole steps; none while the time scale is 0.
    ts.accumulator += scaled;
    const double fixed = ts.fixedDeltaTime;
    int steps = 0;
    while (ts.accumulator + 1e-7 >= fixed && steps < ts.maximumFixedSteps) {
        ts.accumulator -= fixed;
        ts.fixedTime += fixed;
        ++ts.fixedStepCount;
        ++steps;
        ts.inFixedStep = true;
        world.runFixedUpdate();
        detail::runFixedStepRoutines();
        ts.inFixedStep = false;
    }
    // Beyond the cap the backlog is dropped rather than carried into a spiral of slow frames.
    if (ts.accumulator >= fixed) ts.accumulator = std::fmod(ts.accumulator, fixed);
    if (ts.accumulator < 0) ts.accumulator = 0;

    world.runStarts();
    world.runUpdate();
    detail::runFrameRoutines();
    // Components enabled from here on get their first-frame callback next frame.
    world.runLateUpdate();
    detail::runEndOfFrameRoutines();
    world.flushDestroys();

    m_Stats.frames++;
    m_Stats.fixedSteps += steps;
    m_Stats.routinesResumed = routineStats().resumed;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    m_Stats.totalFrameSeconds += wall;
    m_Stats.worstFrameSeconds = std::max(m_Stats.worstFrameSeconds, wall);

    if (appState().quitRequested) quit();
}

void Application::pause(bool paused) {
    appState().paused = paused;
    World::get().broadcastPause(paused);
    fire(appState().pause, paused);
}

void Application::focus(bool focused) {
    appState().focused = focused;
    World::get().broadcastFocus(focused);
    fire(appState().focus, focused);
}

void Application::lowMemory() {
    World::get().broadcastLowMemory();
    fire(appState().lowMemory);
}

void Application::quit() {
    if (m_Quitting) return;
    m_Quitting = true;
    World& world = World::get();
    world.broadcastQuit();
    fire(appState().quitting);
    Settings::saveIfChanged();
    for (SceneObject* o : world.rootObjects(World::kPersistentScene)) Object::destroyImmediate(o);
    for (SceneObject* o : world.rootObjects(world.activeScene())) Object::destroyImmediate(o);
    world.forEachObject([](SceneObject& o) {
        if (!o.parent()) Object::destroyImmediate(&o);
    });
    world.flushDestroys();
}

void Application::requestQuit() { appState().quitRequested = true; }
bool Application::isPlaying() { return g_Current && !g_Current->m_Quitting; }
bool Application::isQuitting() { return g_Current && g_Current->m_Quitting; }

int Application::addQuittingListener(std::function<void()> listener) {
    int id = appState().nextId++;
    appState().quitting[id] = std::move(listener);
    return id;
}
int Application::addLowMemoryListener(std::function<void()> listener) {
    int id = appState().nextId++;
    appState().lowMemory[id] = std::move(listener);
    return id;
}
int Application::addPauseListener(std::function<void(bool)> listener) {
    int id = appState().nextId++;
    appState().pause[id] = std::move(listener);
    return id;
}
int Application::addFocusListener(std::function<void(bool)> listener) {
    int id = appState().nextId++;
    appState().focus[id] = std::move(listener);
    return id;
}
void Application::removeListener(int id) {
    auto& s = appState();
    s.quitting.erase(id);
    s.lowMemory.erase(id);
    s.pause.erase(id);
    s.focus.erase(id);
}

const AppIdentity& Application::identity() { return appState().identity; }
void Application::setSystemLanguage(std::string language) { appState().identity.systemLanguage = std::move(language); }
void Application::setTargetFrameRate(int fps) { appState().targetFrameRate = fps; }
int Application::targetFrameRate() { return appState().targetFrameRate; }
void Application::setNeverSleep(bool on) { appState().neverSleep = on; }
bool Application::neverSleep() { return appState().neverSleep; }
void Application::openUrl(std::string url) { appState().urls.push_back(std::move(url)); }
const std::vector<std::string>& Application::openedUrls() { return appState().urls; }
bool Application::paused() { return appState().paused; }
bool Application::focused() { return appState().focused; }

}  // namespace engine
