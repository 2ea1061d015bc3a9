/*
 * Starts the ad SDK, condenses its adapter statuses into one success or failure result, and
 * translates privacy choices into the settings of the single adapters. A start goes from
 * StartInternal over the SDK's thread to Evaluate on the main thread, which raises exactly one
 * result per status. The privacy half keeps no state: a call rewrites its settings in full through
 * Set.
 */
#include "ads/admob/AdMobMediation.h"

#include "ads/library/AdNetworks.h"

namespace Larkspan::Ads {

namespace {

const char* kGoogle = "Google";

const char* StateName(engine::AdSdk::AdapterState state) {
    return state == engine::AdSdk::AdapterState::Ready ? "Ready" : "NotReady";
}

std::string Flag(bool value) { return value ? "true" : "false"; }

void Set(const std::string& adapter, const std::string& setting, const std::string& value) {
    engine::AdSdk::setAdapterPrivacy(adapter, setting, value);
}

}  // namespace

// The key argument is ignored, since the SDK's initialize call takes none. The weak pointer does
// not prolong the initializer's life, and it is tested inside the posted work, just before `this`
// is used, because the object may go away between the two hops.
void AdMobMediationInitializer::StartInternal(const std::string&) {
    std::weak_ptr<int> alive = _alive;
    engine::AdSdk::initialize([this, alive](std::optional<engine::AdSdk::InitializationStatus> status) {
        // On the SDK's thread: only hand the status to the main thread.
        engine::AdSdk::runOnMainThread([this, alive, status = std::move(status)] {
            if (alive.lock()) Evaluate(status);
        });
    });
}

void AdMobMediationInitializer::Evaluate(const std::optional<engine::AdSdk::InitializationStatus>& status) {
    if (!status) {
        RaiseOnFail(MediationInitializationFailedResult(
            kGoogle, _isReinit, 0, "Google.MobileAds failed to initialize due to InitializationStatus being null."));
        return;
    }
    // A missing own entry is not a failure: only an entry that is present and not ready stops
    // here, and otherwise the report goes on.
    auto own = status->adapters.find(MOBILE_ADS_CLASS_NAME);
    if (own != status->adapters.end() && own->second.state != engine::AdSdk::AdapterState::Ready) {
        RaiseOnFail(MediationInitializationFailedResult(kGoogle, _isReinit, 0,
                                                        std::string(MOBILE_ADS_CLASS_NAME) +
                                                            " adapter failed to initialize with description '" +
                                                            own->second.description + "'."));
        return;
    }
    // The three failure lists grow together, so the same position in each belongs to the same
    // adapter. With A ready at latency 120 and B not ready, the counts are 2 and 1, the latencies
    // read A's network name followed by ".120;", and the failed adapters read "B;". The SDK's own
    // entry is counted too if present.
    int adapters = 0, ready = 0;
    std::string latencies, failedAdapters, failedDescriptions, failedStates;
    for (const auto& [className, adapter] : status->adapters) {
        ++adapters;
        if (adapter.state == engine::AdSdk::AdapterState::Ready) {
            ++ready;
            latencies += AdMobHelper::AdNetworkFromClassName(className) + "." + std::to_string(adapter.latency) + ";";
        } else {
            failedAdapters += className + ";";
            failedDescriptions += adapter.description + ";";
            failedStates += std::string(StateName(adapter.state)) + ";";
        }
    }
    RaiseOnSuccess(MediationInitializationSuccessResult(kGoogle, _isReinit, adapters, ready, latencies, failedAdapters,
                                                        failedDescriptions, failedStates));
}

// Adapters want different forms of the same choice: a flag, a word, or flag and string joined by a
// comma. On refusal DTExchange gets a clear request in place of the consent string.
void AdMobMediationUtility::SetConsent(bool consent, const std::string& consentString) {
    Set("AppLovin", "hasUserConsent", Flag(consent));
    Set("Chartboost", "gdprDataUse", consent ? "Behavioral" : "NonBehavioral");
    Set("DTExchange", "gdprConsent", Flag(consent));
    if (consent)
        Set("DTExchange", "gdprConsentString", consentString);
    else
        Set("DTExchange", "clearGdprConsentData", "");
    Set("EngineAds", "gdpr.consent", Flag(consent));
    Set("LiftoffMonetize", "gdprStatus", Flag(consent) + "," + consentString);
    Set("IronSource", "consent", Flag(consent));
    Set("Mintegral", "consentStatus", Flag(consent));
}

// Only the exact text "true" opts out; anything else, the empty string included, counts as opted
// in. Mind the sense of each setting: for "true", AppLovin gets "true" but Pangle "0", as the
// latter asks for consent. IronSource receives the argument unchanged.
void AdMobMediationUtility::SetDoNotSell(const std::string& doNotSellString) {
    const bool doNotSell = doNotSellString == "true";
    const bool optIn = !doNotSell;
    Set("AppLovin", "doNotSell", Flag(doNotSell));
    Set("Chartboost", "ccpaDataUse", optIn ? "OptInSale" : "OptOutSale");
    // In this US privacy string only the third character varies: Y says the user opted out of
    // sale, N that they did not.
    Set("DTExchange", "usPrivacyString", doNotSell ? "1YYN" : "1YNN");
    Set("Pangle", "paConsent", optIn ? "1" : "0");
    Set("EngineAds", "privacy.consent", Flag(optIn));
    Set("LiftoffMonetize", "ccpaStatus", Flag(optIn));
    Set("IronSource", "do_not_sell", doNotSellString);
    Set("Bigo", "ccpaConsent", Flag(optIn));
}

}  // namespace Larkspan::Ads
