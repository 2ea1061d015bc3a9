#include "ads/admob/AdMobInstall.h"

#include "ads/admob/AdMobMediation.h"

namespace Larkspan::Ads {

void InstallAdMob() {
    MediationInitializer::Factory::Install(Mediation::AdMob, [](ExponentialBackoff backoff) {
        return std::make_shared<AdMobMediationInitializer>(backoff);
    });
    MediationUtility::Factory::Install(Mediation::AdMob, [] { return std::make_shared<AdMobMediationUtility>(); });
}

void UninstallAdMob() {
    MediationInitializer::Factory::Uninstall(Mediation::AdMob);
    MediationUtility::Factory::Uninstall(Mediation::AdMob);
}

}  // namespace Larkspan::Ads
