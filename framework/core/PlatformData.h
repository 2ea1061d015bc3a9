#pragma once

#include <string>

namespace Larkspan {

// One platform's identifiers and keys, as authored in the configuration resource. The three
// private key parts are joined only inside a signed request; nothing logs them.
struct PlatformData {
    std::string appName;
    std::string publicKey;
    std::string privateKey1;  // secret: never logged
    std::string privateKey2;  // secret: never logged
    std::string privateKey3;  // secret: never logged
    std::string storeUrl;
    // The password of the device-id account requests. The server expects the app's name here, so
    // it proves nothing a caller could not know; it is configured, never written in code or logs.
    std::string accountPassword;  // secret: never logged
    std::string ironSourceKey;  // secret: never logged
    std::string ironSourceInterstitialAdUnitId;
    std::string ironSourceRewardedAdUnitId;
    std::string ironSourceBannerAdUnitId;
    std::string ironSourceInterstitialHighAdUnitId;
    std::string ironSourceInterstitialMedAdUnitId;
    std::string ironSourceInterstitialLowAdUnitId;
    std::string ironSourceBannerHighAdUnitId;
    std::string ironSourceBannerMedAdUnitId;
    std::string ironSourceBannerLowAdUnitId;
    std::string maxSdkInterstitialAdUnitId;
    std::string maxSdkRewardedAdUnitId;
    std::string maxSdkBannerAdUnitId;
    std::string maxSdkLegacyInterstitialAdUnitId;
    std::string maxSdkLegacyRewardedAdUnitId;
    std::string maxSdkLegacyBannerAdUnitId;
    std::string halcyonCloudApiKey;  // secret: never logged
};

}  // namespace Larkspan
