#pragma once

#include "ads/library/AdRecords.h"
#include "engine/sdk/AdSdk.h"

#include <optional>

namespace Larkspan::Ads {

// The ad SDK's own records in the shapes the ads records read.
struct AdMobSdk {
    static ResponseInfo ToResponseInfo(const engine::AdSdk::ResponseInfo& response);
    static AdapterResponseInfo ToAdapterResponseInfo(const engine::AdSdk::AdapterResponseInfo& adapter);
    static SdkAdError ToSdkAdError(const engine::AdSdk::AdError& error);
    static AdValue ToAdValue(const engine::AdSdk::AdValue& value);
    // None for the banner and any other format: the SDK has no full-screen ad of it.
    static std::optional<engine::AdSdk::Format> FormatOf(AdFormat format);
};

}  // namespace Larkspan::Ads
