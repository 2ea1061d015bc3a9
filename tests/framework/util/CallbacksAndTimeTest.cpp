/*
 * Covers one-shot callbacks, a counter that runs an end action when all its slots are used up, and
 * conversions between dates, texts and Unix time. The counter's time-out advances with the app's
 * frames, so its fixture boots an app and the tests run frames of a fixed length. The Unix time
 * test sets the clock and time zone itself, which makes its results independent of the machine.
 */
#include "framework/util/LsCountCallback.h"
#include "framework/util/TimeApi.h"
#include "framework/util/UtilityApi.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace Larkspan {
namespace {

TEST(UtilityApi, SafeCallbackClearsTheVariableBeforeCalling) {
    std::function<void(int)> callback;
    UtilityApi::SafeCallback(callback, 1);  // empty: nothing

    int calls = 0;
    // The inner call would add 100 and recurse without end if the variable still held the
    // function. Because it is emptied first, the total is just 2.
    callback = [&](int v) {
        calls += v;
        UtilityApi::SafeCallback(callback, 100);  // re-entrant: finds it empty
    };
    UtilityApi::SafeCallback(callback, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(callback);

    std::function<void()> chained;
    // The running lambda assigns to the variable it was called from. SafeCallback therefore has to
    // empty the variable before the call; doing so afterwards would throw the new function away.
    chained = [&] { chained = [&] { calls += 10; }; };
    UtilityApi::SafeCallback(chained);
    ASSERT_TRUE(chained);  // the new callback stored during the call is kept
    UtilityApi::SafeCallback(chained);
    EXPECT_EQ(calls, 12);

    std::function<void(int, std::string, bool)> three = [&](int a, std::string b, bool c) {
        calls += a + static_cast<int>(b.size()) + (c ? 1 : 0);
    };
    // Adds 1, the text length 2 and 1 for true, which takes the total from 12 to 16.
    UtilityApi::SafeCallback(three, 1, std::string("ab"), true);
    EXPECT_EQ(calls, 16);
}

class LsCountCallbackTest : public ::testing::Test {
protected:
    LsCountCallbackTest() {
        testing::UseEnvironment();
        app.boot();
    }
    engine::testing::TestApp app;
};

TEST_F(LsCountCallbackTest, EndRunsOnceWhenEverySlotReachesZero) {
    int ends = 0;
    // Two slots that need one and two checks, with a time-out of 20 seconds and no time-out
    // action.
    LsCountCallback counter([&] { ++ends; }, 20, nullptr, {1, 2});
    engine::LogCapture capture;
    struct Step {
        int index;
        int ends;
        std::vector<int> counts;
    };
    // Slot 0 goes from 1 to 0, then slot 1 from 2 to 1. Index -1 changes nothing. The next check
    // brings slot 1 to 0 and runs the end; one more takes it to -1, which is logged but does not
    // run the end again.
    const Step steps[] = {{0, 0, {0, 2}}, {1, 0, {0, 1}}, {-1, 0, {0, 1}}, {1, 1, {0, 0}}, {1, 1, {0, -1}}};
    for (const auto& s : steps) {
        counter.Check(s.index);
        EXPECT_EQ(ends, s.ends) << s.index;
        EXPECT_EQ(counter.CountList(), s.counts);
    }
    EXPECT_EQ(capture.count("LsCountCallback.Check: countList[1]=-1"), 1);
    // An index past the last slot is logged as an error and leaves the counts alone.
    counter.Check(5);
    EXPECT_EQ(capture.count("LsCountCallback.Check: Error! countIndex=5,countList.Count=2"), 1);
    EXPECT_EQ(counter.CountList(), (std::vector<int>{0, -1}));
    // The time-out was stopped with the end: nothing more is reported.
    app.runFrames(90, 0.3);  // well past the 20 s time-out
    // 90 frames of 0.3 seconds make 27 seconds.
    EXPECT_EQ(capture.count("Timeout"), 0);
}

TEST_F(LsCountCallbackTest, TimeOutReportsOnceAndLeavesTheEndArmed) {
    struct Case {
        bool asError;
        engine::LogLevel level;
    };
    for (const auto& c : {Case{false, engine::LogLevel::Warning}, Case{true, engine::LogLevel::Error}}) {
        int ends = 0, timeouts = 0;
        LsCountCallback counter([&] { ++ends; }, 2, [&] { ++timeouts; }, {1});
        counter.SetIsTimeoutShowError(c.asError);
        engine::LogCapture capture;
        // Five frames make 1.5 seconds, short of the 2-second limit; the next five bring it to 3
        // seconds and past it.
        app.runFrames(5, 0.3);
        EXPECT_EQ(timeouts, 0);
        app.runFrames(5, 0.3);
        EXPECT_EQ(timeouts, 1);
        ASSERT_EQ(capture.count("LsCountCallback: Timeout! countList=[1],endCallback=System.Action"), 1);
        for (const auto& e : capture.entries())
            if (e.message.find("Timeout!") != std::string::npos) {
                EXPECT_EQ(e.level, c.level);
            }
        // A time-out does not cancel the counter: the last check still runs the end action.
        counter.Check(0);
        EXPECT_EQ(ends, 1);
        // Called directly after the end, it must not report a second time.
        counter.OnTimeout();
        EXPECT_EQ(timeouts, 1);
    }
}

TEST(TimeApi, ParseDateTimeAcceptsThreeShapesAndGivesTheSmallestDateOtherwise) {
    struct Case {
        const char* text;
        int year, month, day, hour, minute, second;
    };
    // The time may be left out or given with or without seconds, but an hour alone is refused. So
    // are trailing text and a doubled space, since nothing is trimmed or skipped.
    const Case cases[] = {
        {"2024-07-15", 2024, 7, 15, 0, 0, 0},
        {"2024-07-15 13:05", 2024, 7, 15, 13, 5, 0},
        {"2024-07-15 13:05:09", 2024, 7, 15, 13, 5, 9},
        {"", 1, 1, 1, 0, 0, 0},
        {"2024-07-15 13", 1, 1, 1, 0, 0, 0},
        {"2024-07", 1, 1, 1, 0, 0, 0},
        {"2024-07-15 13:05:09 x", 1, 1, 1, 0, 0, 0},
        {"2024-07-15  13:05", 1, 1, 1, 0, 0, 0},
        {"2024-x-15", 1, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine::DateTime d = TimeApi::ParseDateTime(c.text);
        EXPECT_EQ(d.year(), c.year);
        EXPECT_EQ(d.month(), c.month);
        EXPECT_EQ(d.day(), c.day);
        EXPECT_EQ(d.hour(), c.hour);
        EXPECT_EQ(d.minute(), c.minute);
        EXPECT_EQ(d.second(), c.second);
        // The kind is checked only for texts that were parsed, not for the fallback date.
        if (c.year != 1) {
            EXPECT_EQ(d.kind(), engine::DateTimeKind::Utc);
        }
    }
}

TEST(TimeApi, UnixConversionsCutFractionsAndTakeUnmarkedValuesAsLocal) {
    engine::testing::TestApp app;
    app.clock().setTimeZone("Europe/Paris");
    // The extra 123 milliseconds show the cut: they vanish from the seconds and stay in the
    // millisecond form.
    app.clock().setUtcNow(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123LL)));
    EXPECT_EQ(TimeApi::GetCurrentUnixTimeStamp(), 1700000000);
    EXPECT_EQ(TimeApi::GetCurrentUnixTimeStamp(true), 1700000000123LL);

    // 86400 seconds are exactly one day, hence the second of January.
    engine::DateTime utc = TimeApi::UnixTimeStampToDateTime(86400, false);
    EXPECT_EQ(utc.year(), 1970);
    EXPECT_EQ(utc.day(), 2);
    EXPECT_EQ(utc.kind(), engine::DateTimeKind::Utc);
    engine::DateTime local = TimeApi::UnixTimeStampToDateTime(0, true);
    EXPECT_EQ(local.hour(), 1);  // Paris is one hour ahead in winter
    // With the last argument true the number counts milliseconds, so 1500 is one second and 500
    // milliseconds.
    EXPECT_EQ(TimeApi::UnixTimeStampToDateTime(1500, false, true).millisecond(), 500);

    // Without a kind, 01:00 is taken as local time. In Paris that is midnight UTC, so the result
    // is 0.
    auto unmarked = *engine::DateTime::fromParts(1970, 1, 1, 1, 0, 0);
    EXPECT_EQ(TimeApi::DateTimeToUnixTimeStamp(unmarked), 0);
    // The same hour marked as UTC is 3600 seconds; the 999 milliseconds are cut, not rounded up.
    auto marked = *engine::DateTime::fromParts(1970, 1, 1, 1, 0, 0, 999, engine::DateTimeKind::Utc);
    EXPECT_EQ(TimeApi::DateTimeToUnixTimeStamp(marked), 3600);
    EXPECT_EQ(TimeApi::DateTimeToUnixTimeStamp(marked, true), 3600999);
}

}  // namespace
}  // namespace Larkspan
