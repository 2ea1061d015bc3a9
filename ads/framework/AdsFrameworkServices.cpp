/*
 * Gives the framework an ad-pacing service whose start call reaches for the AdsHelper singleton.
 */
#include "ads/framework/AdsFrameworkServices.h"

#include "ads/framework/AdsHelper.h"
#include "framework/core/GlobalContextServices.h"
#include "framework/core/Installed.h"

namespace Larkspan {

namespace {

class AdPacingService final : public IAdPacingService {
public:
    void StartAdPacing() override { AdsHelper::Instance(); }
};

}  // namespace

void InstallAdsFrameworkServices() {
    // Static because Install gets only its address, so it must outlive this call.
    static AdPacingService adPacing;
    Installed<IAdPacingService>::Install(&adPacing);
}

}  // namespace Larkspan
