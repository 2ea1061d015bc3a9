/*
 * Answers questions about the device from the Java utilities class, from the engine's identity and
 * profiler data, and from a routine that counts frames. Plug-in facts go through UtilitiesPlugin,
 * which yields null when the class is missing; the getters then log and return a neutral value. A
 * Java exception from a present class is not caught here and reaches the caller. The class handle,
 * device type and version text are cached on the singleton, and the frame routine refreshes
 * currentFPS there.
 */
#include "plugins/utils/DeviceInfoUtility.h"

#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/profiler/Profiler.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/util/SceneObjectApi.h"

#include <algorithm>
#include <cctype>

namespace Larkspan {

engine::JavaClass* DeviceInfoUtility::UtilitiesPlugin() {
    // A valid handle is kept for the bridge's life; a missing class is looked for again.
    if (!utilitiesPlugin || !utilitiesPlugin->valid()) utilitiesPlugin.emplace(UTILITIES_PLUGIN);
    return utilitiesPlugin->valid() ? &*utilitiesPlugin : nullptr;
}

DeviceInfoUtility::DeviceType DeviceInfoUtility::GetDeviceType() {
    // Editor doubles as the mark for not yet known, so only the other results are cached.
    if (deviceType != DeviceType::Editor) return deviceType;
    const engine::AppIdentity& identity = engine::Application::identity();
    if (identity.platform == engine::Platform::Android) return deviceType = DeviceType::Android;
    if (identity.platform != engine::Platform::IOS) return DeviceType::Editor;
    std::string model = identity.deviceModel;
    // Lower case makes the search independent of spelling: iPad8,1 becomes ipad8,1 and matches the
    // first test. The unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
    if (model.find("ipad") != std::string::npos) return deviceType = DeviceType::iPad;
    if (model.find("iphone") != std::string::npos) return deviceType = DeviceType::iPhone;
    if (model.find("ipod") != std::string::npos) return deviceType = DeviceType::iPod;
    return deviceType = DeviceType::Unknown;
}

const std::string& DeviceInfoUtility::SystemVersion() {
    if (systemVersion.empty()) {
        engine::JavaClass version("android.os.Build$VERSION");
        int level = 0;
        // The class handle is released on both paths. After a failure systemVersion is still
        // empty, so the next call reads again.
        try {
            level = version.getStatic<int>("SDK_INT");
        } catch (...) {
            version.dispose();
            throw;
        }
        version.dispose();
        systemVersion = std::to_string(level);
    }
    return systemVersion;
}

bool DeviceInfoUtility::IsOsVersionGreaterThanOrEqual(const std::string& minimumVersion) {
    // Compared as numbers: 30 against 9 is true, though as text 30 would sort first. stof reads
    // only the leading number, so 8.1.2 counts as 8.1.
    return !(std::stof(SystemVersion()) < std::stof(minimumVersion));
}

namespace {

// The plug-in's answer to a static call of no arguments, or the neutral value with its line.
template <class R>
R Ask(engine::JavaClass* plugin, const char* method, const char* error, R neutral) {
    if (!plugin) {
        LsDebug::LogError(error);
        return neutral;
    }
    return plugin->callStatic<R>(method);
}

}  // namespace

std::string DeviceInfoUtility::GetAndroidId() {
    return Ask<std::string>(UtilitiesPlugin(), "getAndroidId", "DeviceInfoUtility: GetAndroidId failed!", "");
}

std::string DeviceInfoUtility::GetAdvertisingId() {
    return Ask<std::string>(UtilitiesPlugin(), "getAdvertisingId", "DeviceInfoUtility: GetAdvertisingId failed!", "");
}

std::string DeviceInfoUtility::GetDeviceName() const { return engine::Application::identity().deviceModel; }

std::string DeviceInfoUtility::GetLanguageCode() {
    return Ask<std::string>(UtilitiesPlugin(), "getLanguageCode", "DeviceInfoUtility: GetLanguageCode failed!", "en");
}

std::string DeviceInfoUtility::GetDisplayCountry() {
    return Ask<std::string>(UtilitiesPlugin(), "getDisplayCountry", "DeviceInfoUtility: GetDisplayCountry failed!",
                            "United States");
}

std::string DeviceInfoUtility::GetRegion() {
    return Ask<std::string>(UtilitiesPlugin(), "getRegion", "DeviceInfoUtility: GetRegion failed!", "US");
}

std::vector<std::optional<std::string>> DeviceInfoUtility::GetDeviceSpace() {
    engine::JavaClass* plugin = UtilitiesPlugin();
    if (!plugin) {
        LsDebug::LogError("DeviceInfoUtility: GetDeviceSpace failed!");
        return {std::nullopt, std::nullopt};
    }
    const std::string answer = plugin->callStatic<std::string>("getDeviceSpace");
    std::vector<std::optional<std::string>> pieces;
    size_t start = 0;
    // The text 100,,200 gives 100, an empty piece and 200. The piece after the last comma is added
    // before the loop ends, so an empty answer yields one empty piece rather than none.
    while (true) {
        const size_t comma = answer.find(',', start);
        pieces.emplace_back(answer.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

int64_t DeviceInfoUtility::GetFreeSpaceMB(bool isExternalStorage) {
    engine::JavaClass* plugin = UtilitiesPlugin();
    if (!plugin) {
        LsDebug::LogError("DeviceInfoUtility: GetFreeSpaceMB failed!");
        return 0;
    }
    return plugin->callStatic<int64_t>("getFreeSpaceMB", isExternalStorage);
}

int64_t DeviceInfoUtility::GetTotalMemory() const {
    return static_cast<int64_t>(engine::Application::identity().systemMemoryMegabytes);
}

int64_t DeviceInfoUtility::GetMemoryUsed() {
    return Ask<int64_t>(UtilitiesPlugin(), "getMemoryUsed", "DeviceInfoUtility: GetMemoryUsed failed!", 0);
}

// Without the plug-in the used amount is 0, so the whole total comes back as available.
int64_t DeviceInfoUtility::GetAvailableMemory() { return GetTotalMemory() - GetMemoryUsed(); }

float DeviceInfoUtility::GetTotalReservedMemoryMB() const {
    // The division is done in whole numbers before the cast, so 1,572,864 bytes gives 1, not 1.5.
    return static_cast<float>(engine::Profiler::totalReservedMemory() / 1'048'576);
}

void DeviceInfoUtility::StartCalculateFPS() {
    if (calculateFpsCoroutine.running()) return;
    calculateFpsCoroutine = SceneObjectApi::LsStartCoroutine(HostHandle(GlobalContext::Instance()), CalculateFPS());
}

void DeviceInfoUtility::StopCalculateFPS() {
    // currentFPS is left alone, so the last measured rate can still be read after the stop.
    calculateFpsCoroutine.stop();
    calculateFpsCoroutine.reset();
}

engine::Routine DeviceInfoUtility::CalculateFPS() {
    int frameCount = 0;
    float timer = 0.0f;
    while (true) {
        // Frames of 0.4 s bring timer to 1.2 after three passes; the fourth then stores 3 / 1.2 =
        // 2.5. Dividing only once timer has reached 1 also rules out a zero divisor.
        if (timer < 1.0f) {
            ++frameCount;
            timer += engine::Time::deltaTime();
        } else {
            // Each window holds at least a second of frames; the frame that closes it is in none.
            currentFPS = static_cast<float>(frameCount) / timer;
            frameCount = 0;
            timer = 0.0f;
        }
        co_await engine::nextFrame();
    }
}

}  // namespace Larkspan
