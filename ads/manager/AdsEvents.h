#pragma once

#include "framework/core/IEvent.h"

#include <string>

enum class AdsState : int { Attempt = 0, Success = 1, Fail = 2 };
enum class AdsType : int { Banner = 0, Interstitial = 1, RewardedVideo = 2 };
enum class AdFormat : int { Unknown = 0, Rewarded = 1, Interstitial = 2, Banner = 3, AppOpen = 4 };

// What happened to an ad the game asked for, for analytics. Fields a post does not set stay
// empty or 0.
struct OnAdsEventV2 : Larkspan::IEventWithData {
    std::string error;
    int errorCode = 0;
    std::string source;
    std::string network;
    AdsState state = AdsState::Attempt;
    double value = 0;
    AdFormat adFormat = AdFormat::Unknown;
    std::string mediationGroup;
    float fillTime = 0;
    float waitTime = 0;
};

// An ad was asked for and none was ready.
struct OnAdsNoFillEvent : Larkspan::IEventWithData {
    OnAdsNoFillEvent(std::string adSource, AdsType type) : source(std::move(adSource)), adsType(type) {}
    std::string source;
    AdsType adsType;
};
