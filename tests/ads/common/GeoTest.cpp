/*
 * Covers the country check that decides whether an ad unit may load, and the wait for a country
 * that is not known yet. Check compares the lower-cased country with the row's enabled list and
 * answers load, load and wait, or refuse. For the waiting case a coroutine polls the country until
 * it arrives or a timeout passes, and calls back only when the country turns out not to be
 * enabled. The country comes from the static GeoGetter, which the tests replace.
 */
#include "ads/common/Geo.h"

#include "ads/common/AdsCoroutineManager.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <limits>

namespace Larkspan::Ads {
namespace {

// Builds a row in which only the three values the geo code depends on vary.
AdUnitConfig Gated(GeoCheckBehaviour behaviour, const char* enabledGeos, float timeout = 5) {
    return AdUnitConfig(1, "u", AdFormat::Rewarded, Mediation::AdMob, "id", true, 1, "", "", behaviour, timeout, enabledGeos);
}

// Independent and unknown behaviours load whatever the country. The soft and hard ones differ only
// while the country is empty: soft loads and waits, hard refuses. Once it is known, both load if
// it is listed and refuse if not.
TEST(Geo, TheGateByBehaviourAndCountry) {
    engine::testing::TestApp app;
    struct Case {
        GeoCheckBehaviour behaviour;
        const char* country;
        Geo::Gate gate;
    };
    const Case cases[] = {
        {GeoCheckBehaviour::GeoIndependent, "", Geo::Gate::Load},
        {GeoCheckBehaviour::GeoIndependent, "fr", Geo::Gate::Load},
        {static_cast<GeoCheckBehaviour>(7), "fr", Geo::Gate::Load},
        {GeoCheckBehaviour::GeoSoftDependent, "", Geo::Gate::LoadAndWait},
        {GeoCheckBehaviour::GeoSoftDependent, "us", Geo::Gate::Load},
        {GeoCheckBehaviour::GeoSoftDependent, "US", Geo::Gate::Load},
        {GeoCheckBehaviour::GeoSoftDependent, "fr", Geo::Gate::Refuse},
        {GeoCheckBehaviour::GeoHardDependent, "", Geo::Gate::Refuse},
        {GeoCheckBehaviour::GeoHardDependent, "de", Geo::Gate::Load},
        {GeoCheckBehaviour::GeoHardDependent, "fr", Geo::Gate::Refuse},
    };
    for (const auto& c : cases) {
        // Copied into a string that the getter captures by value, as the getter is static and
        // stays set after this iteration ends.
        std::string country = c.country;
        Geo::GeoGetter = [country] { return country; };
        EXPECT_EQ(Geo::Check(Gated(c.behaviour, "us,de")), c.gate)
            << static_cast<int>(c.behaviour) << " '" << c.country << "'";
    }
}

TEST(Geo, OnlyTheCountryIsLowerCased) {
    engine::testing::TestApp app;
    Geo::GeoGetter = [] { return std::string("DE"); };
    EXPECT_EQ(Geo::Country(), "de");
    EXPECT_EQ(Geo::Check(Gated(GeoCheckBehaviour::GeoHardDependent, "de")), Geo::Gate::Load);
    // The country is "de" by now, and the list is compared as written, so "DE" in a row does not
    // match.
    EXPECT_EQ(Geo::Check(Gated(GeoCheckBehaviour::GeoHardDependent, "DE")), Geo::Gate::Refuse);
    Geo::GeoGetter = nullptr;
    EXPECT_EQ(Geo::Country(), "") << "no getter is no country yet";
}

TEST(Geo, TheInitialGetterHasNoCountry) {
    engine::testing::TestApp app;
    EXPECT_EQ(Geo::Country(), "");
}

class GeoWait : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    std::string country;
    int refused = 0;
    // The getter reads the member anew at each call, so a test makes the country arrive in
    // mid-wait by assigning it.
    engine::RoutineHandle Wait(const AdUnitConfig& row, bool waitAFrame) {
        Geo::GeoGetter = [this] { return country; };
        return AdsCoroutineManager::StartCoroutine(Geo::WaitForGeoFetchCompletion(row, waitAFrame, [this] { ++refused; }));
    }
};

TEST_F(GeoWait, ACountryNotEnabledThatArrivesInTimeRefusesAFrameLaterForFullScreenUnits) {
    auto wait = Wait(Gated(GeoCheckBehaviour::GeoSoftDependent, "us"), true);
    app.runFrames(10);
    EXPECT_TRUE(wait.running());
    country = "fr";
    // This frame sees "fr" and, because waitAFrame is set, puts the refusal off to the next one.
    app.step();
    EXPECT_EQ(refused, 0) << "one more frame first";
    app.step();
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(wait.done());
}

TEST_F(GeoWait, ABannerRefusesAtOnce) {
    auto wait = Wait(Gated(GeoCheckBehaviour::GeoSoftDependent, "us"), false);
    app.step();
    country = "fr";
    // Without waitAFrame the refusal comes in the same frame that sees the country.
    app.step();
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(wait.done());
}

TEST_F(GeoWait, AnEnabledCountryEndsTheWait) {
    auto wait = Wait(Gated(GeoCheckBehaviour::GeoSoftDependent, "us"), true);
    app.runFrames(3);
    country = "us";
    app.runFrames(3);
    EXPECT_TRUE(wait.done());
    EXPECT_EQ(refused, 0);
}

TEST_F(GeoWait, TheTimeoutCountsUnscaledTimeSoItEndsWhileTheGameIsPaused) {
    // Scaled time now stands still, so a timeout measured in it would not end.
    engine::Time::setTimeScale(0);
    auto wait = Wait(Gated(GeoCheckBehaviour::GeoSoftDependent, "us", 1.0f), true);
    // 1 s at 0.1 s a frame: still waiting after half of it, over within a few frames after it.
    app.runFrames(5, 0.1);
    // Five frames of 0.1 s make 0.5 s of the 1 s.
    EXPECT_TRUE(wait.running());
    EXPECT_TRUE(app.runUntil([&] { return wait.done(); }, 10, 0.1));
    country = "fr";
    app.runFrames(3);
    EXPECT_EQ(refused, 0) << "a country after the timeout changes nothing";
}

TEST_F(GeoWait, AnUnusableTimeoutFromTheTableWaitsTheDefaultFiveSeconds) {
    engine::LogCapture log;
    // Besides the infinite, undefined and negative values, a finite but huge one is replaced too.
    for (float timeout : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e30f}) {
        auto wait = Wait(Gated(GeoCheckBehaviour::GeoSoftDependent, "us", timeout), true);
        app.runFrames(40, 0.1);  // 4 s
        EXPECT_TRUE(wait.running()) << timeout;
        // Up to 30 more frames reach 7 s in total, so the wait must end between 4 s and 7 s.
        EXPECT_TRUE(app.runUntil([&] { return wait.done(); }, 30, 0.1)) << timeout;
    }
    // One message for each of the four values.
    EXPECT_EQ(log.count("is not a usable time; 5"), 4);
}

}  // namespace
}  // namespace Larkspan::Ads
