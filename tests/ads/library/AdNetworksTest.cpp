/*
 * Checks how the class name of a mediation adapter becomes a short network name. The lookup walks
 * an ordered table and takes the first row whose key occurs in the class name, ignoring letter
 * case, with "undefined" when none does. For a custom event adapter, the class named in its
 * mapping is resolved first and then looked up in the same table. Row order is therefore part of
 * the behaviour, and the tests pin it.
 */
#include "ads/library/AdNetworks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Larkspan::Ads {
namespace {

struct NamingCase {
    const char* className;
    const char* network;
};

class AdNetworkFromClassName : public ::testing::TestWithParam<NamingCase> {};

// The explicit std::string selects the overload that takes a bare class name. The other overload
// takes an adapter record and resolves custom events first.
TEST_P(AdNetworkFromClassName, GivesTheFirstRowWhoseKeyOccurs) {
    EXPECT_EQ(AdMobHelper::AdNetworkFromClassName(std::string(GetParam().className)), GetParam().network)
        << GetParam().className;
}

// The result is the row's second text, not the key: "com.bigossp.BigoAdapter" gives "bigoads"
// although that word does not occur in it. "FaceBookAdapter" and "APSAdapter" show that case is
// ignored. Row numbers in the notes below count from one.
INSTANTIATE_TEST_SUITE_P(
    Table, AdNetworkFromClassName,
    ::testing::Values(NamingCase{"com.google.ads.mediation.FaceBookAdapter", "facebook"},
                      NamingCase{"com.google.ads.mediation.meta.MetaMediationAdapter", "facebook"},
                      // "meta" (row 2) comes before "admob" (row 15).
                      NamingCase{"com.google.ads.mediation.admob.MetaBridge", "facebook"},
                      NamingCase{"com.google.ads.mediation.ironsource.IronSourceMediationAdapter", "ironsource"},
                      NamingCase{"com.google.ads.mediation.engine.EngineAdapter", "engine"},
                      // "pangle" (row 5) before "vungle" (row 7).
                      NamingCase{"com.example.VunglePangleAdapter", "pangle"},
                      NamingCase{"com.google.ads.mediation.mintegral.MintegralMediationAdapter", "mintegral"},
                      NamingCase{"com.google.ads.mediation.vungle.VungleMediationAdapter", "vungle"},
                      NamingCase{"com.google.ads.mediation.chartboost.ChartboostMediationAdapter", "chartboost"},
                      NamingCase{"com.google.ads.mediation.fyber.FyberMediationAdapter", "fyber"},
                      NamingCase{"com.google.ads.mediation.applovin.AppLovinMediationAdapter", "applovin"},
                      NamingCase{"io.bidmachine.ads.networks.BidMachineAdapter", "bidmachine"},
                      NamingCase{"com.premiumads.PremiumAdsAdapter", "premiumads"},
                      NamingCase{"com.bigossp.BigoAdapter", "bigoads"},
                      NamingCase{"com.amazon.device.ads.APSAdapter", "aps"},
                      NamingCase{"com.google.android.gms.ads.mediation.rtb.AdMobAdapter", "admob"},
                      NamingCase{"", "undefined"}, NamingCase{"com.example.UnknownAdapter", "undefined"}));

TEST(AdMobHelper, TheTableHasFifteenRowsInItsOrder) {
    const auto& networks = AdMobHelper::Networks();
    // The size is asserted first because index 12 below would be out of range in a shorter table.
    // Index 12 is row 13, and the last row is row 15.
    ASSERT_EQ(networks.size(), 15u);
    EXPECT_STREQ(networks.front().first, "facebook");
    EXPECT_STREQ(networks[12].second, "bigoads");
    EXPECT_STREQ(networks.back().first, "admob");
}

TEST(AdMobHelper, ACustomEventIsNamedByTheClassItsMappingNames) {
    std::map<std::string, std::string> mapping{{"class_name", "com.bigossp.ads.BigoCustomEvent"}};
    EXPECT_EQ(AdMobHelper::ResolveCustomEventClassName(AdMobHelper::CUSTOM_EVENT_ADAPTER, &mapping),
              "com.bigossp.ads.BigoCustomEvent");
    // The record is built with its own copy of the mapping, and the lookup must go through
    // "class_name" to reach "bigoads", as the adapter's own class matches no row.
    AdapterResponseInfo adapter{AdMobHelper::CUSTOM_EVENT_ADAPTER, "Bigo", mapping};
    EXPECT_EQ(AdMobHelper::AdNetworkFromClassName(&adapter), "bigoads");

    // An empty value, no mapping, another adapter, or a name that differs in letter case keep
    // the adapter's own class name.
    std::map<std::string, std::string> empty{{"class_name", ""}};
    adapter.AdUnitMapping = empty;
    // The empty value is ignored, so the custom event class itself is looked up and gives
    // "undefined".
    EXPECT_EQ(AdMobHelper::AdNetworkFromClassName(&adapter), "undefined");
    EXPECT_EQ(AdMobHelper::ResolveCustomEventClassName(AdMobHelper::CUSTOM_EVENT_ADAPTER, nullptr),
              AdMobHelper::CUSTOM_EVENT_ADAPTER);
    // A mapping is consulted just for the custom event adapter. Here it is present and filled, yet
    // the given name wins.
    EXPECT_EQ(AdMobHelper::ResolveCustomEventClassName("com.example.PangleAdapter", &mapping), "com.example.PangleAdapter");
    // The adapter name is compared with exact letter case, in contrast to the table lookup.
    EXPECT_EQ(AdMobHelper::ResolveCustomEventClassName("com.google.ads.mediation.customevent.customeventadapter", &mapping),
              "com.google.ads.mediation.customevent.customeventadapter");
    EXPECT_EQ(AdMobHelper::ResolveCustomEventClassName("", &mapping), "");
}

TEST(AdMobHelper, NoAdapterResponseIsUndefined) {
    // The cast states that the record overload is meant. It must handle null without reading the
    // record.
    EXPECT_EQ(AdMobHelper::AdNetworkFromClassName(static_cast<const AdapterResponseInfo*>(nullptr)), "undefined");
}

}  // namespace
}  // namespace Larkspan::Ads
