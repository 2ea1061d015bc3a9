#pragma once

#include <atomic>
#include <cstdint>

namespace Larkspan::Ads {

// State one full-screen manager shares with all of its units for as long as it lives.
struct FullScreenAdsContext {
    // While set, the units hold their loads back. Nothing in the library sets it.
    bool IsShowingAnAd = false;
    // Paid impressions of the format in this run, counted by the SDK units, also on the SDK's
    // callback thread: hence atomic.
    std::atomic<int32_t> ImpressionCount{0};
};

struct RewardedVideoAdsManagerContext : FullScreenAdsContext {};
struct InterstitialAdsManagerContext : FullScreenAdsContext {};
struct AppOpenAdsManagerContext : FullScreenAdsContext {};

struct BannerAdsManagerContext {
    std::atomic<int32_t> ImpressionCount{0};
};

}  // namespace Larkspan::Ads
