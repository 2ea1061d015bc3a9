#pragma once

#include "ads/formats/FullScreenAdsManager.h"
#include "ads/units/AppOpenAdUnit.h"

namespace Larkspan::Ads {

// The library's manager of app-open ads (the game's rules live in the game's class of this name).
class AppOpenAdsManager : public FullScreenAdsManager<AppOpenAdUnit, AppOpenAdsManagerContext, AppOpenAdsManagerConfig> {
public:
    using FullScreenAdsManager::FullScreenAdsManager;

protected:
    void SetUpUnit(AppOpenAdUnit& unit) override { unit.SetUpInternal(); }
};

}  // namespace Larkspan::Ads
