/*
 * Builds and tears down a whole application around a virtual clock, a scripted input and temporary
 * folders, and drives it frame by frame. The constructor resets the process registries, prepares
 * the folders and starts the application; restart() runs endApp() and startApp() again over the
 * same folders and clock. The destructor ends the application without quit() before it removes the
 * folders.
 */
#include "engine/testing/TestApp.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"

namespace engine::testing {

std::string makeTempFolder(std::string_view prefix) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp overwrites the six X characters in place, hence the writable, null-terminated copy
    // of the pattern.
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::string(buf.data());
}

TestApp::TestApp(TestAppOptions options) : m_Options(std::move(options)) {
    Log::setConsoleEcho(!m_Options.quietConsole);
    ProcessRegistry::resetAll();
    m_Clock = std::make_shared<VirtualClock>();
    if (m_Options.dataFolder.empty()) {
        m_DataFolder = makeTempFolder("ls-data");
        m_OwnsDataFolder = true;
    } else {
        m_DataFolder = m_Options.dataFolder;
    }
    m_CacheFolder = makeTempFolder("ls-cache");
    startApp();
}

TestApp::~TestApp() {
    endApp(false);
    if (!m_KeepFolders) {
        std::error_code ec;
        if (m_OwnsDataFolder) std::filesystem::remove_all(m_DataFolder, ec);
        std::filesystem::remove_all(m_CacheFolder, ec);
    }
    Log::setConsoleEcho(true);
}

void TestApp::startApp() {
    AppSettings settings;
    settings.identity = m_Options.identity;
    settings.dataFolder = m_DataFolder;
    settings.cacheFolder = m_CacheFolder;
    settings.resourcesFolder = m_Options.resourcesFolder;
    settings.clock = m_Clock;
    // A restarted app is a new process on the same device: nothing queued carries over.
    std::shared_ptr<PlatformBackend> backend = m_Options.backend ? m_Options.backend() : nullptr;
    // The cast gives null when the supplied backend is not a NullPlatform, and platform() must not
    // be called then. The scripted input below takes the uncast backend, so it works with either
    // kind.
    m_Platform = backend ? std::dynamic_pointer_cast<NullPlatform>(backend) : std::make_shared<NullPlatform>();
    m_Input = std::make_shared<ScriptedInput>(backend ? backend : m_Platform);
    settings.platform = m_Input;
    m_App = std::make_unique<Application>(settings);
}

void TestApp::endApp(bool graceful) {
    if (!m_App) return;
    if (graceful) m_App->quit();
    // The process ends: statics go first (objects without callbacks), then the application.
    ProcessRegistry::resetAll();
    m_App.reset();
}

void TestApp::boot(std::string_view firstScene) { m_App->boot(firstScene); }

void TestApp::step(double dt) { m_App->step(dt); }

void TestApp::runFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) m_App->step(dt);
}

bool TestApp::runUntil(const std::function<bool()>& condition, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        m_App->step(dt);
    }
    // Catches a condition that the last frame made true; with maxFrames at 0 this is the one
    // check, and no frame runs.
    return condition();
}

void TestApp::restart(bool graceful) {
    // m_Clock is made once in the constructor, so virtual time carries on across the restart.
    endApp(graceful);
    startApp();
}

}  // namespace engine::testing
