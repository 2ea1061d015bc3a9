/*
 * Exercises the forwarder that stands between the game and the HalcyonCloud client, from the first
 * cached event to what the client queues. A test logs through the helper, calls Init, and then
 * compares two places: CachedEvents, where events wait before Init, and the client's log queue,
 * which Sent and SentAttribute read. Whether an event passes from one to the other depends on the
 * switch, the opt-out and the build kind, so the fixtures set those up before a test touches the
 * helper.
 */
#include "analytics/halcyon/HalcyonHelper.h"

#include "analytics/vireo/DimensionMap.h"
#include "framework/privacy/PrivacyHelper.h"
#include "tests/analytics/support/ForwarderFlight.h"
#include "tests/analytics/vireo/support/VireoFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Larkspan::HalcyonHelper;
using Larkspan::testing::SwitchRow;
using Larkspan::testing::UseSwitches;
using namespace Larkspan::Vireo;

// The forwarder in front of a running client whose queue holds every log it was given.
struct HalcyonHelperTest : Testing::VireoHeldQueueTest {
    // Environment is virtual, so a derived fixture swaps the build settings alone and still gets
    // the switch turned on here. A test that needs another switch value calls UseSwitches again.
    void ConfigureMore(HalcyonCloud&) override {
        Environment();
        UseSwitches({SwitchRow("GameConfig", "EnableHalcyonCloud", true)});
    }
    // A release build unless a fixture says otherwise; debug builds send nothing.
    virtual void Environment() { Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}}); }

    // The events the client queued, by name, in order.
    static std::vector<std::string> Sent() {
        // The client's queue can hold entries of other types, so only those of type "e" count as
        // events.
        std::vector<std::string> names;
        for (const Dict& log : HalcyonCloud::LogQueueLogs())
            if (Text(log, "type") == "e") names.push_back(Text(log, "name"));
        return names;
    }
    // The two marker texts keep apart an event that never reached the queue and one that arrived
    // without a custom object. The first log with the name wins.
    static std::string SentAttribute(const std::string& event, const char* key) {
        for (const Dict& log : HalcyonCloud::LogQueueLogs()) {
            if (Text(log, "name") != event) continue;
            const JsonValue* custom = log->Find("custom");
            return custom && custom->IsObject() ? Text(custom->AsObject(), key) : "<no attributes>";
        }
        return "<not sent>";
    }
};

TEST_F(HalcyonHelperTest, EventsBeforeInitAreSentAtInitInTheirOrderBeforeLaterOnes) {
    HalcyonHelper& helper = HalcyonHelper::Instance();
    HalcyonHelper::Attributes attributes{{"k", "first"}};
    helper.LogEvent("One", attributes);
    // If the helper held on to the caller's map, "One" would later go out with this text instead
    // of "first".
    attributes["k"] = "changed after the call";
    helper.LogEvent("Two");
    helper.LogEvent("Three", HalcyonHelper::Attributes{{"k", "third"}});
    EXPECT_TRUE(Sent().empty()) << "nothing goes out before the start-up sequence";
    ASSERT_EQ(helper.CachedEvents().size(), 3u);
    EXPECT_FALSE(helper.CachedEvents()[1].eventData.has_value()) << "an event without a map keeps none";

    helper.Init();
    helper.LogEvent("Four", HalcyonHelper::Attributes{{"k", "fourth"}});
    EXPECT_EQ(Sent(), (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    EXPECT_EQ(SentAttribute("One", "k"), "first") << "the queue keeps a copy of the caller's map";
    EXPECT_EQ(SentAttribute("Four", "k"), "fourth");
    EXPECT_TRUE(helper.CachedEvents().empty());

    // This is the fifth event. Were the three early ones replayed by the second Init, the count
    // would be eight.
    helper.LogEvent("Five");
    helper.Init();
    EXPECT_EQ(Sent().size(), 5u) << "a second Init sends nothing again";
}

TEST_F(HalcyonHelperTest, TheSwitchAndTheOptOutGateEventsFromBeforeAndAfterInit) {
    struct Case {
        const char* name;
        bool switchOn;
        bool optedOut;
        bool sent;
    };
    for (const Case& c : {Case{"on", true, false, true}, Case{"switched off", false, false, false},
                          Case{"opted out", true, true, false}, Case{"off and opted out", false, true, false}}) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so each pass restarts the fixture by hand to get
        // an empty queue and a helper that has not seen Init. The final TearDown is left to the
        // framework. The case's switch and opt-out have to follow SetUp, or the fixture's defaults
        // would stand.
        TearDown();
        SetUp();
        UseSwitches({SwitchRow("GameConfig", "EnableHalcyonCloud", c.switchOn)});
        engine::Settings::setInt("Larkspan_Privacy_IS_OPT_OUT", c.optedOut ? 1 : 0);
        HalcyonHelper& helper = HalcyonHelper::Instance();
        helper.LogEvent("Early");
        helper.Init();
        EXPECT_TRUE(helper.CachedEvents().empty()) << "the queue is emptied at Init, sent or not";
        helper.LogEvent("Late");
        EXPECT_EQ(Sent(), (c.sent ? std::vector<std::string>{"Early", "Late"} : std::vector<std::string>{}));
        EXPECT_EQ(helper.IsEnabled(), c.sent);
    }
}

TEST_F(HalcyonHelperTest, ASwitchTurnedOnAfterInitSendsFromThenOnOnly) {
    UseSwitches({SwitchRow("GameConfig", "EnableHalcyonCloud", false)});
    HalcyonHelper& helper = HalcyonHelper::Instance();
    helper.LogEvent("Cached");
    helper.Init();
    helper.LogEvent("Dropped");
    // The switch is consulted at each event and not fixed at Init: "Cached" is lost when Init
    // empties the queue, "Dropped" is refused, and only "Sent" gets through.
    UseSwitches({SwitchRow("GameConfig", "EnableHalcyonCloud", true)});
    helper.LogEvent("Sent");
    EXPECT_EQ(Sent(), std::vector<std::string>{"Sent"});
    Larkspan::PrivacyHelper::Instance().SetIsOptOut(true);
    helper.LogEvent("AfterOptOut");
    EXPECT_TRUE(Sent().empty()) << "the opt-out drops what waits and stops the next event";
}

struct HalcyonHelperNamedSwitchTest : HalcyonHelperTest {
    void Environment() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(false)},
                                           {"enableFeatureFlightTable", engine::Value("Features")},
                                           {"enableFeatureFlightColumn", engine::Value("on")},
                                           {"enableHalcyonCloudFlightKey", engine::Value("Cloud")}});
    }
};

TEST_F(HalcyonHelperNamedSwitchTest, TheSwitchIsReadFromTheConfiguredTableRowAndColumn) {
    // The usual place says false and the configured one says true, so a true answer can only come
    // from the configured row and column.
    UseSwitches({{"Features", "pk_id=Cloud;on=True;"}, SwitchRow("GameConfig", "EnableHalcyonCloud", false)});
    HalcyonHelper& helper = HalcyonHelper::Instance();
    EXPECT_EQ(helper.EnableFeatureFlightTable(), "Features");
    EXPECT_EQ(helper.EnableFeatureFlightColumn(), "on");
    EXPECT_EQ(helper.EnableHalcyonCloudFlightKey(), "Cloud");
    EXPECT_TRUE(helper.EnableHalcyonCloud());
}

struct HalcyonHelperDebugBuildTest : HalcyonHelperTest {
    void Environment() override { Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}}); }
};

TEST_F(HalcyonHelperDebugBuildTest, ADebugBuildCachesAndSetsDimensionsButNeverSends) {
    HalcyonHelper& helper = HalcyonHelper::Instance();
    // Dimensions are set once before Init and once after, and both must arrive, with lower-cased
    // names and their value kinds kept: text "3" and number 7.
    helper.SetCustomDimension("Game_Count", engine::Value("3"));
    helper.LogEvent("Early");
    EXPECT_EQ(helper.CachedEvents().size(), 1u);
    helper.Init();
    helper.LogEvent("Late");
    helper.SetCustomDimension("Flight_Number", engine::Value(7));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(HalcyonCloud::Dimensions()["game_count"], JsonValue("3"));
    EXPECT_EQ(HalcyonCloud::Dimensions()["flight_number"], JsonValue(7));
}

}  // namespace
