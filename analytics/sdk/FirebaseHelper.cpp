/*
 * Routes events, crash notes and push-token requests to the SDK, with one flag in the shared state
 * deciding whether an event is sent or queued. Init starts the dependency check; its continuation
 * raises the flag and drains the queue under one lock, while WaitInitEnd polls the flag and then
 * applies the privacy choice, the user id and the crash keys. The derived forwarder puts a device
 * check in front of the base operations, so its own event builders must log through the overridden
 * methods to keep that check.
 */
#include "analytics/sdk/FirebaseHelper.h"

#include "ads/manager/AdsManager.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/IDeviceRegion.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/privacy/PrivacyHelper.h"
#include "framework/util/ApplicationInfo.h"

#include <utility>

namespace Larkspan {

using engine::AnalyticsSdk;

namespace {

constexpr const char* TAG = "Firebase";

// An event without parameters takes the SDK's name-only overload. Exceptions pass through to the
// caller: Forward wraps this in Guarded, Drain has its own handler.
void Send(const FirebaseHelperBase::CacheData& data) {
    if (data.parameterList.empty()) AnalyticsSdk::logEvent(data.eventName);
    else AnalyticsSdk::logEvent(data.eventName, data.parameterList);
}

// An SDK failure while logging is a warning of debug builds; the event is lost.
template <class Step>
void Guarded(Step&& step) {
    // Only exceptions derived from std::exception stop here; anything else still reaches the code
    // that logged the event.
    try {
        step();
    } catch (const std::exception& e) {
        LsDebug::LogWarning(std::string("FirebaseHelper: error=") + e.what());
    }
}

const char* MediationName(Ads::Mediation mediation) {
    switch (mediation) {
        case Ads::Mediation::AdMob: return "AdMob";
        case Ads::Mediation::LevelPlay: return "LevelPlay";
        case Ads::Mediation::MAX: return "MAX";
        case Ads::Mediation::None: return "None";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "None";
}

}  // namespace

FirebaseHelperBase::FirebaseHelperBase() : shared(std::make_shared<Shared>()) {}

bool FirebaseHelperBase::IsInit() const {
    std::lock_guard<std::mutex> lock(shared->lock);
    return shared->firebaseApp;
}

// Copies the queue, so the caller can walk the result while other threads keep changing the
// original.
std::vector<FirebaseHelperBase::CacheData> FirebaseHelperBase::CachedEvents() const {
    std::lock_guard<std::mutex> lock(shared->lock);
    return {shared->cacheDataQueue.begin(), shared->cacheDataQueue.end()};
}

void FirebaseHelperBase::Init(std::function<void()> callback) {
    EventCenter::RegisterEvent<OnOptOutEvent>(this, &FirebaseHelperBase::OptOut);
    // The notifications come on the SDK's thread; the token is main-thread state.
    tokenConnection = AnalyticsSdk::tokenReceived().connect([this](const std::string& token) {
        // The token is captured by value because the signal's reference may be gone by the time
        // the main thread runs this.
        AnalyticsSdk::runOnMainThread([this, token] { OnTokenReceived(token); });
    });
    messageConnection = AnalyticsSdk::messageReceived().connect([this](const std::string& from) {
        AnalyticsSdk::runOnMainThread([this, from] { OnMessageReceived(from); });
    });
    // Stored before the dependency check starts, since its continuation leads to the code that
    // takes the callback out.
    initCallback = std::move(callback);
    AnalyticsSdk::checkAndFixDependencies([this, held = shared](AnalyticsSdk::DependencyStatus status) {
        if (status == AnalyticsSdk::DependencyStatus::Available) {
            // The flag and the drain share one hold of the lock. An event logged meanwhile waits
            // in Forward, then finds the flag set and goes out after the queued ones, so the order
            // is kept. Capturing the shared state keeps the mutex and queue alive for this
            // continuation.
            std::lock_guard<std::mutex> lock(held->lock);
            held->firebaseApp = true;
            Drain(*held);
        } else {
            LsDebug::LogWarningFormat(TAG, "Could not resolve all Firebase dependencies: {0}", AnalyticsSdk::statusName(status));
        }
        // Posted for every status, so the caller goes on even when the SDK is unavailable; in that
        // case the flag stays false and events keep going to the queue. The exchange empties the
        // stored callback before calling it, so it cannot run twice.
        AnalyticsSdk::runOnMainThread([this] {
            if (auto once = std::exchange(initCallback, nullptr)) once();
        });
    });
    if (GlobalContext* host = GlobalContext::Instance()) host->startRoutine(WaitInitEnd());
    else LsDebug::LogWarning(TAG, "No global context to settle the SDK's collection on");
}

engine::Routine FirebaseHelperBase::WaitInitEnd() {
    while (!IsInit()) co_await engine::waitSeconds(0.1);
    // OptIn and OptOut do nothing until the flag is set, so an opt-out made during startup takes
    // effect only here, read from the stored choice.
    if (PrivacyHelper::Instance().IsOptOut()) OptOut();
    else OptIn();
    SetUseerId();
    UpdateCrashlyticsKey();
}

// The caller must hold the lock, and the mutex is not recursive: nothing called from here may log
// through Forward on the same thread.
void FirebaseHelperBase::Drain(Shared& shared) {
    try {
        while (!shared.cacheDataQueue.empty()) {
            // Taken off the queue before sending, so an event that throws is not tried again. With
            // three queued and the second failing, the first is sent, the second is lost and the
            // handler clears the third.
            CacheData oldest = std::move(shared.cacheDataQueue.front());
            shared.cacheDataQueue.pop_front();
            Send(oldest);
        }
    } catch (const std::exception& e) {
        LsDebug::LogError(TAG, std::string("Process cached events error ") + e.what());
        shared.cacheDataQueue.clear();
    }
}

void FirebaseHelperBase::ProcessCachedEvents() {
    std::lock_guard<std::mutex> lock(shared->lock);
    Drain(*shared);
}

void FirebaseHelperBase::Forward(CacheData data) {
    {
        // The lock covers only the test and the enqueue; the inner scope ends before the SDK call,
        // so a slow send does not hold up other threads.
        std::lock_guard<std::mutex> lock(shared->lock);
        if (!shared->firebaseApp) {
            shared->cacheDataQueue.push_back(std::move(data));
            return;
        }
    }
    Guarded([&] { Send(data); });
}

void FirebaseHelperBase::OnTokenReceived(const std::string& token) { firebaseToken = token; }

void FirebaseHelperBase::OnMessageReceived(const std::string& from) {
    LsDebug::Log(TAG, "Received a new message from: " + from);
}

void FirebaseHelperBase::FetchFirebaseToken(std::function<void(const std::string&)> callback) {
    // An empty string means no token is known yet. Each call made in that state starts its own
    // request, and an empty answer leaves the next call to ask again.
    if (!firebaseToken.empty()) {
        if (callback) callback(firebaseToken);
        return;
    }
    AnalyticsSdk::getTokenAsync([this, callback = std::move(callback)](std::string token) {
        AnalyticsSdk::runOnMainThread([this, callback, token] {
            firebaseToken = token;
            if (callback) callback(firebaseToken);
        });
    });
}

// Analytics and the crash reporter get the same device id, so their records can be matched.
void FirebaseHelperBase::SetUseerId() {
    const std::string udid = ApplicationInfo::Udid();
    AnalyticsSdk::setUserId(udid);
    AnalyticsSdk::crashSetUserId(udid);
}

// The keys are values taken at the moment of the call; a later change of flight or region shows in
// reports only after another call.
void FirebaseHelperBase::UpdateCrashlyticsKey() {
    AnalyticsSdk::crashSetCustomKey("Flight", std::to_string(GlobalContext::Flight().FlightNumberForLogging()));
    AnalyticsSdk::crashSetCustomKey("Debug", GlobalContext::Environment().IsDebugBuild() ? "YES" : "NO");
    IDeviceRegion* region = Installed<IDeviceRegion>::Get();
    AnalyticsSdk::crashSetCustomKey("Country", region ? region->GetRegion() : "");
}

void FirebaseHelperBase::LogEvent(const std::string& eventName) { Forward(CacheData(eventName)); }
// The int is widened to 64 bits in CacheData, so 5 passed as either integer type gives the same
// parameter.
void FirebaseHelperBase::LogEventWithParameters(const std::string& eventName, const std::string& key, int value) {
    Forward(CacheData(eventName, key, value));
}
void FirebaseHelperBase::LogEventWithParameters(const std::string& eventName, const std::string& key, std::int64_t value) {
    Forward(CacheData(eventName, key, value));
}
void FirebaseHelperBase::LogEventWithParameters(const std::string& eventName, const std::string& key, double value) {
    Forward(CacheData(eventName, key, value));
}
void FirebaseHelperBase::LogEventWithParameters(const std::string& eventName, const std::string& key, const std::string& value) {
    Forward(CacheData(eventName, key, value));
}
void FirebaseHelperBase::LogEventWithParameters(const std::string& eventName, const std::vector<Parameter>& parameters) {
    Forward(CacheData(eventName, parameters));
}

void FirebaseHelperBase::LogEventToCrashlytics(const std::string& eventName) {
    if (IsInit()) AnalyticsSdk::crashLog(eventName);
}

// Only the text of what() is passed on, not the exception's type.
void FirebaseHelperBase::LogException(const std::exception& exception) {
    if (IsInit()) AnalyticsSdk::crashRecordException(exception.what());
}

void FirebaseHelperBase::SubscribeAsync(const std::string& topic) { AnalyticsSdk::subscribe(topic); }
void FirebaseHelperBase::UnsubscribeAsync(const std::string& topic) { AnalyticsSdk::unsubscribe(topic); }

void FirebaseHelperBase::OptIn() {
    if (!IsInit()) return;
    AnalyticsSdk::setCrashCollectionEnabled(true);
    AnalyticsSdk::setAnalyticsCollectionEnabled(true);
}

// Also the handler of the opt-out event. It switches off both collections but leaves the queue as
// it is.
void FirebaseHelperBase::OptOut() {
    if (!IsInit()) return;
    AnalyticsSdk::setCrashCollectionEnabled(false);
    AnalyticsSdk::setAnalyticsCollectionEnabled(false);
}

// ---- the game's forwarder ----

void FirebaseHelper::Init(std::function<void()> callback) {
    // The callback runs before Init returns here, whereas the base posts it to the main thread.
    // The SDK is not started, so the flag stays false and OptIn and OptOut have no effect.
    if (AdsManager::IsLED()) {
        if (callback) callback();
        return;
    }
    FirebaseHelperBase::Init(std::move(callback));
}

void FirebaseHelper::FetchFirebaseToken(std::function<void(const std::string&)> callback) {
    // When IsLED is true the callback is not called at all, so a caller must not wait for it.
    if (!AdsManager::IsLED()) FirebaseHelperBase::FetchFirebaseToken(std::move(callback));
}
void FirebaseHelper::LogEvent(const std::string& eventName) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEvent(eventName);
}
void FirebaseHelper::LogEventWithParameters(const std::string& eventName, const std::string& key, int value) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEventWithParameters(eventName, key, value);
}
void FirebaseHelper::LogEventWithParameters(const std::string& eventName, const std::string& key, std::int64_t value) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEventWithParameters(eventName, key, value);
}
void FirebaseHelper::LogEventWithParameters(const std::string& eventName, const std::string& key, double value) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEventWithParameters(eventName, key, value);
}
void FirebaseHelper::LogEventWithParameters(const std::string& eventName, const std::string& key, const std::string& value) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEventWithParameters(eventName, key, value);
}
void FirebaseHelper::LogEventWithParameters(const std::string& eventName, const std::vector<Parameter>& parameters) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEventWithParameters(eventName, parameters);
}
void FirebaseHelper::LogEventToCrashlytics(const std::string& eventName) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogEventToCrashlytics(eventName);
}
void FirebaseHelper::LogException(const std::exception& exception) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::LogException(exception);
}
void FirebaseHelper::SubscribeAsync(const std::string& topic) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::SubscribeAsync(topic);
}
void FirebaseHelper::UnsubscribeAsync(const std::string& topic) {
    if (!AdsManager::IsLED()) FirebaseHelperBase::UnsubscribeAsync(topic);
}

void FirebaseHelper::LogFirebaseEventWithAttributes(const std::string& eventName,
                                                    const std::map<std::string, std::string>& eventDict) {
    // For {"a": "1", "b": ""} only a=1 is sent. If every entry is dropped, the event still goes
    // out by name alone.
    std::vector<Parameter> parameters;
    for (const auto& [key, value] : eventDict)
        if (!key.empty() && !value.empty()) parameters.push_back({key, value});
    LogEventWithParameters(eventName, parameters);
}

void FirebaseHelper::SendAdImpression(const Ads::AdInfo* adInfo, Ads::Mediation mediation) {
    // The null test comes first because the fields are read below. The device check is left to the
    // overridden LogEventWithParameters, which also queues the impression while the SDK is not
    // ready.
    if (!adInfo || !GlobalContext::Environment().enableFirebaseAdImpressionLogging) return;
    LogEventWithParameters("ad_impression", std::vector<Parameter>{{"ad_platform", std::string(MediationName(mediation))},
                                                                   {"ad_source", adInfo->AdNetwork},
                                                                   {"ad_unit_name", adInfo->AdId},
                                                                   {"ad_format", adInfo->AdFormat},
                                                                   {"value", adInfo->Revenue},
                                                                   {"currency", adInfo->CurrencyCode}});
}

}  // namespace Larkspan
