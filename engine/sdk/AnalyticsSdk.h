#pragma once

#include "engine/event/SharedSignal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// The outside analytics SDK as the game's forwarder calls it: event analytics, a crash reporter
// and push messaging. The real SDK answers its dependency check and token fetch on a worker
// thread; so does this stand-in, and runOnMainThread is its continuation that hands work back to
// the main thread (at the start of the next frame, in posting order). Every other call may come
// from any thread and is recorded (calls()); tests script the answers through script().
//   engine::AnalyticsSdk::checkAndFixDependencies([](engine::AnalyticsSdk::DependencyStatus s) { ... });
//   engine::AnalyticsSdk::logEvent("level_up", {{"level", std::int64_t{3}}});
class AnalyticsSdk {
public:
    enum class DependencyStatus { Available, UnavailableDisabled, UnavailableMissing, UnavailableUpdateRequired, UnavailableOther };
    static const char* statusName(DependencyStatus status);

    // One event parameter: a name with a text, 64-bit integer or double value.
    struct Parameter {
        std::string name;
        std::variant<std::string, std::int64_t, double> value;
        friend bool operator==(const Parameter&, const Parameter&) = default;
    };
    struct Event {
        std::string name;
        std::vector<Parameter> parameters;
        friend bool operator==(const Event&, const Event&) = default;
    };

    // Runs on the SDK's worker thread with the scripted status.
    static void checkAndFixDependencies(std::function<void(DependencyStatus)> completion);
    static void runOnMainThread(std::function<void()> action);

    // ---- analytics ----
    static void logEvent(const std::string& name);
    static void logEvent(const std::string& name, const std::vector<Parameter>& parameters);
    static void setUserId(const std::string& userId);
    static void setAnalyticsCollectionEnabled(bool enabled);

    // ---- crash reporter ----
    static void crashLog(const std::string& line);
    static void crashRecordException(const std::string& text);
    static void crashSetUserId(const std::string& userId);
    static void crashSetCustomKey(const std::string& key, const std::string& value);
    static void setCrashCollectionEnabled(bool enabled);

    // ---- push messaging ----
    // Raised on the SDK's worker thread.
    static SharedSink<const std::string&> tokenReceived();
    static SharedSink<const std::string&> messageReceived();
    // Runs on the worker thread with the scripted token.
    static void getTokenAsync(std::function<void(std::string)> completion);
    static void subscribe(const std::string& topic);
    static void unsubscribe(const std::string& topic);

    // ---- the stand-in's side: scripting and inspection ----

    struct Script {
        DependencyStatus dependencies = DependencyStatus::Available;
        std::string token = "stand-in-token";
        // The event logs of this name raise std::runtime_error, as the platform's bridge raises.
        std::optional<std::string> raisesOnEvent;
    };
    // Changed on the main thread between calls; a test reset restores the defaults.
    static Script& script();
    // Every call in order: "checkAndFixDependencies", "logEvent(level_up,{level=3})",
    // "setUserId(u-1)", "crash.setCustomKey(Flight=3)", "subscribe(news)", ...
    static std::vector<std::string> calls();
    // The events logged so far, oldest first.
    static std::vector<Event> events();
    // The collection switches as last set (both on until set).
    static bool analyticsCollectionEnabled();
    static bool crashCollectionEnabled();
    static std::map<std::string, std::string> crashKeys();
    // The topics subscribed now.
    static std::vector<std::string> topics();
    // Whether the calling thread is the SDK's worker thread.
    static bool onSdkThread();
    // The SDK's notifications, raised on its worker thread after what is queued there.
    static void deliverToken(const std::string& token);
    static void deliverMessage(const std::string& from);
};

}  // namespace engine
