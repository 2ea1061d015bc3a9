#pragma once

#include "ads/admob/AdMobAdLoader.h"
#include "ads/admob/AdMobAdUnitConfig.h"
#include "ads/units/AppOpenAdUnit.h"
#include "ads/units/FirstImpressionConditionKv.h"
#include "ads/units/InterstitialAdUnit.h"
#include "ads/units/RewardedVideoAdUnit.h"
#include "engine/event/Signal.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// The full-screen units of the first ad SDK, one code for the three formats over their bases: the
// unit's loader fetches, the static key-value pairs go into every request, the shown ad's
// callbacks come back on the SDK's thread and are re-posted to the main thread (all but the paid
// bookkeeping and OnAdPaidAsync), and a unit whose first-impression condition no longer holds
// disposes itself after its ad closes.
template <class Base>
class AdMobFullScreenAdUnit : public Base {
public:
    ~AdMobFullScreenAdUnit() override { ReleaseShownAd(); }

    void Dispose() override;
    bool IsConditionSatisfied(const std::string& key, const std::string& value);

    const AdMobAdUnitConfig& AdMobConfig() const { return _adMobConfig; }
    const std::shared_ptr<AdMobAdLoader>& Loader() const { return _loader; }

protected:
    template <class Context>
    AdMobFullScreenAdUnit(Context& context, AdUnitConfig config)
        : Base(context, std::move(config)), _adMobConfig(AdMobAdUnitConfig::FromMetadata(this->_config.Metadata)) {}

    void SetUpLoader();
    void ShowAdInternal() override;
    void LoadAdInternal() override;
    bool IsReadyInternal() override { return _loader->IsLoaded(); }
    void Destroy() override { ReleaseShownAd(); }
    // The reward of a rewarded ad; none for the other formats.
    virtual std::function<void()> RewardHandler() { return {}; }
    // Runs `action` on the main thread if the unit still exists then; from any thread.
    void Post(std::function<void()> action);

private:
    void ReleaseShownAd();
    void OnLoaderAdLoaded(const AdInfo& info);
    void OnLoaderAdLoadFailed(const AdError& error);
    void OnPaid(const engine::AdSdk::AdValue& value);
    void OnClosed();
    void OnFailedToShow(const std::optional<engine::AdSdk::AdError>& error);

    AdMobAdUnitConfig _adMobConfig;
    std::shared_ptr<AdMobAdLoader> _loader = AdMobAdLoader::Empty();
    AdMobAdLoader::Ad _shownAd;
    std::map<std::string, std::shared_ptr<IConditionKv>> _conditionKvMap;
    std::vector<engine::ScopedConnection> _loaderConnections;
    // Work posted for a unit that is gone is dropped.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

class AdMobRewardedVideoAdUnit final : public AdMobFullScreenAdUnit<RewardedVideoAdUnit> {
public:
    AdMobRewardedVideoAdUnit(RewardedVideoAdsManagerContext& context, AdUnitConfig config)
        : AdMobFullScreenAdUnit(context, std::move(config)) {}
    void SetUp() override { SetUpLoader(); }

protected:
    std::function<void()> RewardHandler() override;
};

class AdMobInterstitialAdUnit final : public AdMobFullScreenAdUnit<InterstitialAdUnit> {
public:
    AdMobInterstitialAdUnit(InterstitialAdsManagerContext& context, AdUnitConfig config)
        : AdMobFullScreenAdUnit(context, std::move(config)) {}
    void SetUp() override { SetUpLoader(); }
};

class AdMobAppOpenAdUnit final : public AdMobFullScreenAdUnit<AppOpenAdUnit> {
public:
    AdMobAppOpenAdUnit(AppOpenAdsManagerContext& context, AdUnitConfig config)
        : AdMobFullScreenAdUnit(context, std::move(config)) {}
    void SetUpInternal() override { SetUpLoader(); }
};

extern template class AdMobFullScreenAdUnit<RewardedVideoAdUnit>;
extern template class AdMobFullScreenAdUnit<InterstitialAdUnit>;
extern template class AdMobFullScreenAdUnit<AppOpenAdUnit>;

}  // namespace Larkspan::Ads
