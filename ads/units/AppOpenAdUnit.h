#pragma once

#include "ads/units/AdUnitFactory.h"
#include "ads/units/FullScreenAdUnit.h"

namespace Larkspan::Ads {

// The base of every app-open unit. A show attempt makes it Showing, as for a rewarded video; a
// display failure does not count for the back-off, as for an interstitial. It has no info-change
// report.
class AppOpenAdUnit : public FullScreenAdUnit {
public:
    using Factory = MediationFactory<AppOpenAdUnit, AppOpenAdsManagerContext&, const AdUnitConfig&>;
    static std::shared_ptr<AppOpenAdUnit> For(AppOpenAdsManagerContext& context, const AdUnitConfig& config);

    void SetUp() final { SetUpInternal(); }
    virtual void SetUpInternal() = 0;

protected:
    AppOpenAdUnit(AppOpenAdsManagerContext& context, AdUnitConfig config)
        : FullScreenAdUnit(context, std::move(config), Policy{true, false}), _aoManagerContext(context) {}

    AppOpenAdsManagerContext& _aoManagerContext;

private:
    using FullScreenAdUnit::RaiseOnAdInfoChanged;
};

class EmptyAppOpenAdUnit final : public AppOpenAdUnit {
public:
    EmptyAppOpenAdUnit(AppOpenAdsManagerContext& context, AdUnitConfig config)
        : AppOpenAdUnit(context, std::move(config)) {}
    void SetUpInternal() override {}
    void Dispose() override {}

protected:
    void ShowAdInternal() override {}
    void LoadAdInternal() override {}
    bool IsReadyInternal() override { return false; }
    void Destroy() override {}
};

}  // namespace Larkspan::Ads
