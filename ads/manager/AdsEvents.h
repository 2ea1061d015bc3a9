#pragma once

#include "ads/library/AdRecords.h"
#include "framework/core/IEvent.h"

#include <string>

enum class AdsState : int { Attempt = 0, Success = 1, Fail = 2 };
enum class AdsType : int { Banner = 0, Interstitial = 1, RewardedVideo = 2 };
using Larkspan::Ads::AdFormat;

// What happened to an ad the game asked for, for analytics. Fields a post does not set stay
// empty or 0.
struct OnAdsEventV2 : Larkspan::IEventWithData {
    std::string error;
    int errorCode = 0;
    std::string source;
    std::string network;
    AdsState state = AdsState::Attempt;
    double value = 0;
    AdFormat adFormat = AdFormat::None;
    std::string mediationGroup;
    float fillTime = 0;
    float waitTime = 0;
};

// An ad was asked for and none was ready.
struct OnAdsNoFillEvent : Larkspan::IEventWithData {
    OnAdsNoFillEvent() = default;
    OnAdsNoFillEvent(std::string adSource, AdsType type) : source(std::move(adSource)), adsType(type) {}
    std::string source;
    AdsType adsType = AdsType::Banner;
};

// The framework ads layer's and the cross-promotion's report of one ad.
struct OnAdsEvent : Larkspan::IEventWithData {
    std::string error;
    int errorCode = 0;
    // The placement name the caller gave.
    std::string source;
    std::string network;
    AdsState state = AdsState::Attempt;
    // Revenue of the impression.
    double value = 0;
    AdsType adsType = AdsType::Banner;
};
