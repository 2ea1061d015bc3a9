#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/android/JavaObject.h"

namespace Larkspan::Mantle {

// The core library's gateway to the Android Java runtime: cached references to the activity,
// its package manager, this app's application information and the system locale, the class
// handles the device facts use, and a few utilities. References are made on first use and kept
// until the first low-memory notification of the run releases them all (Dispose).
// Main thread only. Java failures reach the caller (the device facts catch them), except in
// TargetAPI.
class AndroidBridge {
public:
    static constexpr std::int32_t MIN_TARGET_API = 31;

    // Class handles by fully qualified name, each made on first read.
    class Classes {
    public:
        static engine::JavaClass& EnginePlayer();
        static engine::JavaClass& Uri();
        static engine::JavaClass& Intent();
        static engine::JavaClass& ResolveInfo();
        static engine::JavaClass& ResolveInfoFlags();
        static engine::JavaClass& ApplicationInfoFlags();
        static engine::JavaClass& Locale();
    };

    static engine::JavaObject Activity();
    static engine::JavaObject PackageManager();
    static engine::JavaObject ApplicationInfo();
    static engine::JavaObject SystemLocale();

    // The app's target API level: read once, MIN_TARGET_API when it reads 0 or cannot be read.
    static std::int32_t TargetAPI();
    // The number before ".aab" in the build stamp's project version ("1234.aab" gives 1234); 0 when
    // there is none.
    static std::int32_t VersionCode();

    // The runnable runs later, on the Android UI thread.
    static void RunOnUIThread(std::shared_ptr<engine::JavaProxy> runnable);
    // Not cached: the caller owns and disposes them.
    static engine::JavaObject MakeUri(std::string_view uri);
    static engine::JavaObject MakeIntent(std::string_view intent, const engine::JavaArgs* args = nullptr);

    // The start-up hook (after the first scene): Dispose runs at the first low-memory notice.
    static void OnAppLaunch();
    // Releases every handle and reference and stops listening for low memory.
    static void Dispose();
};

}  // namespace Larkspan::Mantle
