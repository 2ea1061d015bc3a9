#pragma once

#include "ads/library/AdRecords.h"
#include "engine/event/Signal.h"
#include "engine/routine/Routine.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "framework/core/Singleton.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Larkspan {

// The game's one door to the outside analytics SDK (events, crash reporter, push messaging). It
// starts the SDK, keeps the events logged before the SDK is ready in order and sends them once
// it is, applies the privacy opt-out, and sets the user id and the crash-report keys.
// The SDK answers its start on a worker thread, which drains the queue: the readiness and the
// queue share one lock with the main thread's enqueue. The push token is kept on the main thread.
class FirebaseHelperBase {
public:
    using Parameter = engine::AnalyticsSdk::Parameter;

    // An event logged before the SDK was ready.
    struct CacheData {
        explicit CacheData(std::string name) : eventName(std::move(name)) {}
        CacheData(std::string name, const std::string& key, int value) : CacheData(std::move(name), key, std::int64_t{value}) {}
        CacheData(std::string name, const std::string& key, std::int64_t value)
            : eventName(std::move(name)), parameterList{{key, value}} {}
        CacheData(std::string name, const std::string& key, double value)
            : eventName(std::move(name)), parameterList{{key, value}} {}
        CacheData(std::string name, const std::string& key, const std::string& value)
            : eventName(std::move(name)), parameterList{{key, value}} {}
        CacheData(std::string name, std::vector<Parameter> parameters)
            : eventName(std::move(name)), parameterList(std::move(parameters)) {}
        std::string eventName;
        std::vector<Parameter> parameterList;
    };

    FirebaseHelperBase();
    virtual ~FirebaseHelperBase() = default;

    virtual void Initialize() {}
    // The callback runs exactly once, on the main thread, whatever the SDK answers.
    virtual void Init(std::function<void()> callback);
    virtual void OnTokenReceived(const std::string& token);
    virtual void OnMessageReceived(const std::string& from);
    // The callback gets the token on the main thread: at once when one is known, else once fetched.
    virtual void FetchFirebaseToken(std::function<void(const std::string&)> callback);
    virtual void SetUseerId();
    virtual void UpdateCrashlyticsKey();
    virtual void LogEvent(const std::string& eventName);
    virtual void LogEventWithParameters(const std::string& eventName, const std::string& key, int value);
    virtual void LogEventWithParameters(const std::string& eventName, const std::string& key, std::int64_t value);
    virtual void LogEventWithParameters(const std::string& eventName, const std::string& key, double value);
    virtual void LogEventWithParameters(const std::string& eventName, const std::string& key, const std::string& value);
    virtual void LogEventWithParameters(const std::string& eventName, const std::vector<Parameter>& parameters);
    // Dropped, not queued, before the SDK is ready.
    virtual void LogEventToCrashlytics(const std::string& eventName);
    virtual void LogException(const std::exception& exception);
    virtual void SubscribeAsync(const std::string& topic);
    virtual void UnsubscribeAsync(const std::string& topic);
    virtual void ProcessCachedEvents();
    virtual void OptIn();
    virtual void OptOut();

    // The SDK reported itself available.
    bool IsInit() const;
    // The last push token; read on the main thread.
    const std::string& FirebaseToken() const { return firebaseToken; }
    // The events waiting for the SDK, oldest first (a copy, taken under the lock).
    std::vector<CacheData> CachedEvents() const;

protected:
    engine::Routine WaitInitEnd();

private:
    // What the SDK's worker thread touches: owned jointly, so a continuation that outlives the
    // forwarder finds it still there.
    struct Shared {
        mutable std::mutex lock;
        bool firebaseApp = false;
        std::deque<CacheData> cacheDataQueue;
    };
    static void Drain(Shared& shared);
    // Logs at once when ready, else queues; both under the lock.
    void Forward(CacheData data);

    std::shared_ptr<Shared> shared;
    std::string firebaseToken;
    std::function<void()> initCallback;
    engine::ScopedConnection tokenConnection;
    engine::ScopedConnection messageConnection;
};

// The game's forwarder: silent on a low-end device, where Init only runs its callback.
class FirebaseHelper : public FirebaseHelperBase, public Singleton<FirebaseHelper> {
public:
    void Initialize() override {}
    void Init(std::function<void()> callback) override;
    void FetchFirebaseToken(std::function<void(const std::string&)> callback) override;
    void LogEvent(const std::string& eventName) override;
    void LogEventWithParameters(const std::string& eventName, const std::string& key, int value) override;
    void LogEventWithParameters(const std::string& eventName, const std::string& key, std::int64_t value) override;
    void LogEventWithParameters(const std::string& eventName, const std::string& key, double value) override;
    void LogEventWithParameters(const std::string& eventName, const std::string& key, const std::string& value) override;
    void LogEventWithParameters(const std::string& eventName, const std::vector<Parameter>& parameters) override;
    void LogEventToCrashlytics(const std::string& eventName) override;
    void LogException(const std::exception& exception) override;
    void SubscribeAsync(const std::string& topic) override;
    void UnsubscribeAsync(const std::string& topic) override;

    // One text parameter per entry whose key and value are both non-empty, in the map's order.
    void LogFirebaseEventWithAttributes(const std::string& eventName, const std::map<std::string, std::string>& eventDict);
    // A paid impression, when the configuration switch allows; may come from an ad SDK's thread.
    void SendAdImpression(const Ads::AdInfo* adInfo, Ads::Mediation mediation);
};

}  // namespace Larkspan
