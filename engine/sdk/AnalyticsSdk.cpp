/*
 * Stands in for an analytics, crash-reporting and push-messaging SDK: it sends nothing out, but
 * writes each call as text into one shared, mutex-guarded state that tests read back as copies.
 * Simple calls go through record, which logs the text and applies the matching change under a
 * single lock. The dependency check and the token fetch take their scripted answer at call time
 * and run the completion on the worker, and the two notifications are emitted there too. Work that
 * has to return to the main thread goes through runOnMainThread, which drops it if a test reset
 * came in between.
 */
#include "engine/sdk/AnalyticsSdk.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/sdk/SdkWorker.h"
#include "engine/text/Number.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace engine {

namespace {

// Everything here except the script is read and written under the mutex. The script is handed out
// by reference through script(), so tests change it between calls and not during them.
struct State {
    AnalyticsSdk::Script script;
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<AnalyticsSdk::Event> events;
    bool analyticsEnabled = true;
    bool crashEnabled = true;
    std::map<std::string, std::string> crashKeys;
    std::vector<std::string> topics;
};

// Built on first use, so static objects such as the reset hook can reach it whatever the order of
// static initialisation.
State& state() {
    static State s;
    return s;
}

SdkWorker& worker() {
    static SdkWorker thread;
    return thread;
}

SharedSignal<const std::string&>& tokenSignal() {
    static SharedSignal<const std::string&> signal;
    return signal;
}

SharedSignal<const std::string&>& messageSignal() {
    static SharedSignal<const std::string&> signal;
    return signal;
}

// Main-thread work posted before a test reset is dropped, not run into the next test.
std::atomic<int> s_Generation{0};

// The order matters. The worker is stopped before the lock is taken, because its jobs may call
// functions that need the same mutex. The generation goes up after the stop, so main-thread work
// that a job posted before then still carries the old number and is dropped. Listeners are cut off
// as well, so none from one test hears the next one's notifications.
ResetOnTestReset s_Reset{"AnalyticsSdk", [] {
                             worker().stop();
                             ++s_Generation;
                             tokenSignal().disconnectAll();
                             messageSignal().disconnectAll();
                             State& s = state();
                             std::lock_guard<std::mutex> lock(s.mutex);
                             s.script = AnalyticsSdk::Script();
                             s.calls.clear();
                             s.events.clear();
                             s.analyticsEnabled = true;
                             s.crashEnabled = true;
                             s.crashKeys.clear();
                             s.topics.clear();
                         }};

// Runs with the state's lock held.
template <class Change>
void record(std::string call, Change&& change) {
    // One lock covers both the log entry and the change, so another thread never sees a call
    // listed without its effect. The mutex is not recursive: the change must work on the State it
    // is given and must not call record or a locking accessor, or it would deadlock.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.push_back(std::move(call));
    change(state());
}

void record(std::string call) {
    record(std::move(call), [](State&) {});
}

// Text is quoted so that the log tells it from a number: a level given as the text 3 reads
// level="3", as an integer level=3. The final get cannot throw, because double is the only
// alternative left.
std::string valueText(const AnalyticsSdk::Parameter& parameter) {
    if (const auto* text = std::get_if<std::string>(&parameter.value)) return "\"" + *text + "\"";
    if (const auto* whole = std::get_if<std::int64_t>(&parameter.value)) return std::to_string(*whole);
    return formatGeneral(std::get<double>(parameter.value));
}

std::string parametersText(const std::vector<AnalyticsSdk::Parameter>& parameters) {
    std::string text = "{";
    for (const auto& parameter : parameters) {
        // The opening brace alone makes the size 1, so only the second and later parameters get a
        // comma: "{" becomes "{a=1", then "{a=1,b=2". An empty list gives "{}".
        if (text.size() > 1) text += ",";
        text += parameter.name + "=" + valueText(parameter);
    }
    return text + "}";
}

}  // namespace

const char* AnalyticsSdk::statusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new status is left out of the switch.
    return "UnavailableOther";
}

void AnalyticsSdk::checkAndFixDependencies(std::function<void(DependencyStatus)> completion) {
    DependencyStatus status;
    {
        // The status is copied when the call is made, so a later change to the script does not
        // alter an answer already queued. The block ends the lock before the post, and the
        // completion runs without it, so it may call back into the SDK.
        std::lock_guard<std::mutex> lock(state().mutex);
        state().calls.push_back("checkAndFixDependencies");
        status = state().script.dependencies;
    }
    worker().post([completion = std::move(completion), status] {
        if (completion) completion(status);
    });
}

void AnalyticsSdk::runOnMainThread(std::function<void()> action) {
    // The generation is captured at posting and compared when the queue runs the action. Work
    // posted at 0 and reached after one reset finds 1 and does nothing.
    MainThreadQueue::post([generation = s_Generation.load(), action = std::move(action)] {
        if (generation == s_Generation.load() && action) action();
    });
}

void AnalyticsSdk::logEvent(const std::string& name) { logEvent(name, {}); }

void AnalyticsSdk::logEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    {
        // The refusal is tested before anything is recorded, so a refused event appears in neither
        // calls() nor events(). An unset raisesOnEvent equals no name. The block releases the lock
        // before record takes it again.
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().script.raisesOnEvent == name) throw std::runtime_error("the SDK refused the event " + name);
    }
    record("logEvent(" + name + "," + parametersText(parameters) + ")",
           [&](State& s) { s.events.push_back(Event{name, parameters}); });
}

void AnalyticsSdk::setUserId(const std::string& userId) { record("setUserId(" + userId + ")"); }

void AnalyticsSdk::setAnalyticsCollectionEnabled(bool enabled) {
    record(std::string("setAnalyticsCollectionEnabled(") + formatBool(enabled) + ")",
           [&](State& s) { s.analyticsEnabled = enabled; });
}

void AnalyticsSdk::crashLog(const std::string& line) { record("crash.log(" + line + ")"); }
void AnalyticsSdk::crashRecordException(const std::string& text) { record("crash.recordException(" + text + ")"); }
void AnalyticsSdk::crashSetUserId(const std::string& userId) { record("crash.setUserId(" + userId + ")"); }

void AnalyticsSdk::crashSetCustomKey(const std::string& key, const std::string& value) {
    // A key set twice keeps its last value in crashKeys, while both calls stay in the log.
    record("crash.setCustomKey(" + key + "=" + value + ")", [&](State& s) { s.crashKeys[key] = value; });
}

void AnalyticsSdk::setCrashCollectionEnabled(bool enabled) {
    record(std::string("crash.setCollectionEnabled(") + formatBool(enabled) + ")", [&](State& s) { s.crashEnabled = enabled; });
}

SharedSink<const std::string&> AnalyticsSdk::tokenReceived() { return tokenSignal(); }
SharedSink<const std::string&> AnalyticsSdk::messageReceived() { return messageSignal(); }

void AnalyticsSdk::getTokenAsync(std::function<void(std::string)> completion) {
    std::string token;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().calls.push_back("getTokenAsync");
        token = state().script.token;
    }
    // The token is captured by value, since the local is gone by the time the worker runs the job.
    // An empty completion is tolerated, and the call is still recorded.
    worker().post([completion = std::move(completion), token] {
        if (completion) completion(token);
    });
}

void AnalyticsSdk::subscribe(const std::string& topic) {
    record("subscribe(" + topic + ")", [&](State& s) {
        // Each subscribe is logged, but a topic is held once: subscribing to news twice gives two
        // calls and one topic, so a single unsubscribe removes it.
        if (std::find(s.topics.begin(), s.topics.end(), topic) == s.topics.end()) s.topics.push_back(topic);
    });
}

void AnalyticsSdk::unsubscribe(const std::string& topic) {
    record("unsubscribe(" + topic + ")", [&](State& s) { std::erase(s.topics, topic); });
}

// Returns the live script without locking, since a lock taken here would end before the caller
// used the reference.
AnalyticsSdk::Script& AnalyticsSdk::script() { return state().script; }

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording. The accessors below do the same.
std::vector<std::string> AnalyticsSdk::calls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

std::vector<AnalyticsSdk::Event> AnalyticsSdk::events() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().events;
}

bool AnalyticsSdk::analyticsCollectionEnabled() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().analyticsEnabled;
}

bool AnalyticsSdk::crashCollectionEnabled() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().crashEnabled;
}

std::map<std::string, std::string> AnalyticsSdk::crashKeys() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().crashKeys;
}

std::vector<std::string> AnalyticsSdk::topics() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().topics;
}

bool AnalyticsSdk::onSdkThread() { return worker().isCurrent(); }

void AnalyticsSdk::deliverToken(const std::string& token) {
    // The text is copied into the job because the caller's string may be gone when the worker gets
    // to it. The state's lock is not held during the emit, so a listener may call the SDK.
    worker().post([token] { tokenSignal().emit(token); });
}

void AnalyticsSdk::deliverMessage(const std::string& from) {
    worker().post([from] { messageSignal().emit(from); });
}

}  // namespace engine
