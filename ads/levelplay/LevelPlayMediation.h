#pragma once

#include "ads/mediation/MediationInitializer.h"
#include "engine/event/Signal.h"

#include <string>

namespace Larkspan::Ads {

// Starts the second mediation SDK; it reports no adapters.
class LevelPlayMediationInitializer final : public MediationInitializer {
public:
    using MediationInitializer::MediationInitializer;
    ~LevelPlayMediationInitializer() override { Dispose(); }
    void Dispose();

protected:
    void StartInternal(const std::string& sdkKey) override;

private:
    // The subscriptions of the first start, kept for every retry.
    bool _subscribed = false;
    engine::Connection _onSuccess;
    engine::Connection _onFailed;
};

// The consent flag and the do-not-sell text, as the SDK takes them.
class LevelPlayMediationUtility final : public MediationUtility {
public:
    void SetConsent(bool consent, const std::string& consentString) override;
    void SetDoNotSell(const std::string& doNotSellString) override;
};

}  // namespace Larkspan::Ads
