/*
 * Answers calls to two Java plug-in classes from one process-wide NativePlugins object. install
 * finds the class in a small table and runs its define function, which registers the static
 * methods with JavaRuntime. The scripted answers are read from the shared object, or from
 * AndroidSystem for the ids, language and region, when a call arrives, so a test may change them
 * before or after installing.
 */
#include "engine/android/NativePlugins.h"

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaRuntime.h"
#include "engine/core/ProcessRegistry.h"

namespace engine {

NativePlugins& NativePlugins::current() {
    static NativePlugins s;
    // Registered once, on the first call of current. The reset assigns a fresh value to the same
    // object, so references to it stay valid while its fields return to their initial answers.
    static ResetOnTestReset reset{"engine.NativePlugins", [] { s = NativePlugins{}; }};
    return s;
}

namespace {

NativePlugins::Utilities& utilities() { return NativePlugins::current().utilities; }

// A static method of no arguments answering a scripted fact.
template <class Read>
JavaMethod fact(Read read) {
    // The closure keeps the reader, not its result, so each call sees the value of that moment.
    return [read](const JavaCall& call) {
        call.expectArity(0);
        return JavaValue(read());
    };
}

void defineUtilities() {
    JavaRuntime::define(NativePlugins::kUtilities)
        .staticMethod("isPackageInstalled",
                      [](const JavaCall& call) {
                          call.expectArity(1);
                          return JavaValue(utilities().installedPackages.count(call.string(0)) != 0);
                      })
        .staticMethod("getAppElapsedTime", fact([] { return utilities().appElapsedMilliseconds; }))
        .staticMethod("getAndroidBrowser", fact([] { return utilities().browser; }))
        .staticMethod("getRefreshRate", fact([] { return utilities().refreshRate; }))
        .staticMethod("getAndroidId", fact([] {
                          const auto& strings = AndroidSystem::current().secureStrings;
                          auto it = strings.find("android_id");
                          // A device without the setting answers an empty text instead of failing.
                          return it == strings.end() ? std::string() : it->second;
                      }))
        .staticMethod("getAdvertisingId", fact([] { return AndroidSystem::current().advertisingId; }))
        .staticMethod("getLanguageCode", fact([] { return AndroidSystem::current().language; }))
        .staticMethod("getDisplayCountry", fact([] { return utilities().displayCountry; }))
        .staticMethod("getRegion", fact([] { return AndroidSystem::current().country; }))
        .staticMethod("getDeviceSpace", fact([] { return utilities().deviceSpace; }))
        .staticMethod("getFreeSpaceMB",
                      [](const JavaCall& call) {
                          call.expectArity(1);
                          return JavaValue(call.boolean(0) ? utilities().externalFreeSpaceMB : utilities().freeSpaceMB);
                      })
        .staticMethod("getMemoryUsed", fact([] { return utilities().memoryUsedMB; }))
        .staticMethod("doRestart", [](const JavaCall& call) {
            call.expectArity(1);
            // The argument is fetched but its value is unused: nothing restarts here, and the call
            // returns an empty value.
            call.int32(0);
            return JavaValue();
        });
}

void defineExitInfo() {
    JavaRuntime::define(NativePlugins::kExitInfo).staticMethod("getApplicationExitInfo", [](const JavaCall& call) {
        call.expectArity(1);
        call.int32(0);
        return JavaValue(NativePlugins::current().exitInfo.reply);
    });
}

struct Entry {
    const char* className;
    void (*define)();
};
constexpr Entry kCatalogue[] = {{NativePlugins::kUtilities, defineUtilities}, {NativePlugins::kExitInfo, defineExitInfo}};

}  // namespace

bool NativePlugins::install(std::string_view className) {
    for (const Entry& entry : kCatalogue) {
        if (className != entry.className) continue;
        // Drops an earlier definition first, so installing the same class twice starts it over
        // from the definition here.
        JavaRuntime::remove(className);
        entry.define();
        return true;
    }
    return false;
}

std::vector<std::string> NativePlugins::catalogue() {
    std::vector<std::string> names;
    for (const Entry& entry : kCatalogue) names.emplace_back(entry.className);
    return names;
}

}  // namespace engine
