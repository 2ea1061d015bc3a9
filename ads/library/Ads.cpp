#include "ads/library/Ads.h"

#include "engine/core/ProcessRegistry.h"

#include <vector>

namespace Larkspan::Ads {

namespace {

struct Slot {
    std::shared_ptr<IAdsClient> client = std::make_shared<EmptyAdsClient>();
    // Replaced clients stay alive: code running inside one of their handlers may still use them.
    std::vector<std::shared_ptr<IAdsClient>> replaced;
};

Slot& slot() {
    static Slot s;
    static engine::ResetOnTestReset reset{"Ads client", [] { s = Slot(); }};
    return s;
}

}  // namespace

void Ads::SetClient(std::shared_ptr<IAdsClient> adsClient) {
    if (!adsClient) return;
    Slot& s = slot();
    s.replaced.push_back(std::move(s.client));
    s.client = std::move(adsClient);
}

IAdsClient& Ads::Client() { return *slot().client; }

}  // namespace Larkspan::Ads
