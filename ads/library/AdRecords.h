#pragma once

#include <string>

namespace Larkspan::Ads {

// What the ads library tells of one ad.
struct AdInfo {
    std::string AdNetwork;
    std::string MediationGroup;
    double Revenue = 0;
    float FillTime = 0;
    float WaitTime = 0;
};

struct AdError {
    int Code = 0;
    std::string Message;
};

// A show that did not happen: why, and the ad it was about.
struct AdDisplayError {
    AdError Error;
    AdInfo Info;
};

struct MediationInitializationSuccessResult {};
struct MediationInitializationFailedResult {
    std::string Message;
};

}  // namespace Larkspan::Ads
