/*
 * Runs a program from start-up through its frames to shutdown. The constructor sets up clock, log
 * and folders, boot() runs the start-up hooks around the first scene, and step(), stepMeasured()
 * and runHeadless() each feed a time delta to runFrame(). A frame runs its phases in a fixed order
 * under an in-frame flag; a quit asked for meanwhile is only noted and carried out once the frame
 * is over. Identity, flags and signals live in one process-wide AppState, which the static
 * functions use without needing an Application object.
 */
#include "engine/loop/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/loop/Time.h"
#include "engine/loop/TimeState.h"
#include "engine/platform/NullPlatform.h"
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

// The newest application, or null when there is none; not owned.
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
    // A function-local static, so hooks registered by static objects in other source files find
    // the list already constructed.
    static std::vector<Hook> h;
    return h;
}

// The initial values are also what a test reset returns to, since it assigns a fresh AppState.
struct AppState {
    AppIdentity identity;
    // Zero or less means no target, and runHeadless() then uses the nominal frame length from the
    // settings.
    int targetFrameRate = -1;
    bool neverSleep = false;
    bool paused = false;
    bool focused = true;
    bool quitRequested = false;
    std::vector<std::string> urls;
    Signal<> quitting;
    Signal<> lowMemory;
    Signal<bool> pause;
    Signal<bool> focus;
    Signal<const PointerEvent&> pointer;
    Signal<const KeyEvent&> key;
    Signal<std::string_view> text;
    Signal<const WheelEvent&> wheel;
};

AppState& appState() {
    static AppState s;
    static ResetOnTestReset reset{"Application", [] { s = AppState{}; }};
    return s;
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
    // The overload with an error code reports a missing temporary folder instead of throwing, and
    // /tmp is used then.
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ((ec ? std::filesystem::path("/tmp") : tmp) / (id.bundleId + "-cache")).string();
}

std::string besideExecutable() {
    char buf[4096];
    // readlink() adds no terminator, so one byte is kept free for it. Where the link cannot be
    // read, the relative name "resources" is used, which depends on the working directory.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "resources";
    buf[n] = 0;
    return (std::filesystem::path(buf).parent_path() / "resources").string();
}

void runHooks(StartupPhase phase) {
    // Works on copies, so a hook may register further hooks without disturbing this loop. One
    // added for the phase now running is not part of this pass.
    std::vector<Hook> selected;
    for (auto& h : hooks())
        if (h.phase == phase) selected.push_back(h);
    // Lower orders run first and the stable sort keeps registration order among equals: hooks
    // registered with orders 5, 0, 5 run as second, first, third.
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

// What the platform backend reports at the start of a frame, passed on as if called directly.
class PlatformReceiver final : public PlatformEvents {
public:
    explicit PlatformReceiver(Application& app) : m_App(app) {}
    void pause(bool paused) override { m_App.pause(paused); }
    void focus(bool focused) override { m_App.focus(focused); }
    void lowMemory() override { m_App.lowMemory(); }
    // Events are polled inside a frame, so this only sets the flag; runFrame() quits when the
    // frame has ended.
    void quitRequested() override { Application::requestQuit(); }
    void pointer(const PointerEvent& event) override { appState().pointer.emit(event); }
    void key(const KeyEvent& event) override { appState().key.emit(event); }
    void text(std::string_view utf8) override { appState().text.emit(utf8); }
    void wheel(const WheelEvent& event) override { appState().wheel.emit(event); }
    void reachability(Reachability reachability) override { Internet::setReachability(reachability); }

private:
    Application& m_App;
};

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
    // From here on the platform is never null, and the frame code uses it unchecked.
    if (!m_Settings.platform) m_Settings.platform = std::make_shared<NullPlatform>();
    // A clock from the settings wins over the platform's. If neither gives one, the current clock
    // stays, and the destructor has nothing to undo.
    if (auto clock = m_Settings.clock ? m_Settings.clock : m_Settings.platform->clock()) {
        Clock::install(std::move(clock));
        m_InstalledClock = true;
    }
    auto& app = appState();
    app.identity = m_Settings.identity;
    // The state outlives an application, so a request left from an earlier one would end this one
    // after its first frame.
    app.quitRequested = false;
    Log::setDevelopmentBuild(m_Settings.identity.developmentBuild);
    // A player's build writes each line alone: traces are for development builds.
    if (!m_Settings.identity.developmentBuild)
        for (LogLevel level : {LogLevel::Error, LogLevel::Assert, LogLevel::Exception})
            Log::setStackTraceMode(level, StackTraceMode::None);
    DataFolder::setPersistent(m_Settings.dataFolder.empty() ? defaultDataFolder(m_Settings.identity)
                                                            : m_Settings.dataFolder);
    DataFolder::setCache(m_Settings.cacheFolder.empty() ? defaultCacheFolder(m_Settings.identity)
                                                        : m_Settings.cacheFolder);
    Resources::setFolder(m_Settings.resourcesFolder.empty() ? besideExecutable() : m_Settings.resourcesFolder);
    detail::resetTime();
    // Read after the clock is installed, so the first stepMeasured() measures from here on the
    // right clock.
    m_LastReal = Clock::current().realSeconds();
    World::get();
}

Application::~Application() {
    // An older application destroyed after a newer one took over must not clear the newer one's
    // pointer.
    if (g_Current == this) g_Current = nullptr;
    if (m_InstalledClock) Clock::install(nullptr);
}

Application* Application::current() { return g_Current; }

void Application::boot(std::string_view firstScene) {
    if (m_Booted) return;
    // Set before the hooks run, so a hook that calls boot() again returns at once. With an empty
    // scene name nothing is loaded, but the hooks of the last phase still run.
    m_Booted = true;
    runHooks(StartupPhase::AfterCodeLoaded);
    runHooks(StartupPhase::BeforeFirstScene);
    if (!firstScene.empty()) SceneManager::loadSceneNow(firstScene);
    runHooks(StartupPhase::AfterFirstScene);
}

void Application::step(double realSeconds) {
    if (m_Quitting) return;
    // The negated comparison also catches NaN, which is not >= 0. Negative, NaN and infinite
    // deltas all become a frame of zero length.
    if (!(realSeconds >= 0) || !std::isfinite(realSeconds)) realSeconds = 0;
    // A virtual clock moves only when told to, so it is advanced before the frame reads it. Other
    // clocks are left to run on their own.
    if (auto* v = dynamic_cast<VirtualClock*>(&Clock::current())) v->advance(realSeconds);
    runFrame(realSeconds);
}

void Application::stepMeasured() {
    if (m_Quitting) return;
    // runPhases() sets m_LastReal as it begins, so the delta spans from the start of one frame to
    // the start of the next.
    runFrame(Clock::current().realSeconds() - m_LastReal);
}

void Application::runHeadless(int64_t frames) {
    for (int64_t i = 0; i < frames && !m_Quitting; ++i) {
        int fps = targetFrameRate();
        // Asks the platform for the wanted length and uses the length it returns: a target of 50
        // asks for 0.02 seconds.
        double seconds = m_Settings.platform->waitForFrame(fps > 0 ? 1.0 / fps : m_Settings.nominalFrameSeconds);
        if (!(seconds >= 0) || !std::isfinite(seconds)) seconds = 0;
        runFrame(seconds);
    }
}

void Application::runFrame(double realDelta) {
    {
        // Clears the flag even if a phase throws. The enclosing block must close before quit() is
        // called, because with the flag still set quit() would only note the request again.
        struct InFrame {
            bool& flag;
            explicit InFrame(bool& f) : flag(f) { flag = true; }
            ~InFrame() { flag = false; }
        } inFrame(m_InFrame);
        runPhases(realDelta);
    }
    // A quit asked for during the frame (or requested by game code) happens now it has ended.
    if (appState().quitRequested) quit();
}

void Application::runPhases(double realDelta) {
    auto wallStart = std::chrono::steady_clock::now();
    detail::TimeState& ts = detail::timeState();
    World& world = World::get();
    m_LastReal = Clock::current().realSeconds();

    // Limits what a long stall can do: with a maximum of 0.25, a pause of 3 seconds counts as
    // 0.25. A negative delta becomes 0.
    double clamped = std::clamp(realDelta, 0.0, static_cast<double>(ts.maximumDeltaTime));
    ++ts.frameCount;
    ts.unscaledDeltaTime = static_cast<float>(clamped);
    // Sampled every frame so the smoothed value counts frames nobody reads it in.
    Time::smoothDeltaTime();
    ts.unscaledTime += clamped;
    // With a time scale of 0.5, a frame of 0.02 seconds adds 0.02 to unscaledTime but 0.01 to
    // time.
    double scaled = clamped * ts.timeScale;
    ts.deltaTime = static_cast<float>(scaled);
    ts.time += scaled;

    // What the platform reports and the input systems, then completions of work finished
    // elsewhere and scene loads.
    PlatformReceiver receiver(*this);
    m_Settings.platform->pollEvents(receiver);
    FrameSystems::run(FramePoint::Input);
    MainThreadQueue::drain();
    detail::runPendingSceneLoads();
    // Comes after the scene loads, so what they bring in can start before the first fixed step.
    world.runStarts();

    // Fixed steps cover the scaled time in whole steps; none while the time scale is 0.
    ts.accumulator += scaled;
    const double fixed = ts.fixedDeltaTime;
    int steps = 0;
    // Steps of 0.02 with 0.05 accumulated run twice and carry 0.01 over. The small tolerance keeps
    // rounding from pushing a step that is due into the next frame.
    while (ts.accumulator + 1e-7 >= fixed && steps < ts.maximumFixedSteps) {
        ts.accumulator -= fixed;
        ts.fixedTime += fixed;
        ++ts.fixedStepCount;
        ++steps;
        // Set for the whole step, so code run by the world, the frame systems or the routines can
        // tell it is in a fixed step.
        ts.inFixedStep = true;
        world.runFixedUpdate();
        FrameSystems::run(FramePoint::FixedStep);
        detail::runFixedStepRoutines();
        ts.inFixedStep = false;
    }
    // Beyond the cap the backlog is dropped rather than carried into a spiral of slow frames.
    if (ts.accumulator >= fixed) ts.accumulator = std::fmod(ts.accumulator, fixed);
    // The tolerance can let a step run slightly early, which leaves a tiny negative remainder.
    if (ts.accumulator < 0) ts.accumulator = 0;

    // A second pass, for what the fixed steps may have added, before the update.
    world.runStarts();
    world.runUpdate();
    detail::runFrameRoutines();
    FrameSystems::run(FramePoint::AfterUpdate);
    // Components enabled from here on get their first-frame callback next frame.
    world.runLateUpdate();
    FrameSystems::run(FramePoint::Layout);
    FrameSystems::run(FramePoint::Draw);
    m_Settings.platform->present();
    detail::runEndOfFrameRoutines();
    // Comes after all other phases, so pending destroys are carried out when no phase of this
    // frame is still to run.
    world.flushDestroys();

    m_Stats.frames++;
    m_Stats.fixedSteps += steps;
    m_Stats.routinesResumed = routineStats().resumed;
    // Measured around the whole frame, so time spent waiting in present() counts too.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    m_Stats.totalFrameSeconds += wall;
    m_Stats.worstFrameSeconds = std::max(m_Stats.worstFrameSeconds, wall);
}

void Application::pause(bool paused) {
    // Stored first, so components and listeners that ask paused() during the call see the new
    // value. Components hear of it before listeners; focus() keeps the same order.
    appState().paused = paused;
    World::get().broadcastPause(paused);
    appState().pause.emit(paused);
}

void Application::focus(bool focused) {
    appState().focused = focused;
    World::get().broadcastFocus(focused);
    appState().focus.emit(focused);
}

void Application::lowMemory() {
    World::get().broadcastLowMemory();
    appState().lowMemory.emit();
}

void Application::quit() {
    if (m_Quitting) return;
    // Destroying everything while the frame walks its lists would free what it is about to call.
    if (m_InFrame) {
        appState().quitRequested = true;
        return;
    }
    // Set before anything is told, so isQuitting() already holds for the handlers and a handler
    // calling quit() returns at once.
    m_Quitting = true;
    World& world = World::get();
    world.broadcastQuit();
    appState().quitting.emit();
    // After the components and listeners have had their say, so settings they change while
    // quitting are saved as well.
    Settings::saveIfChanged();
    for (SceneObject* o : world.rootObjects(World::kPersistentScene)) Object::destroyImmediate(o);
    for (SceneObject* o : world.rootObjects(world.activeScene())) Object::destroyImmediate(o);
    // Picks up root objects that belong to neither the persistent nor the active scene.
    world.forEachObject([](SceneObject& o) {
        if (!o.parent()) Object::destroyImmediate(&o);
    });
    world.flushDestroys();
}

// Works without an application and from inside a frame; the next frame to end carries it out.
void Application::requestQuit() { appState().quitRequested = true; }
bool Application::quitRequested() const { return appState().quitRequested; }
// Holds from construction on, even before boot(). Without an application both this and
// isQuitting() are false.
bool Application::isPlaying() { return g_Current && !g_Current->m_Quitting; }
bool Application::isQuitting() { return g_Current && g_Current->m_Quitting; }

// The signals belong to the process-wide state, so listeners can be added before an application
// exists.
Connection Application::addQuittingListener(std::function<void()> listener) {
    return appState().quitting.connect(std::move(listener));
}
Connection Application::addLowMemoryListener(std::function<void()> listener) {
    return appState().lowMemory.connect(std::move(listener));
}
Connection Application::addPauseListener(std::function<void(bool)> listener) {
    return appState().pause.connect(std::move(listener));
}
Connection Application::addFocusListener(std::function<void(bool)> listener) {
    return appState().focus.connect(std::move(listener));
}
Connection Application::addPointerListener(std::function<void(const PointerEvent&)> listener) {
    return appState().pointer.connect(std::move(listener));
}
Connection Application::addKeyListener(std::function<void(const KeyEvent&)> listener) {
    return appState().key.connect(std::move(listener));
}
Connection Application::addTextListener(std::function<void(std::string_view)> listener) {
    return appState().text.connect(std::move(listener));
}
Connection Application::addWheelListener(std::function<void(const WheelEvent&)> listener) {
    return appState().wheel.connect(std::move(listener));
}

const AppIdentity& Application::identity() { return appState().identity; }
// The constructor copies the whole identity from the settings, so a language set before it runs is
// replaced.
void Application::setSystemLanguage(std::string language) { appState().identity.systemLanguage = std::move(language); }
void Application::setTargetFrameRate(int fps) { appState().targetFrameRate = fps; }
int Application::targetFrameRate() { return appState().targetFrameRate; }
void Application::setNeverSleep(bool on) { appState().neverSleep = on; }
bool Application::neverSleep() { return appState().neverSleep; }
// Only records the address for openedUrls(); nothing is launched here.
void Application::openUrl(std::string url) { appState().urls.push_back(std::move(url)); }
const std::vector<std::string>& Application::openedUrls() { return appState().urls; }
bool Application::paused() { return appState().paused; }
bool Application::focused() { return appState().focused; }

}  // namespace engine
