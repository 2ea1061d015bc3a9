/*
 * Follows ad provider settings from flight tables to LarkadsProviderConfig objects. Setup reads
 * the basic and advanced rows, and GetFeatureConfig joins them by identifier, with defaults for
 * cells that are absent or do not parse. Start has to run before Setup, as it builds the app and
 * puts the table text into Resources. Other tests build a config directly, from two JSON texts or
 * a pair of rows, or ask it whether the device qualifies.
 */
#include "ads/larkads/LarkadsFlights.h"

#include "engine/android/AndroidSystem.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FlightReply.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan::Larkads {
namespace {

using Larkspan::testing::FlightRow;

// The app is optional because its platform is known only once a test calls Start, and TestApp
// takes it at construction. The reset ends an earlier app before the next one is set up.
struct LarkadsFlightsTest : ::testing::Test {
    std::optional<engine::testing::TestApp> app;
    void Start(const std::vector<FlightRow>& rows, engine::Platform platform = engine::Platform::Headless) {
        app.reset();
        engine::testing::TestAppOptions options;
        options.identity.platform = platform;
        app.emplace(options);
        Larkspan::testing::UseEnvironment();
        engine::Resources::add("flight", Larkspan::testing::FlightReply(1, rows));
    }
};

// Three basic and two advanced rows give two configs, in the order of the basic rows, as lonely
// has no partner. The house_banner row fills its cells with values that differ from the defaults;
// house_rv leaves most of them out to show those defaults.
TEST_F(LarkadsFlightsTest, BasicRowsMergeWithTheFirstAdvancedRowOfTheirIdentifier) {
    Start({{"LarkAdsProviderBasic", "pk_id=house_banner;priority=2;isEnabled=True;dailyViewLimit=5;eventValue=0.25;"},
           {"LarkAdsProviderBasic", "pk_id=lonely;priority=1;isEnabled=True;"},
           {"LarkAdsProviderBasic", "pk_id=house_rv;priority=1;"},
           {"LarkAdsProviderAdvanced",
            "pk_id=house_banner;name=House;className=HouseBanner;availabilityDelaySecondsInitial=3;"
            "noFillRetryDelaySeconds=40;lowestSupportedSystemVersion=21;configurationValue1=a;configurationValue2=b;"
            "legacyAdUnitId=old;mainWaterfallMinOS=12;"},
           {"LarkAdsProviderAdvanced", "pk_id=house_rv;className=HouseRewarded;"}});
    LarkadsFlights& flights = LarkadsFlights::Instance();
    flights.Setup();
    ASSERT_EQ(flights.basic().size(), 3u);
    ASSERT_EQ(flights.advanced().size(), 2u);

    std::vector<LarkadsProviderConfig> configs = flights.GetFeatureConfig();
    ASSERT_EQ(configs.size(), 2u) << "a basic row without an advanced row gives nothing";
    const LarkadsProviderConfig& banner = configs[0];
    EXPECT_EQ(banner.Identifier, "house_banner");
    EXPECT_EQ(banner.ClassName, "HouseBanner");
    EXPECT_EQ(banner.Name, "House");
    EXPECT_EQ(banner.Priority, 2);
    EXPECT_TRUE(banner.IsEnabled);
    EXPECT_EQ(banner.DailyViewLimit, 5);
    EXPECT_DOUBLE_EQ(banner.EventValue, 0.25);
    EXPECT_EQ(banner.AvailabilityDelaySecondsInitial, 3);
    EXPECT_EQ(banner.NoFillRetryDelaySeconds, 40);
    EXPECT_EQ(banner.LowestSupportedSystemVersion, 21);
    EXPECT_EQ(banner.ConfigurationValue1, "a");
    EXPECT_EQ(banner.ConfigurationValue2, "b");
    EXPECT_EQ(banner.legacyAdUnitId, "old");
    EXPECT_EQ(banner.mainWaterfallMinOS, 12);

    const LarkadsProviderConfig& rewarded = configs[1];
    EXPECT_EQ(rewarded.Identifier, "house_rv");
    EXPECT_FALSE(rewarded.IsEnabled) << "isEnabled defaults to false";
    EXPECT_EQ(rewarded.DailyViewLimit, -1);
    EXPECT_EQ(rewarded.AvailabilityDelaySecondsInitial, 1);
    EXPECT_EQ(rewarded.NoFillRetryDelaySeconds, 30);
    EXPECT_EQ(rewarded.LowestSupportedSystemVersion, 5);
    EXPECT_EQ(rewarded.mainWaterfallMinOS, 10);
    // GetFeatureConfig hands its result back without storing it, so the list kept by the object
    // stays empty.
    EXPECT_TRUE(flights.configs().empty());
    // Two separate objects, so running Setup on one must not be taken to fill the other.
    EXPECT_NE(&LarkadsFlights::SharedInstance(), &LarkadsFlights::Instance());
}

// A bad cell costs only its own value; the row still gives a config. Text such as high or a lone
// minus sign is not a number, and 99999999999 and 2147483648 (one above the largest int) do not
// fit. Such numbers are neither clamped nor wrapped but replaced by the field's default, here -1
// and 5.
TEST_F(LarkadsFlightsTest, BadAndExtremeCellsGiveTheirDefaultsWithALogLine) {
    Start({{"LarkAdsProviderBasic", "pk_id=x;priority=high;isEnabled=maybe;dailyViewLimit=99999999999;eventValue=NaNx;"},
           {"LarkAdsProviderAdvanced", "pk_id=x;noFillRetryDelaySeconds=-;lowestSupportedSystemVersion=2147483648;"}});
    engine::LogCapture log;
    LarkadsFlights& flights = LarkadsFlights::Instance();
    flights.Setup();
    std::vector<LarkadsProviderConfig> configs = flights.GetFeatureConfig();
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].Priority, 0);
    EXPECT_FALSE(configs[0].IsEnabled);
    EXPECT_EQ(configs[0].DailyViewLimit, -1);
    EXPECT_DOUBLE_EQ(configs[0].EventValue, 0);
    EXPECT_EQ(configs[0].NoFillRetryDelaySeconds, 30);
    EXPECT_EQ(configs[0].LowestSupportedSystemVersion, 5);
    EXPECT_TRUE(log.contains("priority"));
    EXPECT_TRUE(log.contains("lowestSupportedSystemVersion"));
}

TEST_F(LarkadsFlightsTest, MissingTablesGiveNoRows) {
    // The reply is valid but holds an unrelated table, so the empty results come from absent
    // tables and not from a reply that could not be read.
    Start({{"GameConfig", "pk_id=a;value=1;"}});
    LarkadsFlights& flights = LarkadsFlights::Instance();
    flights.Setup();
    EXPECT_TRUE(flights.basic().empty());
    EXPECT_TRUE(flights.advanced().empty());
    EXPECT_TRUE(flights.GetFeatureConfig().empty());
}

TEST_F(LarkadsFlightsTest, AProviderIsIncludedWhenEnabledAndTheDeviceIsNewEnough) {
    Start({}, engine::Platform::Android);
    engine::AndroidSystem::current().sdkInt = 28;
    struct Case {
        bool enabled;
        int lowest;
        bool included;
    };
    // The device is at level 28. A lowest version of 28 still qualifies, 29 does not, and a
    // disabled provider is left out even at 21.
    for (const Case& c : {Case{true, 21, true}, Case{true, 28, true}, Case{true, 29, false}, Case{false, 21, false}}) {
        LarkadsProviderConfig config;
        config.IsEnabled = c.enabled;
        config.LowestSupportedSystemVersion = c.lowest;
        // Below the device's 28, so if this limit counted, the first two cases would be excluded.
        config.MinimumUnsupportedVersion = 22;  // plays no part
        EXPECT_EQ(config.ShouldInclude(), c.included) << c.enabled << " " << c.lowest;
    }
}

TEST_F(LarkadsFlightsTest, TheJsonFormFillsFromTheFirstTextThenTheSecond) {
    Start({});
    engine::LogCapture log;
    // The second text is laid over the first: ClassName is in both and ends as Second, while
    // Identifier and Priority survive because the second text does not mention them.
    LarkadsProviderConfig config(R"({"Identifier":"a","Priority":3,"ClassName":"First"})",
                                 R"({"ClassName":"Second","NoFillRetryDelaySeconds":12})");
    EXPECT_EQ(config.Identifier, "a");
    EXPECT_EQ(config.Priority, 3);
    EXPECT_EQ(config.ClassName, "Second");
    EXPECT_EQ(config.NoFillRetryDelaySeconds, 12);

    // A first text that does not parse is logged and passed over, and the second is still applied.
    LarkadsProviderConfig broken("{not json", R"({"Identifier":"b"})");
    EXPECT_EQ(broken.Identifier, "b");
    EXPECT_TRUE(log.contains("basic text does not parse"));
}

TEST_F(LarkadsFlightsTest, RowsOfDifferentIdentifiersLeaveEveryFieldUnset) {
    Start({});
    LarkadsProvidersBasicConfig basic;
    basic.identifier = "a";
    basic.priority = 4;
    LarkadsProvidersAdvancedConfig advanced;
    advanced.identifier = "b";
    advanced.className = "X";
    // Identifiers a and b do not match, so nothing is copied from either row, not even the
    // priority of 4. The constructor reports no error; an empty Identifier is how a caller can
    // tell.
    LarkadsProviderConfig config(basic, advanced);
    EXPECT_EQ(config.Identifier, "");
    EXPECT_EQ(config.ClassName, "");
    EXPECT_EQ(config.Priority, 0);
}

}  // namespace
}  // namespace Larkspan::Larkads
