#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Build.h"
#include "engine/event/Signal.h"
#include "engine/loop/Clock.h"
#include "engine/platform/PlatformBackend.h"

namespace engine {

enum class Platform { Headless, Desktop, Android, IOS, Editor };
std::string_view platformName(Platform platform);

// The operating system's family, numbered as the platform numbers it; phones are Other.
enum class OperatingSystemFamily { Other = 0, MacOS = 1, Windows = 2, Linux = 3 };

// The device and app identity, fixed by the application's settings; headless it is just recorded.
struct AppIdentity {
    std::string deviceId = "headless-device";
    std::string bundleId = "com.larkspan.game";
    std::string appVersion = "1.0.0";
    Platform platform = Platform::Headless;
    bool developmentBuild = kBuiltForDevelopment;
    // The device as the platform describes it; the framework puts these into its reports.
    std::string deviceModel = "Headless Model";
    std::string deviceName = "Headless Device";
    // The platform's own description, e.g. "Android OS 13 / API-33 (TQ3A.230805.001)".
    std::string operatingSystem = "Headless OS";
    OperatingSystemFamily operatingSystemFamily = OperatingSystemFamily::Other;
    bool operatingSystemIs64Bit = true;
    // The language's English name, e.g. "English", "French", "ChineseSimplified".
    std::string systemLanguage = "English";
    // The hardware as the system reports it; the live facts (screen, memory in use, haptics)
    // are engine::Device's.
    std::string processorType = "x86-64";          // e.g. "ARM64 FP ASIMD AES"
    int processorCount = 8;
    int processorFrequencyMhz = 2400;
    std::string graphicsDeviceName = "Null Device";  // e.g. "Adreno (TM) 730"
    std::string graphicsDeviceVendor = "Null Vendor";  // e.g. "Qualcomm"
    std::string graphicsDeviceVersion = "Null 1.0";  // e.g. "OpenGL ES 3.2 V@0615.0"
    // 1 is the lowest graphics tier, 3 the highest.
    int graphicsTier = 3;
    // Whether the graphics device draws many copies of one mesh in one call.
    bool supportsInstancing = true;
    int systemMemoryMegabytes = 4096;
};

struct AppSettings {
    AppIdentity identity;
    // The persistent data folder and the cache folder; empty picks a folder under $HOME
    // (data) and the system temp folder (cache).
    std::string dataFolder;
    std::string cacheFolder;
    // Built-in resources; empty looks for "resources" beside the executable.
    std::string resourcesFolder;
    // Headless frames are this long unless a target frame rate is set.
    double nominalFrameSeconds = 1.0 / 60.0;
    // Null keeps the backend's clock (the null backend keeps the installed one: the system
    // clock unless a test installed one).
    std::shared_ptr<Clock> clock;
    // What the application runs on; null makes the headless one (NullPlatform).
    std::shared_ptr<PlatformBackend> platform;
};

// When start-up hooks run, in this order, once per application.
enum class StartupPhase {
    AfterCodeLoaded,   // as soon as the code is loaded, before anything else
    BeforeFirstScene,  // after that, before the first scene is built
    AfterFirstScene,   // after the first scene's objects are created, before its first frame
};

// Registers a start-up hook for the life of the process (hooks are code, so a test reset keeps
// them). Within a phase, lower order first, then registration order.
struct StartupHook {
    StartupHook(StartupPhase phase, std::string name, std::function<void()> hook, int order = 0);
};

// The application and its frame loop. One at a time; Application::current() is it.
// One frame, in order: the platform's lifecycle notifications and input, then the Input systems;
// the main-thread queue and pending scene loads; first-frame callbacks; zero or more fixed steps
// (fixed callbacks, FixedStep systems, routines waiting for the fixed step); per-frame callbacks;
// routines waiting for the next frame, time or a condition; AfterUpdate systems; after-update
// callbacks; Layout and Draw systems; the platform presents the frame; end-of-frame routines;
// deferred destroys. Systems are what modules register at those points (FrameSystems.h).
class Application {
public:
    explicit Application(AppSettings settings = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* current();

    static void addStartupHook(StartupPhase phase, std::string name, std::function<void()> hook,
                               int order = 0);

    // Runs the start-up hooks and builds the first scene (empty: no scene is loaded).
    void boot(std::string_view firstScene = {});
    bool booted() const { return m_Booted; }

    // One frame of `realSeconds` measured time; with a virtual clock the clock moves by that much.
    void step(double realSeconds);
    // One frame with the time measured on the clock since the last frame.
    void stepMeasured();
    // Runs `frames` frames paced by the platform backend, each asked to be of the nominal
    // length (or 1 / target frame rate); the null backend runs them back to back. Stops early
    // when quit is requested.
    void runHeadless(int64_t frames);

    // Lifecycle notifications; the platform backend reports them at the start of a frame.
    void pause(bool paused);
    void focus(bool focused);
    void lowMemory();
    // Quit: components get onQuit, quitting listeners run, the settings store is saved, then every
    // object is destroyed. After it no frame runs. Called inside a frame, it takes effect when the
    // frame has ended.
    void quit();
    bool quitting() const { return m_Quitting; }
    bool quitRequested() const;
    // Game code asks to quit; the loop quits after the current frame.
    static void requestQuit();
    static bool isPlaying();
    static bool isQuitting();

    // Listeners for platform notifications, process-wide until disconnected or reset.
    static Connection addQuittingListener(std::function<void()> listener);
    static Connection addLowMemoryListener(std::function<void()> listener);
    static Connection addPauseListener(std::function<void(bool)> listener);
    static Connection addFocusListener(std::function<void(bool)> listener);
    // Input as the platform reports it, at the start of the frame before any component runs.
    static Connection addPointerListener(std::function<void(const PointerEvent&)> listener);
    static Connection addKeyListener(std::function<void(const KeyEvent&)> listener);
    static Connection addTextListener(std::function<void(std::string_view)> listener);
    static Connection addWheelListener(std::function<void(const WheelEvent&)> listener);

    // Identity and platform settings; recorded when headless.
    static const AppIdentity& identity();
    // The player can change the device language while the app runs; the platform reports it here.
    static void setSystemLanguage(std::string language);
    static void setTargetFrameRate(int fps);
    static int targetFrameRate();
    static void setNeverSleep(bool on);
    static bool neverSleep();
    static void openUrl(std::string url);
    static const std::vector<std::string>& openedUrls();
    static bool paused();
    static bool focused();

    const AppSettings& settings() const { return m_Settings; }
    PlatformBackend& platform() const { return *m_Settings.platform; }

    struct Stats {
        int64_t frames = 0;
        int64_t fixedSteps = 0;
        int64_t routinesResumed = 0;
        double totalFrameSeconds = 0;  // wall time spent inside frames
        double worstFrameSeconds = 0;
    };
    const Stats& stats() const { return m_Stats; }

private:
    void runFrame(double realDelta);
    void runPhases(double realDelta);
    AppSettings m_Settings;
    bool m_InstalledClock = false;
    bool m_Booted = false;
    bool m_Quitting = false;
    bool m_InFrame = false;
    double m_LastReal = 0;
    Stats m_Stats;
};

}  // namespace engine
