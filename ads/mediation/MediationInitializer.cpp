/*
 * Picks the initializer for the configured mediation and keeps trying to start its SDK until it
 * succeeds. Initialize stores key and callbacks and calls the SDK-specific StartInternal, whose
 * outcome comes back through RaiseOnSuccess or RaiseOnFail; a failure starts a routine that waits
 * and calls StartInternal again.
 */
#include "ads/mediation/MediationInitializer.h"

#include "ads/common/AdsCoroutineManager.h"

#include <algorithm>

namespace Larkspan::Ads {

std::shared_ptr<MediationInitializer> MediationInitializer::For(const IAdsConfiguration& adsConfiguration,
                                                                ExponentialBackoff exponentialBackoff) {
    if (auto initializer = Factory::Make(adsConfiguration.Mediation(), exponentialBackoff)) return initializer;
    return std::make_shared<EmpyMediationInitializer>(exponentialBackoff);
}

MediationInitializer::~MediationInitializer() {
    // A waiting retry would otherwise resume and use this object after its destruction.
    for (auto& retry : _retries) retry.stop();
}

void MediationInitializer::Initialize(SuccessCallback onSuccess, FailCallback onFail, const std::string& sdkKey) {
    _sdkKey = sdkKey;
    OnSuccess = std::move(onSuccess);
    OnFail = std::move(onFail);
    StartInternal(sdkKey);
}

void MediationInitializer::RaiseOnSuccess(const MediationInitializationSuccessResult& result) {
    // The next failure after a success begins again with the shortest wait.
    _exponentialBackoff.Reset();
    if (OnSuccess) OnSuccess(result);
}

void MediationInitializer::RaiseOnFail(const MediationInitializationFailedResult& result) {
    // Stays true from the first failure on, even after a later success.
    _isReinit = true;
    if (OnFail) OnFail(result);
    // Finished routines are dropped here so the list doesn't grow with each failure. A retry that
    // fails straight away is still running at this point and goes at a later failure.
    std::erase_if(_retries, [](const engine::RoutineHandle& h) { return h.done(); });
    _retries.push_back(AdsCoroutineManager::StartCoroutine(DelayedInitializeMediationRoutine()));
}

engine::Routine MediationInitializer::DelayedInitializeMediationRoutine() {
    // Advanced before it is read, so the first retry already waits for one step of the back-off.
    _exponentialBackoff.Next();
    co_await engine::waitSeconds(_exponentialBackoff.Get());
    StartInternal(_sdkKey);
}

std::shared_ptr<MediationUtility> MediationUtility::For(Mediation mediation) {
    // With no maker the caller still gets a usable object, whose calls do nothing.
    if (auto utility = Factory::Make(mediation)) return utility;
    return std::make_shared<EmptyMediationUtility>();
}

}  // namespace Larkspan::Ads
