#pragma once

#include "ads/mediation/MediationInitializer.h"
#include "engine/sdk/AdSdk.h"

#include <memory>
#include <optional>
#include <string>

namespace Larkspan::Ads {

// Starts the first ad SDK and reports its adapters: the SDK's own entry not ready fails the
// start; any other adapter only shows up in the report.
class AdMobMediationInitializer final : public MediationInitializer {
public:
    static constexpr const char* MOBILE_ADS_CLASS_NAME = "com.google.android.gms.ads.MobileAds";

    explicit AdMobMediationInitializer(ExponentialBackoff exponentialBackoff)
        : MediationInitializer(exponentialBackoff) {}

    // The evaluation of one completed initialisation, on the main thread.
    void Evaluate(const std::optional<engine::AdSdk::InitializationStatus>& status);

protected:
    void StartInternal(const std::string& sdkKey) override;

private:
    // Posted evaluations of an initializer that is gone are dropped.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Forwards consent and the do-not-sell choice to every mediation adapter's privacy setters.
class AdMobMediationUtility final : public MediationUtility {
public:
    void SetConsent(bool consent, const std::string& consentString) override;
    void SetDoNotSell(const std::string& doNotSellString) override;
};

}  // namespace Larkspan::Ads
