#pragma once

#include "engine/android/JavaObject.h"
#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// The device facts of the utilities plug-in and the platform, and the frame-rate counter.
// Without the plug-in its facts are neutral with one error line each.
class DeviceInfoUtility : public Singleton<DeviceInfoUtility> {
public:
    static constexpr const char* UTILITIES_PLUGIN = "com.larkspan.trellis.utils.Utilities";

    enum class DeviceType : int { Unknown = 0, Editor = 1, iPhone = 2, iPod = 3, iPad = 4, Android = 5 };

    // Android, or the iOS model's kind; Editor elsewhere (asked again on every call).
    DeviceType GetDeviceType();
    // The Android API level as decimal text, read once.
    const std::string& SystemVersion();
    // False only when the system's number is below the given one; a given text that is no number
    // raises std::invalid_argument.
    bool IsOsVersionGreaterThanOrEqual(const std::string& minimumVersion);

    std::string GetAndroidId();         // "" without the plug-in
    std::string GetAdvertisingId();     // ""
    std::string GetDeviceName() const;  // the device model
    std::string GetLanguageCode();      // "en"
    std::string GetDisplayCountry();    // "United States"
    std::string GetRegion();            // "US"
    // The plug-in's text split at every comma, empty pieces kept; two absent texts without it.
    std::vector<std::optional<std::string>> GetDeviceSpace();
    int64_t GetFreeSpaceMB(bool isExternalStorage);  // 0
    int64_t GetTotalMemory() const;                  // the system's memory, in megabytes
    int64_t GetMemoryUsed();                         // 0
    int64_t GetAvailableMemory();
    // Whole megabytes of the process's reserved memory (truncated), as a float.
    float GetTotalReservedMemoryMB() const;

    // The frame-rate routine on the global context, so that it outlives scene loads; a second
    // start while it runs does nothing.
    void StartCalculateFPS();
    void StopCalculateFPS();
    // Frames per second of the last window of at least one second; 0 until the first closes.
    float CurrentFPS() const { return currentFPS; }

private:
    engine::JavaClass* UtilitiesPlugin();
    engine::Routine CalculateFPS();

    std::optional<engine::JavaClass> utilitiesPlugin;
    std::string systemVersion;
    engine::RoutineHandle calculateFpsCoroutine;
    float currentFPS = 0.0f;
    DeviceType deviceType = DeviceType::Editor;
};

}  // namespace Larkspan
