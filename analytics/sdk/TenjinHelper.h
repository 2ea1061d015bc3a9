#pragma once

#include "ads/library/AdRecords.h"
#include "engine/event/Signal.h"
#include "engine/sdk/AttributionSdk.h"
#include "framework/core/Singleton.h"

#include <deque>
#include <mutex>
#include <string>

namespace Larkspan {

// The forwarder to the outside attribution SDK: it connects at the start and at every focus gain,
// applies the consent and opt-out rules, and sends events and ad-revenue impressions. Events
// logged before the start wait and go out at it; impressions wait only once the SDK instance
// exists. Impressions come from the ad SDKs' threads: the instance, the start flag and the
// impression queue share one lock.
class TenjinHelperBase {
public:
    // An impression as JSON, with the SDK entry its form belongs to.
    struct CachedImpression {
        std::string json;
        bool mediationForm = false;
    };

    virtual ~TenjinHelperBase() = default;

    virtual std::string EnableFeatureFlightTable();
    virtual std::string EnableFeatureFlightColumn();
    virtual std::string EnableTenjinAdImpressionLoggingFlightKey();
    virtual std::string EnableTenjinOptInOutUsingCmpFlightKey();
    virtual std::string EnableTenjinConsentDMAFlightKey();
    virtual bool EnableTenjinAdImpressionLogging();
    virtual bool EnableTenjinCmpOpt();
    virtual bool EnableTenjinConsentDMA();
    virtual void Initialize() {}
    virtual void Init();
    virtual void SetTenjinOptInOut();
    virtual void SetTenjinConsentDMA();
    virtual void LogEvent(const std::string& eventName);
    virtual void OptIn();
    virtual void OptOut();
    virtual void SendAdImpressionFromJson(const CachedImpression&) {}

    // The SDK's instance for the configured key, asked for on first use.
    engine::AttributionSdk::InstanceHandle TenjinInstance();
    bool IsInit() const;
    // Subscribes the SDK to the second mediation SDK's impressions when the flight allows.
    void SubscribeImpressions();

protected:
    // Whether the instance exists yet; from any thread.
    bool InstanceMade() const;
    // The instance as it stands, for code that runs with the lock held (SendAdImpressionFromJson).
    const engine::AttributionSdk::InstanceHandle& HeldInstance() const { return tenjinInstance; }
    // Hands the impression on after the start, keeps it before.
    void SendOrKeep(CachedImpression impression);

private:
    void OnApplicationFocus(bool isFocus);
    void Connect();
    // Step 6 of the start and the flag, under the lock.
    void SendKeptAndStart();

    mutable std::mutex lock;
    engine::AttributionSdk::InstanceHandle tenjinInstance;
    bool isInit = false;
    std::deque<std::string> cacheEventQueue;
    std::deque<CachedImpression> cachedAdImpressionQueue;
    engine::ScopedConnection focusConnection;
};

class TenjinHelper : public TenjinHelperBase, public Singleton<TenjinHelper> {
public:
    static constexpr const char* EVENTS_TABLE = "TenjinEvents";

    void Initialize() override {}
    void Init() override { TenjinHelperBase::Init(); }
    // Only events whose row in "TenjinEvents" is true pass.
    void LogEvent(const std::string& eventName) override;
    void SendAdImpressionFromJson(const CachedImpression& impression) override;

    // A paid impression in the form of the mediation in use; may come from an ad SDK's thread.
    void SendAdmobImpression(const Ads::AdInfo* adInfo, const std::string& adFormat, Ads::Mediation mediation);
    // The two impression forms as JSON texts; the generic one throws when no country is known.
    static std::string IronSourceAdImpressionData(const Ads::AdInfo& adInfo);
    static std::string AdImpressionData(const Ads::AdInfo& adInfo, const std::string& adFormat);
};

}  // namespace Larkspan
