#include "ads/library/Ads.h"

#include "engine/core/ProcessRegistry.h"

namespace Larkspan::Ads {

namespace {

std::shared_ptr<IAdsClient>& slot() {
    static std::shared_ptr<IAdsClient> client = std::make_shared<EmptyAdsClient>();
    static engine::ResetOnTestReset reset{"Ads client", [] { client = std::make_shared<EmptyAdsClient>(); }};
    return client;
}

}  // namespace

void Ads::SetClient(std::shared_ptr<IAdsClient> adsClient) {
    if (adsClient) slot() = std::move(adsClient);
}

IAdsClient& Ads::Client() { return *slot(); }

}  // namespace Larkspan::Ads
