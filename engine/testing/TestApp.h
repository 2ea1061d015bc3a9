#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/input/ScriptedInput.h"
#include "engine/loop/Application.h"
#include "engine/loop/Clock.h"
#include "engine/platform/NullPlatform.h"

namespace engine::testing {

struct TestAppOptions {
    // A development build whatever the build kind, so a suite built as a release runs alike;
    // a test of release behaviour says so.
    AppIdentity identity = developmentIdentity();
    // Reuse a data folder (a restarted app); empty makes a fresh temporary one.
    std::string dataFolder;
    std::string resourcesFolder;
    // Lines still reach LogCapture; only the console copy is silenced.
    bool quietConsole = true;
    // The backend the scripted input stands in front of, made at each start (a window's, say);
    // empty makes the headless one.
    std::function<std::shared_ptr<PlatformBackend>()> backend;

    static AppIdentity developmentIdentity() {
        AppIdentity identity;
        identity.developmentBuild = true;
        return identity;
    }
};

// A fresh application for one test: every process-wide registry reset, a virtual clock, a fresh
// temporary data and cache folder (removed at the end unless kept), console echo off. One at a
// time: making one resets the whole process, so a second one would wipe the first one's world.
//   engine::testing::TestApp app;
//   app.boot("Game");
//   app.step(0.016);
//   app.runFrames(10);
//   EXPECT_TRUE(app.runUntil([&] { return done; }, 100));
class TestApp {
public:
    explicit TestApp(TestAppOptions options = {});
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    Application& app() { return *m_App; }
    VirtualClock& clock() { return *m_Clock; }
    // The headless backend the app runs on: queue lifecycle notifications and input on it, and
    // the next frame delivers them. Only without another backend in the options.
    NullPlatform& platform() { return *m_Platform; }
    // The backend behind the scripted input, whichever it is.
    PlatformBackend& backend() { return m_Input->inner(); }
    // A scripted finger and back key in front of that backend: `app.input().tap(p, frame)`.
    ScriptedInput& input() { return *m_Input; }
    const std::string& dataFolder() const { return m_DataFolder; }
    const std::string& cacheFolder() const { return m_CacheFolder; }

    // Runs the start-up hooks and builds the first scene (registered beforehand).
    void boot(std::string_view firstScene = {});
    // One frame of dt seconds.
    void step(double dt = kFrame);
    void runFrames(int frames, double dt = kFrame);
    // Steps until the condition holds (checked before each frame); false when maxFrames passed.
    bool runUntil(const std::function<bool()>& condition, int maxFrames, double dt = kFrame);
    // Quits (gracefully: onQuit, settings saved) or kills the app, resets the process, and starts
    // a new application on the same data folder; boot it again when needed.
    void restart(bool graceful = true);
    // Keeps the data folder on disk after the test (for a later TestApp to reuse).
    void keepDataFolder() { m_KeepFolders = true; }

    static constexpr double kFrame = 1.0 / 60.0;

private:
    void startApp();
    void endApp(bool graceful);
    TestAppOptions m_Options;
    std::shared_ptr<VirtualClock> m_Clock;
    std::shared_ptr<NullPlatform> m_Platform;
    std::shared_ptr<ScriptedInput> m_Input;
    std::unique_ptr<Application> m_App;
    std::string m_DataFolder;
    std::string m_CacheFolder;
    bool m_OwnsDataFolder = false;
    bool m_KeepFolders = false;
};

// Makes a fresh empty temporary folder and returns its path.
std::string makeTempFolder(std::string_view prefix = "ls-test");

}  // namespace engine::testing
