/*
 * Checks that LoggingTcrHelper turns launches, rewarded videos, levels and tutorials into
 * milestone events, and where each one ends up. A milestone goes to the analytics SDK through
 * FirebaseHelper, and to the attribution SDK through TenjinHelper when its switches allow it; ads
 * without fill go to HalcyonHelper instead. Counts and dates live in the settings and save stores,
 * which the tests also write to directly to set up a state. Switch rows are put in before the
 * forwarders start, and the helper's Init comes before the ads events are posted.
 */
#include "analytics/sdk/LoggingTcrHelper.h"

#include "ads/manager/AdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/sdk/FirebaseHelper.h"
#include "analytics/sdk/TenjinHelper.h"
#include "engine/log/Log.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "engine/sdk/AttributionSdk.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "tests/analytics/support/ForwarderFlight.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using engine::AnalyticsSdk;
using engine::AttributionSdk;
using testing::SwitchRow;
using testing::UseSwitches;

// Both SDK forwarders started in a release build, so what the milestones send reaches the SDKs.
struct LoggingTcrHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    engine::LogCapture log;
    void SetUp() override {
        testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}});
        AdsManager::SetLEDDecision(false);
        GlobalContext::CreateGlobalContext();
    }
    // FirebaseHelper answers through a callback and needs frames to get there, so it is waited
    // for. TenjinHelper is started afterwards and can be used as soon as its Init returns.
    void StartSdks(const testing::SwitchRows& rows) {
        UseSwitches(rows);
        bool ready = false;
        FirebaseHelper::Instance().Init([&] { ready = true; });
        ASSERT_TRUE(app.runUntil([&] { return ready; }, 100000));
        TenjinHelper::Instance().Init();
    }
    static std::vector<std::string> AnalyticsEvents() {
        std::vector<std::string> names;
        for (const auto& event : AnalyticsSdk::events()) names.push_back(event.name);
        return names;
    }
    static std::vector<std::string> AttributionEvents() {
        std::vector<std::string> sent;
        // "sendEvent(" has 10 characters and the closing bracket is one more, so the name is the
        // size less 11. For "sendEvent(rv_10_complete)" that is 25 - 11 = 14 characters from
        // position 10.
        for (const auto& call : AttributionSdk::calls())
            if (call.rfind("sendEvent(", 0) == 0) sent.push_back(call.substr(10, call.size() - 11));
        return sent;
    }
};

TEST_F(LoggingTcrHelperTest, TheFirstLaunchIsRecordedAndCountsAsDayOneUntilADayHasPassed) {
    StartSdks({});
    LoggingTcrHelper& helper = LoggingTcrHelper::Instance();
    // A precondition: the launch event and the stored date checked below are those of a first
    // launch.
    ASSERT_TRUE(GlobalContext::IsFirstLaunch());
    // Taken before Init with no step in between, so the stored date can be compared tick for tick.
    const engine::DateTime before = engine::DateTime::now();
    helper.Init();
    EXPECT_EQ(AnalyticsEvents(), std::vector<std::string>{"app_launch"});
    const engine::DateTime stored = SaveDataHelper::Instance().GetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, {});
    EXPECT_EQ(stored.ticks(), before.ticks()) << "the local now, on a clock that stands still between frames";
    EXPECT_EQ(helper.DayOfPlaying(), 1);
    // Twenty hours hold no full day, so this is still day 1. Another 16 make 36 hours, which hold
    // one full day and give day 2.
    app.clock().advance(20 * 3600.0);
    EXPECT_EQ(helper.DayOfPlaying(), 1);
    app.clock().advance(16 * 3600.0);
    EXPECT_EQ(helper.DayOfPlaying(), 2) << "36 hours after the first launch";
}

// The older text used to be read with the device's culture, and a text that did not read threw
// into the cloud save.
TEST(LoggingTcrHelperFirstLaunchTest, TheOlderFirstLaunchTextIsReadInvariantlyAndABadOneIsIgnored) {
    struct Case {
        const char* name;
        const char* text;
        bool inSettings;
        std::optional<engine::DateTime> expected;  // none: ignored, now recorded
    };
    // The older text has underscores between hours, minutes and seconds, and may lack leading
    // zeros. The same key can sit in either store, so both are tried. An empty text counts as a
    // bad one here, not as a missing one: it leads to the same log line.
    const std::vector<Case> cases{
        {"settings store", "2021-03-04 10_20_30", true, engine::DateTime::fromParts(2021, 3, 4, 10, 20, 30)},
        {"save store", "2021-03-04 10_20_30", false, engine::DateTime::fromParts(2021, 3, 4, 10, 20, 30)},
        {"single digits", "2021-3-4 9_05_00", true, engine::DateTime::fromParts(2021, 3, 4, 9, 5, 0)},
        {"not a date", "yesterday", true, std::nullopt},
        {"empty", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::TestApp fresh;
        engine::LogCapture lines;
        testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}});
        if (c.inSettings) engine::Settings::setString(SaveKeys::FIRST_LAUNCH_TIME, c.text);
        else SaveDataHelper::Instance().SetString(SaveKeys::FIRST_LAUNCH_TIME, c.text);
        // The clock moves only with frames, so the date recorded for a bad text must equal this
        // value exactly.
        const engine::DateTime now = engine::DateTime::now();
        engine::DateTime read;
        ASSERT_NO_THROW(read = LoggingTcrHelper::Instance().FirstLaunchDate());
        if (c.expected) {
            // Compared as written date and time down to the second, which is all the older text
            // can hold.
            EXPECT_EQ(read.format("yyyy/MM/dd HH:mm:ss"), c.expected->format("yyyy/MM/dd HH:mm:ss"));
            // The default passed in has zero ticks, so zero means that nothing is stored under the
            // newer key.
            EXPECT_EQ(SaveDataHelper::Instance().GetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, {}).ticks(), 0)
                << "the older form is not written back";
        } else {
            EXPECT_EQ(read.ticks(), now.ticks());
            EXPECT_EQ(lines.count("The older first-launch text does not read as a date; it is ignored"), 1);
            // With the older text ignored, the present moment becomes the first launch and is
            // saved under the newer key.
            EXPECT_EQ(SaveDataHelper::Instance().GetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, {}).ticks(), now.ticks());
        }
    }
}

TEST_F(LoggingTcrHelperTest, TheTenthRewardedVideoIsAMilestoneOnce) {
    // The row lets the milestone through to the attribution SDK; without it only the analytics
    // side could be checked.
    StartSdks({SwitchRow("TenjinEvents", "rv_10_complete", true)});
    LoggingTcrHelper::Instance().Init();
    auto post = [](AdsType type, AdsState state) {
        OnAdsEvent event;
        event.adsType = type;
        event.state = state;
        EventCenter::PostEvent(event);
    };
    // Nine successes, then a failed video and a successful interstitial, leave the count at 9, one
    // short of the milestone.
    for (int i = 0; i < 9; ++i) post(AdsType::RewardedVideo, AdsState::Success);
    post(AdsType::RewardedVideo, AdsState::Fail);
    post(AdsType::Interstitial, AdsState::Success);
    EXPECT_EQ(LoggingTcrHelper::Instance().RvCount(), 9) << "only successful rewarded videos count";
    post(AdsType::RewardedVideo, AdsState::Success);
    // The eleventh video must not send the milestone again.
    post(AdsType::RewardedVideo, AdsState::Success);
    // Putting the stored count back to 9 makes the next video the tenth once more. The milestone
    // then stays single only because the saved flag says it was logged.
    engine::Settings::setInt(SaveKeys::RV_COUNT, 9);
    post(AdsType::RewardedVideo, AdsState::Success);
    const auto sent = AnalyticsEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "rv_10_complete"), 1);
    EXPECT_EQ(AttributionEvents(), std::vector<std::string>{"rv_10_complete"});
    EXPECT_TRUE(SaveDataHelper::Instance().GetBool(LoggingTcrHelper::HAD_LOG_FIRST_N_RV, false));
}

// Each case needs a fresh app, so this does not use the fixture and repeats its setup; it only
// borrows the fixture's static readers.
TEST(LoggingTcrHelperMilestoneTest, LevelAndTutorialMilestonesReachTheAttributionSdkOnlyWhenSwitchedOn) {
    struct Case {
        const char* name;
        bool switchOn;
    };
    for (const Case& c : {Case{"switched off", false}, Case{"switched on", true}}) {
        SCOPED_TRACE(c.name);
        engine::testing::TestApp fresh;
        testing::UseEnvironment({{"isDebugBuild", engine::Value(false)}});
        AdsManager::SetLEDDecision(false);
        GlobalContext::CreateGlobalContext();
        // The event rows are on in both cases, so a difference on the attribution side can come
        // only from the two GameConfig switches.
        UseSwitches({SwitchRow("GameConfig", "tenjinLevelComplete", c.switchOn),
                     SwitchRow("GameConfig", "tenjinTutorialComplete", c.switchOn),
                     SwitchRow("TenjinEvents", "level_complete_7", true), SwitchRow("TenjinEvents", "tutorial_complete", true)});
        bool ready = false;
        FirebaseHelper::Instance().Init([&] { ready = true; });
        ASSERT_TRUE(fresh.runUntil([&] { return ready; }, 100000));
        TenjinHelper::Instance().Init();
        LoggingTcrHelper::Instance().LogLevelComplete(7);
        LoggingTcrHelper::Instance().LogTutorialComplete();
        // The analytics SDK gets both milestones whatever the switches say; they hold back only
        // the attribution side.
        EXPECT_EQ(LoggingTcrHelperTest::AnalyticsEvents(), (std::vector<std::string>{"level_complete_7", "tutorial_complete"}));
        EXPECT_EQ(LoggingTcrHelperTest::AttributionEvents(), c.switchOn ? (std::vector<std::string>{"level_complete_7", "tutorial_complete"})
                                                  : std::vector<std::string>{});
    }
}

TEST_F(LoggingTcrHelperTest, AdsWithoutFillGoToTheAnalyticsClientWhenTheirSwitchIsOn) {
    // One of the three switches is off, so a mix-up between ad types would change which events
    // remain.
    UseSwitches({SwitchRow("GameConfig", "logNoWaterfallFillBanner", true),
                 SwitchRow("GameConfig", "logNoWaterfallFillInterstitial", false),
                 SwitchRow("GameConfig", "logNoWaterfallFillRV", true)});
    LoggingTcrHelper::Instance().Init();
    EventCenter::PostEvent(OnAdsNoFillEvent("menu", AdsType::Banner));
    EventCenter::PostEvent(OnAdsNoFillEvent("game_complete", AdsType::Interstitial));
    EventCenter::PostEvent(OnAdsNoFillEvent("revive", AdsType::RewardedVideo));
    std::vector<HalcyonHelper::Attributes> noFills;
    // No forwarder is started here; the events are read from the client's own cache. Other events
    // may be in it, so only those with this name are kept, in the order they were logged.
    for (const auto& event : HalcyonHelper::Instance().CachedEvents())
        if (event.eventName == "AdsNoFill") noFills.push_back(*event.eventData);
    EXPECT_EQ(noFills, (std::vector<HalcyonHelper::Attributes>{{{"type", "Banner"}, {"trigger", "menu"}},
                                                               {{"type", "RewardedVideo"}, {"trigger", "revive"}}}));
}

}  // namespace
}  // namespace Larkspan
