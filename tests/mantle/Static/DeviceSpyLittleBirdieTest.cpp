/*
 * Exercises the setters and the change broadcast of DeviceSpy::LittleBirdie against a headless
 * app. The fixture registers one listener that turns each announcement into a "name=value" string,
 * so a test calls setters and then compares the collected list, order included. A setter writes
 * the cached fact that the DeviceSpy getters read, and it announces only when the cached state
 * changes. Null stands for a forgotten fact, which the next read computes again. The remaining
 * tests cover stored ids, forgetting everything at once, and listeners that leave mid-broadcast or
 * come from several threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "mantle/Static/DeviceSpy.h"

namespace Larkspan::Mantle {
namespace {

using Birdie = DeviceSpy::LittleBirdie;
using ::testing::ElementsAre;

// What a listener heard: the name and the value as text (null for a forgotten fact).
class LittleBirdieTest : public ::testing::Test {
protected:
    // The callback captures this, so it must be gone before the fixture is. A test that has
    // removed the listener can call SetUp again to get a new one, which then replaces the stored
    // id.
    void SetUp() override {
        listener = Birdie::AddOnCheepCheep([this](const std::string& name, const Object& value) {
            heard.push_back(name + "=" + Text(value));
        });
    }
    // A test may already have removed this id, in which case it is passed a second time here;
    // removal therefore has to tolerate an id that is no longer registered.
    void TearDown() override { Birdie::RemoveOnCheepCheep(listener); }

    // Tries each boxed type in turn, and "?" marks one that is not listed, so a setter that boxes
    // an unexpected type fails the comparison. Floats are cut to four characters, which is why 2
    // reads "2.00", 400 reads "400." and 3000 reads "3000". Differences beyond the fourth
    // character go unseen.
    static std::string Text(const Object& value) {
        if (!value) return "null";
        if (auto* s = value.as<std::string>()) return "\"" + *s + "\"";
        if (auto* f = value.as<float>()) return std::to_string(*f).substr(0, 4);
        if (auto* b = value.as<bool>()) return *b ? "true" : "false";
        if (auto* i = value.as<std::int32_t>()) return std::to_string(*i);
        if (auto* v = value.as<SerialVersion>()) return "v" + v->ToString();
        if (auto* t = value.as<engine::TimeSpan>()) return std::to_string(t->ticks()) + "t";
        if (auto* a = value.as<ABI>()) return "abi" + std::to_string(static_cast<int>(*a));
        return "?";
    }

    // Declared first, so the app is up before any listener is added and outlives the list of heard
    // strings.
    engine::testing::TestApp app;
    Birdie::ListenerId listener = 0;
    std::vector<std::string> heard;
};

TEST_F(LittleBirdieTest, ASetterStoresAndAnnouncesOnlyAChange) {
    Birdie::CountryISOString(std::string("DE"));
    // Equal to the cached value, so it must add nothing to the list; only DE and FR appear below.
    Birdie::CountryISOString(std::string("DE"));
    EXPECT_EQ(DeviceSpy::CountryISOString(), "DE");
    Birdie::CountryISOString(std::string("FR"));
    EXPECT_THAT(heard, ElementsAre("CountryISOString=\"DE\"", "CountryISOString=\"FR\""));
    EXPECT_EQ(Birdie::CountryISOString(), "FR") << "reads the fact";
}

// The setters run in the same order as the expected list, because ElementsAre compares position by
// position. A new property needs a line in both places.
TEST_F(LittleBirdieTest, EveryPropertyAnnouncesItsNameAndBoxedValue) {
    Birdie::ABI(ABI::ARM64);
    Birdie::AspectRatio(2.0f);
    Birdie::Brand(std::string("Acme"));
    Birdie::Browser(std::string("Chrome"));
    Birdie::Carrier(std::string("Globe"));
    Birdie::DPI(400.0f);
    Birdie::GLVersion(SerialVersion("3.2"));
    Birdie::IDFA(std::string("ad"));
    Birdie::IsAndroidGO(true);
    Birdie::IsBlueStacks(false);
    Birdie::IsT1Graphics(true);
    Birdie::IsTablet(false);
    Birdie::IsTrackingLimited(true);
    Birdie::LanguageISOString(std::string("EN"));
    Birdie::LowRAMThreshold(250.0f);
    Birdie::Model(std::string("X1"));
    Birdie::OSVersion(SerialVersion("13"));
    Birdie::ScreenRefreshHz(90);
    Birdie::TimezoneOffset(engine::TimeSpan(36'000'000'000));
    Birdie::TotalRAM(3000.0f);
    EXPECT_THAT(heard, ElementsAre("ABI=abi1", "AspectRatio=2.00", "Brand=\"Acme\"", "Browser=\"Chrome\"",
                                   "Carrier=\"Globe\"", "DPI=400.", "GLVersion=v3.2", "IDFA=\"ad\"", "IsAndroidGO=true",
                                   "IsBlueStacks=false", "IsT1Graphics=true", "IsTablet=false",
                                   "IsTrackingLimited=true", "LanguageISOString=\"EN\"", "LowRAMThreshold=250.",
                                   "Model=\"X1\"", "OSVersion=v13", "ScreenRefreshHz=90", "TimezoneOffset=36000000000t",
                                   "TotalRAM=3000"));
    // The getters must return what was set and not recompute from the device, even where a live
    // source exists.
    EXPECT_EQ(DeviceSpy::Brand(), "Acme");
    EXPECT_EQ(DeviceSpy::Model(), "X1") << "set on its own, although computed together";
    EXPECT_EQ(DeviceSpy::ScreenRefreshHz(), 90) << "sticks instead of the live rate";
    EXPECT_TRUE(DeviceSpy::IsTrackingLimited());
    // Starts a fresh list, so that repeated values of three different types (bool, integer and
    // version) can be shown to be silent.
    heard.clear();
    Birdie::IsTrackingLimited(true);
    Birdie::ScreenRefreshHz(90);
    Birdie::GLVersion(SerialVersion("3.2"));
    EXPECT_TRUE(heard.empty()) << "no change, no news";
}

// The setter compares with the cache and not with what a computation would yield. TotalRAM has not
// been read here, so its cache is empty and storing a first value counts as a change.
TEST_F(LittleBirdieTest, AFactNeverComputedAnnouncesEvenWhenTheValueMatches) {
    const float computed = static_cast<float>(engine::Application::identity().systemMemoryMegabytes);
    Birdie::TotalRAM(computed);
    EXPECT_THAT(heard, ElementsAre("TotalRAM=" + std::to_string(computed).substr(0, 4)));
}

TEST_F(LittleBirdieTest, AnEmptyIdDeletesItsKeyAndStaysEmptyWhileANullOneIsMadeAgain) {
    // This read creates the id and writes its key, which gives the next steps something to delete.
    const std::string first = DeviceSpy::UDID();
    ASSERT_TRUE(engine::Settings::hasKey(DeviceSpy::PREFKEY_UDID));
    // Empty and null differ: an empty string is a cached value that is returned as it is, while
    // null clears the cache and lets the next read compute again. Both delete the stored key.
    Birdie::UDID(std::string());
    EXPECT_FALSE(engine::Settings::hasKey(DeviceSpy::PREFKEY_UDID));
    EXPECT_EQ(DeviceSpy::UDID(), "") << "the cache holds the empty id";
    Birdie::UDID(std::nullopt);
    EXPECT_FALSE(engine::Settings::hasKey(DeviceSpy::PREFKEY_UDID));
    EXPECT_EQ(DeviceSpy::UDID(), first) << "computed again from the fallback id, which stayed";
    EXPECT_EQ(engine::Settings::getString(DeviceSpy::PREFKEY_UDID), first) << "and written back";
    EXPECT_THAT(heard, ElementsAre("UDID=\"\"", "UDID=null"));

    // The stored "x" differs from the id set next, so the key surviving shows that a non-empty id
    // leaves the settings alone.
    engine::Settings::setString(DeviceSpy::PREFKEY_IDFV, "x");
    Birdie::IDFV(std::string("9774d56d682e549c"));
    EXPECT_TRUE(engine::Settings::hasKey(DeviceSpy::PREFKEY_IDFV)) << "a non-empty id is not written or deleted";
    Birdie::IDFV(std::string());
    EXPECT_FALSE(engine::Settings::hasKey(DeviceSpy::PREFKEY_IDFV));
    Birdie::FallbackID(std::nullopt);
    EXPECT_FALSE(engine::Settings::hasKey(DeviceSpy::PREFKEY_FBID));
}

// LowRAMThreshold is the settable fact missing from the list. The others are announced as null
// even though none has been read in this test, so Explode does not skip facts that were empty
// already.
TEST_F(LittleBirdieTest, ExplodeAnnouncesEveryFactButTheThresholdAsForgotten) {
    Birdie::RemoveOnCheepCheep(listener);
    EXPECT_FALSE(Birdie::HasListeners());
    Birdie::Explode();
    EXPECT_TRUE(heard.empty());
    // Registers the fixture's listener again, since the first half of the test ran without one;
    // TearDown then removes this new id.
    SetUp();
    Birdie::Explode();
    EXPECT_THAT(heard, ElementsAre("ABI=null", "AspectRatio=null", "Brand=null", "Browser=null", "Carrier=null",
                                   "CountryISOString=null", "DPI=null", "FallbackID=null", "GLVersion=null",
                                   "IDFA=null", "IDFV=null", "IsAndroidGO=null", "IsBlueStacks=null",
                                   "IsT1Graphics=null", "IsTablet=null", "IsTrackingLimited=null",
                                   "LanguageISOString=null", "Model=null", "OSVersion=null", "ScreenRefreshHz=null",
                                   "TimezoneOffset=null", "TotalRAM=null", "UDID=null"));
}

// Removing the last listener from inside its own callback must stop the remaining announcements,
// not crash on an empty list. The third of the 23 facts is the last one heard.
TEST_F(LittleBirdieTest, AListenerThatLeavesDuringExplodeEndsItQuietly) {
    Birdie::RemoveOnCheepCheep(listener);
    int calls = 0;
    // Captured by reference because the id is known only after registration returns, which is
    // before Explode makes the first call.
    Birdie::ListenerId self = 0;
    self = Birdie::AddOnCheepCheep([&](const std::string&, const Object&) {
        if (++calls == 3) Birdie::RemoveOnCheepCheep(self);
    });
    Birdie::Explode();
    EXPECT_EQ(calls, 3);
}

// Each of the 4 threads adds 200 listeners and removes every second one, leaving 100 per thread
// and 400 in all. A lost update during a concurrent add or remove would change that total.
TEST_F(LittleBirdieTest, ListenersComeAndGoFromAnyThreadWithoutLosingOne) {
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&hits] {
            std::vector<Birdie::ListenerId> mine;
            for (int i = 0; i < kEach; ++i)
                mine.push_back(Birdie::AddOnCheepCheep([&hits](const std::string&, const Object&) { ++hits; }));
            for (size_t i = 0; i < mine.size(); i += 2) Birdie::RemoveOnCheepCheep(mine[i]);
        });
    }
    // All changes must be finished before the announcement, or the number of listeners it reaches
    // would not be fixed.
    for (auto& t : threads) t.join();
    // One change calls each remaining listener once, so hits equals the number still registered.
    // The fixture's own listener hears it too but does not touch the counter.
    Birdie::Carrier(std::string("any"));
    EXPECT_EQ(hits.load(), kThreads * kEach / 2) << "every swap kept the others' changes";
}

}  // namespace
}  // namespace Larkspan::Mantle
