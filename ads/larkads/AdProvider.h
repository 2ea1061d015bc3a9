#pragma once

#include "ads/larkads/LarkadsFlights.h"
#include "engine/time/DateTime.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Larkads {

enum class AdType { RewardedVideo = 0, Interstitial = 1, Banner = 2, Offerwall = 3 };

class AdProvider;

struct AdEventResult {
    AdEventResult() = default;
    AdEventResult(std::shared_ptr<AdProvider> provider, std::string info)
        : Provider(std::move(provider)), Info(std::move(info)) {}
    std::shared_ptr<AdProvider> Provider;
    std::string Info;
};

using AdEventDelegate = std::function<void(const AdEventResult&)>;
using AdImpressionDelegate =
    std::function<void(const std::string& networkName, double eventValue, const std::shared_ptr<AdProvider>& provider)>;

// When a provider loads again: at the interval of the current step, which a success resets and
// a failure advances (up to the last).
class AdReloadHandler {
public:
    explicit AdReloadHandler(std::vector<int> intervalArray) : _IntervalArray(std::move(intervalArray)) {}

    void StartReloadingAds() { _IsReloadingAds = true; }
    void ForceReload() { _ShouldForceReload = true; }
    void UpdateWithDeltaTime(float dt);
    bool ShouldReloadAds();
    void OnAdRequestSuccess() { _CurrentArrayIndex = 0; }
    void OnAdRequestFailed();
    void ResetTimeElapsed() { _ElapsedTime = 0; }

    int CurrentArrayIndex() const { return _CurrentArrayIndex; }
    float ElapsedTime() const { return _ElapsedTime; }

private:
    std::vector<int> _IntervalArray;
    bool _IsReloadingAds = false;
    float _ElapsedTime = 0;
    int _CurrentArrayIndex = 0;
    bool _ShouldForceReload = false;
};

// One ad source of the in-house framework. Concrete providers come from the fixed registry of
// AdProviderFactory; the program itself ships none.
class AdProvider : public std::enable_shared_from_this<AdProvider> {
public:
    virtual ~AdProvider() = default;

    std::string Identifier;
    std::string Name;
    int Priority = 0;
    int DailyViewLimit = 0;
    double EventValue = 0;
    std::string ConfigurationValue1;
    std::string ConfigurationValue2;
    int AvailabilityDelaySecondsInitial = 0;
    int NoFillRetryDelaySeconds = 0;
    bool ShouldConsumeBeforeRequestingAgain = false;
    int ShowAdRefillDelaySeconds = 0;
    std::string legacyAdUnitId;
    int mainWaterfallMinOS = 0;
    AdReloadHandler ReloadHandler{{0, 30}};

    AdEventDelegate CurrentSuccessDelegate;
    AdEventDelegate CurrentFailDelegate;
    AdImpressionDelegate CurrentImpressionDelegate;
    float FillTimeElapsed = -1;
    float WaitTimeElapsed = -1;

    virtual AdType GetAdType() const = 0;
    virtual bool IsReady() const = 0;
    virtual void Setup() = 0;
    virtual void Load(AdEventDelegate success, AdEventDelegate fail) = 0;
    virtual void Show(AdEventDelegate attempt, AdEventDelegate success, AdEventDelegate fail,
                      AdImpressionDelegate impression) = 0;
    virtual void DestroyAd() = 0;
    virtual void Hide(bool ShouldHide) = 0;
    virtual void Pause() {}
    virtual void Resume() {}
    // Loads again when the reload handler says so: at once after a success, 30 s after a failure.
    virtual void UpdateWithDeltaTime(float dt);

    void Initialise(const LarkadsProviderConfig& config) { SetConfigValues(config); }
    void SetConfigValues(const LarkadsProviderConfig& config);

protected:
    AdEventDelegate _RequestSuccessDelegate;
    AdEventDelegate _RequestFailDelegate;
    engine::DateTime _FillStartTime;
    engine::DateTime _WaitStartTime;
};

class RewardedVideoAdProvider : public AdProvider {
public:
    AdType GetAdType() const override { return AdType::RewardedVideo; }
};

class InterstitialAdProvider : public AdProvider {
public:
    AdType GetAdType() const override { return AdType::Interstitial; }
};

class BannerAdProvider : public AdProvider {
public:
    AdType GetAdType() const override { return AdType::Banner; }
    virtual bool IsShowing() const = 0;
};

// Makes providers from the class name a configuration gives. Remote data only picks among the
// provider classes registered in this build; an unknown name is logged and gives none.
class AdProviderFactory {
public:
    using Make = std::function<std::shared_ptr<AdProvider>()>;

    template <class T>
    static void Register(const std::string& className) {
        Register(className, [] { return std::make_shared<T>(); });
    }
    static void Register(const std::string& className, Make make);
    static void Unregister(const std::string& className);

    static std::shared_ptr<AdProvider> CreateAdProvider(const LarkadsProviderConfig& config);
};

}  // namespace Larkspan::Larkads
