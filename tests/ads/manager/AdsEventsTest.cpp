/*
 * Checks the ad event payloads: their default values, the numbers behind their enumerations, and
 * their delivery by EventCenter, which picks the listeners by payload type.
 */
#include "ads/manager/AdsEvents.h"

#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaults differ between payloads: OnAdsEventV2 starts with the format None, while OnAdsEvent
// and OnAdsNoFillEvent start as Banner. A sender that forgets to set the type therefore reports a
// banner.
TEST(AdsPayloads, APlainPayloadHasNoTextAndZeroes) {
    OnAdsEventV2 v2;
    EXPECT_EQ(v2.error, "");
    EXPECT_EQ(v2.errorCode, 0);
    EXPECT_EQ(v2.state, AdsState::Attempt);
    EXPECT_EQ(v2.value, 0);
    EXPECT_EQ(v2.adFormat, AdFormat::None);
    EXPECT_EQ(v2.fillTime, 0);
    OnAdsEvent v1;
    EXPECT_EQ(v1.adsType, AdsType::Banner);
    EXPECT_EQ(v1.network, "");
    OnAdsNoFillEvent noFill;
    EXPECT_EQ(noFill.source, "");
    EXPECT_EQ(noFill.adsType, AdsType::Banner);
}

// Inserting or reordering enumerators would shift these values, so code that stores or sends them
// as integers relies on this order.
TEST(AdsPayloads, TheEnumerationsKeepTheirNumbers) {
    EXPECT_EQ(static_cast<int>(AdsState::Success), 1);
    EXPECT_EQ(static_cast<int>(AdsState::Fail), 2);
    EXPECT_EQ(static_cast<int>(AdsType::Interstitial), 1);
    EXPECT_EQ(static_cast<int>(AdsType::RewardedVideo), 2);
    EXPECT_EQ(static_cast<int>(AdFormat::AppOpen), 4);
}

TEST(AdsPayloads, EachTravelsTheEventBusToItsOwnListeners) {
    engine::testing::TestApp app;
    std::vector<std::string> heard;
    // Serves only as an address to register the callbacks under; its value is not read.
    int owner = 0;
    Larkspan::EventCenter::RegisterEvent<OnAdsEvent>(Larkspan::EventCallbackWithData<OnAdsEvent>(
        &owner, &owner, [&](OnAdsEvent& e) { heard.push_back("v1 " + e.source); }));
    Larkspan::EventCenter::RegisterEvent<OnAdsNoFillEvent>(Larkspan::EventCallbackWithData<OnAdsNoFillEvent>(
        &owner, &heard, [&](OnAdsNoFillEvent& e) { heard.push_back("no fill " + e.source); }));
    OnAdsEvent v1;
    v1.source = "main_menu";
    Larkspan::EventCenter::PostEvent(v1);
    Larkspan::EventCenter::PostEvent(OnAdsNoFillEvent("revive", AdsType::RewardedVideo));
    // Each post is heard once and by its own type's listener, and delivery is finished before
    // PostEvent returns.
    EXPECT_EQ(heard, (std::vector<std::string>{"v1 main_menu", "no fill revive"}));
}

}  // namespace
