/*
 * Drives a scripted banner unit through loading, showing, hiding, failure, country gating and
 * disposal. The tests call the unit's public methods, play the SDK's answers by hand, and compare
 * the state with a journal of the internal calls that got through. Since the journal keeps order
 * and unit ids, a missing entry shows that a call was dropped. The last test takes the factory's
 * empty unit instead.
 */
#include "ads/units/BannerAdUnit.h"

#include "ads/common/Geo.h"
#include "engine/testing/TestApp.h"
#include "tests/ads/support/ScriptedAdUnits.h"

#include <gtest/gtest.h>

namespace Larkspan::Ads {
namespace {

using ads_testing::Info;
using ads_testing::Journal;
using State = BannerAdUnit::State;

class BannerUnit : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    BannerAdsManagerContext context;
    Journal journal;
    // Units made in one test share the journal, so the order of calls between two units can be
    // compared.
    std::shared_ptr<ads_testing::ScriptedBannerAdUnit> Make(AdUnitConfig row = ads_testing::Row("b1", AdFormat::Banner)) {
        return std::make_shared<ads_testing::ScriptedBannerAdUnit>(context, std::move(row), journal);
    }
};

TEST_F(BannerUnit, LoadsAtOnceAndShowsOnlyWhenReady) {
    auto unit = Make();
    unit->ShowAd();
    EXPECT_FALSE(unit->IsShowing()) << "not ready yet";
    unit->LoadAd();
    EXPECT_EQ(unit->GetState(), State::Loading);
    EXPECT_EQ(journal, Journal{"b1:LoadAdInternal"});
    unit->SdkLoads(Info("b1", 0.001));
    EXPECT_EQ(unit->GetState(), State::Ready);
    EXPECT_FALSE(unit->IsShowing()) << "a show asked while loading does not come later by itself";
    unit->ShowAd();
    // The repeated show and the repeated hide leave no entry: a call that would not change the
    // showing flag stops before the internal call.
    unit->ShowAd();
    unit->HideAd();
    unit->HideAd();
    EXPECT_EQ(journal, (Journal{"b1:LoadAdInternal", "b1:ShowAdInternal", "b1:HideAdInternal"}));
    EXPECT_EQ(unit->LoadedAdInfo().AdUnitId, "b1");
}

TEST_F(BannerUnit, AFailedLoadKeepsTheStateAndDoesNotRetry) {
    auto unit = Make();
    int failures = 0;
    engine::ScopedConnection c = unit->OnAdLoadFailed().connect([&](const AdError&) { ++failures; });
    unit->LoadAd();
    unit->SdkFailsLoad();
    EXPECT_EQ(unit->GetState(), State::Loading);
    // 600 frames of 0.25 s are 150 s of game time, long enough for a delayed retry to appear in
    // the journal.
    app.runFrames(600, 0.25);
    EXPECT_EQ(journal, Journal{"b1:LoadAdInternal"});
    unit->SdkLoads(Info("b1"));
    unit->SdkFailsLoad();
    EXPECT_EQ(unit->GetState(), State::Ready) << "a failed refresh of a ready banner";
    unit->LoadAd();
    EXPECT_EQ(journal.back(), "b1:LoadAdInternal");
    EXPECT_EQ(failures, 2);
}

TEST_F(BannerUnit, DisposeDisablesSoItIsNeverShownAgain) {
    auto unit = Make();
    unit->LoadAd();
    unit->SdkLoads(Info("b1"));
    unit->ShowAd();
    unit->Dispose();
    EXPECT_EQ(unit->GetState(), State::Disabled);
    EXPECT_TRUE(unit->IsShowing()) << "leaving Ready keeps the flag";
    // The flag is still set, yet the disabled unit passes no hide on, so the disposal stays the
    // last entry.
    unit->HideAd();
    EXPECT_EQ(journal.back(), "b1:DisposeInternal");
}

TEST_F(BannerUnit, TheCountryGateDisposesWithoutAnEvent) {
    std::string country;
    Geo::GeoGetter = [&] { return country; };
    auto hard = ads_testing::Row("hard", AdFormat::Banner);
    hard.GeoCheckBehaviour = GeoCheckBehaviour::GeoHardDependent;
    hard.EnabledGeos = "us";
    auto soft = ads_testing::Row("soft", AdFormat::Banner);
    soft.GeoCheckBehaviour = GeoCheckBehaviour::GeoSoftDependent;
    soft.EnabledGeos = "us";
    auto hardUnit = Make(hard);
    auto softUnit = Make(soft);
    hardUnit->LoadAd();
    softUnit->LoadAd();
    // With no country known yet, the hard gate refuses at once and no load is made, while the soft
    // gate loads and keeps watching for the country.
    EXPECT_EQ(journal, (Journal{"hard:DisposeInternal", "soft:LoadAdInternal"}));
    EXPECT_EQ(hardUnit->GetState(), State::Disabled);
    app.step();
    country = "de";
    app.step();
    EXPECT_EQ(softUnit->GetState(), State::Disabled) << "a banner is disposed at once, not a frame later";
    EXPECT_EQ(journal.back(), "soft:DisposeInternal");
}

TEST_F(BannerUnit, TheEmptyBannerDoesNothing) {
    auto unit = BannerAdUnit::For(context, ads_testing::Row("e", AdFormat::Banner, 1, Mediation::MAX), {});
    ASSERT_NE(dynamic_cast<EmptyBannerAdUnit*>(unit.get()), nullptr);
    unit->SetUp();
    unit->LoadAd();
    unit->ShowAd();
    // Nothing ever answers the load, so the state stays at Loading and the show is ignored.
    EXPECT_EQ(unit->GetState(), State::Loading);
    EXPECT_FALSE(unit->IsShowing());
    unit->Dispose();
    EXPECT_EQ(unit->GetState(), State::Disabled);
}

}  // namespace
}  // namespace Larkspan::Ads
