/*
 * Starts the SDK and forwards its global success and failure signals as initialization results,
 * and passes privacy choices straight to it.
 */
#include "ads/levelplay/LevelPlayMediation.h"

#include "engine/sdk/MediationSdk.h"

namespace Larkspan::Ads {

void LevelPlayMediationInitializer::StartInternal(const std::string& sdkKey) {
    // A retry calls this again; without the flag it would connect a second pair of handlers.
    if (!_subscribed) {
        _subscribed = true;
        _onSuccess = engine::MediationSdk::onInitSuccess().connect([this](const engine::MediationSdk::Configuration&) {
            RaiseOnSuccess(MediationInitializationSuccessResult("LevelPlay", _isReinit, 0, 0, "", "", "", ""));
        });
        _onFailed = engine::MediationSdk::onInitFailed().connect([this](const engine::MediationSdk::Error& error) {
            RaiseOnFail(MediationInitializationFailedResult("LevelPlay", _isReinit, error.code, error.message));
        });
    }
    // Called after the handlers are connected, so an outcome signalled during the call is not
    // missed.
    engine::MediationSdk::init(sdkKey);
}

void LevelPlayMediationInitializer::Dispose() {
    _onSuccess.disconnect();
    _onFailed.disconnect();
}

// Only the flag reaches the SDK; the consent string is ignored.
void LevelPlayMediationUtility::SetConsent(bool consent, const std::string&) { engine::MediationSdk::setConsent(consent); }

void LevelPlayMediationUtility::SetDoNotSell(const std::string& doNotSellString) {
    engine::MediationSdk::setMetaData("do_not_sell", doNotSellString);
}

}  // namespace Larkspan::Ads
