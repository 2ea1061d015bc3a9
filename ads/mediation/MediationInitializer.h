#pragma once

#include "ads/common/ExponentialBackoff.h"
#include "ads/library/AdsConfiguration.h"
#include "ads/mediation/MediationResults.h"
#include "ads/units/AdUnitFactory.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// Starts the run's mediation SDK with its key, reports each attempt's outcome and, after every
// failure, tries again after a growing delay, without limit.
class MediationInitializer {
public:
    using SuccessCallback = std::function<void(const MediationInitializationSuccessResult&)>;
    using FailCallback = std::function<void(const MediationInitializationFailedResult&)>;
    using Factory = MediationFactory<MediationInitializer, ExponentialBackoff>;

    // The initializer of the configuration's mediation; the empty one (which never calls back)
    // when it has none.
    static std::shared_ptr<MediationInitializer> For(const IAdsConfiguration& adsConfiguration,
                                                     ExponentialBackoff exponentialBackoff);

    explicit MediationInitializer(ExponentialBackoff exponentialBackoff) : _exponentialBackoff(exponentialBackoff) {}
    virtual ~MediationInitializer();
    MediationInitializer(const MediationInitializer&) = delete;
    MediationInitializer& operator=(const MediationInitializer&) = delete;

    // Keeps the key and the callbacks (a later call replaces them) and starts an attempt at once.
    void Initialize(SuccessCallback onSuccess, FailCallback onFail, const std::string& sdkKey);

    bool IsReinit() const { return _isReinit; }
    const std::string& SdkKey() const { return _sdkKey; }

protected:
    // Asks the SDK to start; each attempt must end in exactly one RaiseOnSuccess or RaiseOnFail.
    virtual void StartInternal(const std::string& sdkKey) = 0;
    void RaiseOnSuccess(const MediationInitializationSuccessResult& result);
    void RaiseOnFail(const MediationInitializationFailedResult& result);

    ExponentialBackoff _exponentialBackoff;
    std::string _sdkKey;
    bool _isReinit = false;
    SuccessCallback OnSuccess;
    FailCallback OnFail;

private:
    engine::Routine DelayedInitializeMediationRoutine();
    std::vector<engine::RoutineHandle> _retries;
};

// For a configuration without a supported mediation: nothing starts, nothing calls back.
class EmpyMediationInitializer final : public MediationInitializer {
public:
    using MediationInitializer::MediationInitializer;

protected:
    void StartInternal(const std::string&) override {}
};

// Passes the player's consent and do-not-sell choice to the run's mediation SDK.
class MediationUtility {
public:
    using Factory = MediationFactory<MediationUtility>;

    static std::shared_ptr<MediationUtility> For(Mediation mediation);

    virtual ~MediationUtility() = default;
    virtual void SetConsent(bool consent, const std::string& consentString) = 0;
    virtual void SetDoNotSell(const std::string& doNotSellString) = 0;
};

class EmptyMediationUtility final : public MediationUtility {
public:
    void SetConsent(bool, const std::string&) override {}
    void SetDoNotSell(const std::string&) override {}
};

}  // namespace Larkspan::Ads
