/*
 * Creates Java class handles and object references on first use and holds them in one shared state
 * until they are released. The object references build on each other: application information asks
 * the package manager, which asks the activity, which is read from the player class. A start-up
 * hook subscribes to low-memory notices, and the first notice disposes the handles and references
 * and ends the subscription. Later reads simply create them again.
 */
#include "mantle/Static/AndroidBridge.h"

#include <charconv>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "engine/android/AndroidSystem.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/event/Signal.h"
#include "engine/loop/Application.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/GitStamp.h"

namespace Larkspan::Mantle {

namespace {

// An empty optional means not made yet. Dispose clears the handles and references but leaves the
// target API level, a plain number, in place.
struct BridgeState {
    std::optional<engine::JavaClass> s_EnginePlayer;
    std::optional<engine::JavaClass> s_Uri;
    std::optional<engine::JavaClass> s_Intent;
    std::optional<engine::JavaClass> s_ResolveInfo;
    std::optional<engine::JavaClass> s_ResolveInfoFlags;
    std::optional<engine::JavaClass> s_ApplicationInfoFlags;
    std::optional<engine::JavaClass> s_Locale;
    std::optional<engine::JavaObject> s_Activity;
    std::optional<engine::JavaObject> s_PackageManager;
    std::optional<engine::JavaObject> s_ApplicationInfo;
    std::optional<engine::JavaObject> s_SystemLocal;
    std::optional<std::int32_t> s_TargetAPI;
    engine::ScopedConnection s_LowMemory;
};

BridgeState& S() {
    static BridgeState s;
    // Puts the state back to empty on a test reset, so one test's handles do not reach the next.
    static engine::ResetOnTestReset reset{"Mantle.AndroidBridge", [] { s = BridgeState{}; }};
    return s;
}

// The returned reference points into the shared state, so it must not be held across Dispose,
// which empties the field. If construction throws, the field stays empty and the next call tries
// again.
engine::JavaClass& ClassOf(std::optional<engine::JavaClass>& field, const char* name) {
    if (!field) field.emplace(name);
    return *field;
}

// make runs only while the field is empty, and may itself read other cached references. When it
// throws, nothing is stored, so the exception reaches the caller and a later call starts afresh.
template <class Make>
engine::JavaObject Cached(std::optional<engine::JavaObject>& field, Make make) {
    if (!field) field = make();
    return *field;
}

template <class Handle>
void Release(std::optional<Handle>& field) {
    if (!field) return;
    // Disposing comes before the reset because the handle is gone afterwards; the emptied field is
    // what lets the next read create a new one.
    field->dispose();
    field.reset();
}

// Constructing this static object registers the hook; nothing here refers to it by name.
const engine::StartupHook s_OnAppLaunch{engine::StartupPhase::AfterFirstScene, "AndroidBridge.OnAppLaunch",
                                        [] { AndroidBridge::OnAppLaunch(); }};

}  // namespace

engine::JavaClass& AndroidBridge::Classes::EnginePlayer() {
    return ClassOf(S().s_EnginePlayer, engine::AndroidSystem::kPlayerClass);
}
engine::JavaClass& AndroidBridge::Classes::Uri() { return ClassOf(S().s_Uri, "android.net.Uri"); }
engine::JavaClass& AndroidBridge::Classes::Intent() { return ClassOf(S().s_Intent, "android.content.Intent"); }
engine::JavaClass& AndroidBridge::Classes::ResolveInfo() {
    return ClassOf(S().s_ResolveInfo, "android.content.pm.ResolveInfo");
}
engine::JavaClass& AndroidBridge::Classes::ResolveInfoFlags() {
    return ClassOf(S().s_ResolveInfoFlags, "android.content.pm.PackageManager$ResolveInfoFlags");
}
engine::JavaClass& AndroidBridge::Classes::ApplicationInfoFlags() {
    return ClassOf(S().s_ApplicationInfoFlags, "android.content.pm.PackageManager$ApplicationInfoFlags");
}
engine::JavaClass& AndroidBridge::Classes::Locale() { return ClassOf(S().s_Locale, "java.util.Locale"); }

engine::JavaObject AndroidBridge::Activity() {
    return Cached(S().s_Activity, [] { return Classes::EnginePlayer().getStatic<engine::JavaObject>("currentActivity"); });
}

engine::JavaObject AndroidBridge::PackageManager() {
    return Cached(S().s_PackageManager, [] { return Activity().call<engine::JavaObject>("getPackageManager"); });
}

engine::JavaObject AndroidBridge::ApplicationInfo() {
    return Cached(S().s_ApplicationInfo, [] {
        return PackageManager().call<engine::JavaObject>("getApplicationInfo", engine::Application::identity().bundleId, 0);
    });
}

engine::JavaObject AndroidBridge::SystemLocale() {
    return Cached(S().s_SystemLocal, [] { return Classes::Locale().callStatic<engine::JavaObject>("getDefault"); });
}

std::int32_t AndroidBridge::TargetAPI() {
    BridgeState& s = S();
    if (s.s_TargetAPI) return *s.s_TargetAPI;
    try {
        s.s_TargetAPI = ApplicationInfo().get<std::int32_t>("targetSdkVersion");
    } catch (...) {
        MConsole::NFE(std::current_exception());
        // A failure is turned into 0 so that it shares the fallback below with a level that reads
        // as 0.
        s.s_TargetAPI = 0;
    }
    // The fallback is stored like a real reading, so a failed lookup is logged once and not
    // repeated by later calls.
    if (*s.s_TargetAPI == 0) s.s_TargetAPI = MIN_TARGET_API;
    return *s.s_TargetAPI;
}

std::int32_t AndroidBridge::VersionCode() {
    const std::string version = GitStamp::ProjectState().Version;
    const std::size_t at = version.find(".aab");
    // Text without ".aab", or with nothing in front of it, has no number.
    if (at == std::string::npos || at == 0) return 0;
    std::int32_t code = 0;
    const char* end = version.data() + at;
    const auto [stop, error] = std::from_chars(version.data(), end, code);
    // The whole prefix must be a number that fits 32 bits: "1234.aab" gives 1234, while "12b.aab"
    // stops at the b and gives 0, as does an overflowing value.
    return error == std::errc() && stop == end ? code : 0;
}

void AndroidBridge::RunOnUIThread(std::shared_ptr<engine::JavaProxy> runnable) {
    Activity().call("runOnUiThread", std::move(runnable));
}

engine::JavaObject AndroidBridge::MakeUri(std::string_view uri) {
    return Classes::Uri().callStatic<engine::JavaObject>("parse", uri);
}

engine::JavaObject AndroidBridge::MakeIntent(std::string_view intent, const engine::JavaArgs* args) {
    // The intent string is the first constructor argument and the extra ones follow in their given
    // order, so together they must match a constructor of the Java class.
    engine::JavaArgs all{engine::JavaValue(intent)};
    if (args) all.insert(all.end(), args->begin(), args->end());
    return engine::JavaObject::construct("android.content.Intent", std::move(all));
}

void AndroidBridge::OnAppLaunch() {
    // The connection is kept in the state because Dispose has to end it.
    S().s_LowMemory = engine::Application::addLowMemoryListener([] { Dispose(); });
}

void AndroidBridge::Dispose() {
    BridgeState& s = S();
    Release(s.s_EnginePlayer);
    Release(s.s_Uri);
    Release(s.s_Intent);
    Release(s.s_ResolveInfo);
    Release(s.s_ResolveInfoFlags);
    Release(s.s_ApplicationInfoFlags);
    Release(s.s_Locale);
    Release(s.s_Activity);
    Release(s.s_PackageManager);
    Release(s.s_ApplicationInfo);
    Release(s.s_SystemLocal);
    // When the notice itself triggered this call, the listener disconnects itself here. References
    // made afterwards stay until Dispose is called directly.
    s.s_LowMemory.disconnect();
}

}  // namespace Larkspan::Mantle
