/*
 * Runs timing scopes on a virtual clock and checks the records that CodeJudge keeps under their
 * names, then reads those records back as numbers, a keyed report, JSON text and on-screen lines.
 * A test opens a scope, moves the clock by a known number of ticks and lets the scope close, so
 * the totals are exact rather than approximate. The records and the pretty-print switch are
 * reached through static calls and are thus shared state. Several tests use the name "A" with
 * exact totals, so they rely on finding no record left by an earlier test.
 */
#include "mantle/Runtime/CodeJudge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/device/Device.h"
#include "engine/gui/Gui.h"
#include "engine/testing/TestApp.h"
#include "mantle/Static/JsonAuthority.h"

namespace Larkspan::Mantle {
namespace {

// One tick in seconds, so 10'000 ticks make a millisecond and `Scope("A", 40)` lasts 4
// microseconds.
constexpr double kTick = 1e-7;

// Scopes timed on the virtual clock: Scope(name, ticks) opens, advances and closes.
class CodeJudgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Device::setScreen({.width = 1080, .height = 1920});
        // The stopwatch starts here; a second on, no reading is held at its floor of 1 tick.
        CodeJudge::GetTicks();
        app.clock().advance(1.0);
    }
    // The switch is static and would outlive the fixture: without this, the test that turns pretty
    // printing on would change the JSON of tests run after it.
    void TearDown() override { JsonAuthority::PrettyPrint(false); }

    void Scope(const std::string& name, int ticks, std::uint32_t increment = 1) {
        CodeJudge judge(name, increment);
        app.clock().advance(ticks * kTick);
    }
    // The labels drawn by `draw` in one repaint.
    std::vector<engine::GuiLabel> Draw(const std::function<void()>& draw) {
        // The connection is scoped, so the drawer goes away when this function returns and a later
        // call does not draw the earlier labels again. The event check keeps `draw` to the
        // repaint, since other GUI events would run it outside the pass whose labels are read.
        engine::ScopedConnection drawer = engine::Gui::addDrawer([&] {
            if (engine::Gui::eventType() == engine::GuiEventType::Repaint) draw();
        });
        app.step();
        return engine::Gui::lastFrame().labels;
    }

    engine::testing::TestApp app;
};

// The spread is signed and can be negative: 40 and then 60 ticks leave -400 in the record, and the
// report divides that by the 2 calls to give -200. The line stays at -1 until the record is drawn
// on screen.
TEST_F(CodeJudgeTest, ScopesAddTheirTimeCountAndSignedSpread) {
    Scope("A", 40);
    Scope("A", 60);
    CodeJudge::Case record;
    ASSERT_TRUE(CodeJudge::TryGetCase("A", record));
    EXPECT_EQ(record.Time, 100);
    EXPECT_EQ(record.Count, 2);
    EXPECT_DOUBLE_EQ(record.Deviations, -400.0);
    EXPECT_EQ(record.OnGUILine, -1);

    std::int64_t total, calls, bytes, avg, variance;
    std::int32_t line;
    CodeJudge::Report("A", total, calls, bytes, avg, variance, line);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(avg, 50);
    EXPECT_EQ(variance, -200);
    EXPECT_EQ(line, -1);
}

// The second 30 ticks pass after the first close, so a second addition would show as a total of 60
// or a count of 2. The report is read while `judge` still exists, before its destructor runs.
TEST_F(CodeJudgeTest, ClosingTwiceAddsOnce) {
    CodeJudge judge("A");
    app.clock().advance(30 * kTick);
    judge.Dispose();
    app.clock().advance(30 * kTick);
    judge.Dispose();
    EXPECT_FALSE(judge.IsOpen());
    TimeInterval total;
    std::int64_t calls = 0;
    CodeJudge::Report("A", total, calls);
    EXPECT_EQ(total.Ticks, 30);
    EXPECT_EQ(calls, 1);
}

// The average divides by calls, not by scopes: 100 ticks over an increment of 5 gives 20.
TEST_F(CodeJudgeTest, AnIncrementCountsOneScopeAsSeveralCalls) {
    Scope("batch", 100, 5);
    EXPECT_EQ(CodeJudge::GetCount("batch"), 5);
    const auto report = CodeJudge::Report("batch");
    auto copy = report;
    TimeInterval* avg = copy["avgTime"].as<TimeInterval>();
    ASSERT_NE(avg, nullptr);
    EXPECT_EQ(avg->Ticks, 20);
    EXPECT_EQ(*copy["callCount"].as<std::int64_t>(), 5);
    EXPECT_EQ(*copy["identifier"].as<std::string>(), "batch");
    EXPECT_EQ(*copy["guiLine"].as<std::int32_t>(), -1);
    EXPECT_EQ(copy.Count(), 8);
}

TEST_F(CodeJudgeTest, ScopesThatTookNoTimeReportWithoutDividingByZero) {
    { CodeJudge a("instant"); }
    { CodeJudge b("instant"); }
    std::int64_t total, calls, bytes, avg, variance;
    std::int32_t line;
    CodeJudge::Report("instant", total, calls, bytes, avg, variance, line);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(avg, 0);
    EXPECT_EQ(variance, 0);
}

TEST_F(CodeJudgeTest, AMissingNameReportsZeros) {
    // The outputs start at 9 so that a report which leaves them untouched for a missing name fails
    // here.
    std::int64_t total = 9, calls = 9, bytes = 9, avg = 9, variance = 9;
    std::int32_t line = 9;
    CodeJudge::Report("none", total, calls, bytes, avg, variance, line);
    EXPECT_EQ(total + calls + bytes + avg + variance, 0);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(CodeJudge::GetCount("none"), 0);
    EXPECT_TRUE(Draw([] { CodeJudge::ReportOnGUI("none"); }).empty());
}

TEST_F(CodeJudgeTest, JsonTextFollowsThePrettyPrintSwitch) {
    Scope("A", 40);
    Scope("A", 60);
    std::string json;
    JsonAuthority::PrettyPrint(false);
    CodeJudge::ReportJson("A", json, TimeInterval::Units::Ticks, "F1");
    // The stdev is the root of the variance without its sign: the root of 200 is 14.14, printed as
    // 14t. The text is compared whole, so the order of the fields and the lack of a space after
    // the commas count too.
    EXPECT_EQ(json,
              "{\"identifier\": \"A\",\"callCount\": 2,\"totalTime\": \"100t\",\"average\": \"50t\","
              "\"variance\": \"-200t\",\"stdev\": \"14t\",\"bytes\": 0}");
    JsonAuthority::PrettyPrint(true);
    CodeJudge::ReportJson("A", json, TimeInterval::Units::Ticks, "F1");
    EXPECT_EQ(json,
              "{\n  \"identifier\": \"A\",\n  \"callCount\": 2,\n  \"totalTime\": \"100t\",\n  \"average\": \"50t\","
              "\n  \"variance\": \"-200t\",\n  \"stdev\": \"14t\",\n  \"bytes\": 0\n  }");
}

TEST_F(CodeJudgeTest, ScreenLinesStackDownInTheOrderRecordsAreFirstDrawn) {
    Scope("A", 10'000);
    Scope("B", 20'000);
    // B is drawn first although A was recorded first, which tells drawing order apart from
    // recording order. B's 20'000 ticks print as 2.0ms.
    const auto labels = Draw([] {
        CodeJudge::ReportOnGUI("B", TimeInterval::Units::Milliseconds, "F1");
        CodeJudge::ReportOnGUI("A", TimeInterval::Units::Milliseconds, "F1");
    });
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "B: count=1, total=2.0ms, mean=2.0ms, stdev=0.0ms, bytes=0 B");
    EXPECT_LT(labels[0].rect.y, labels[1].rect.y);
    CodeJudge::Case a, b;
    ASSERT_TRUE(CodeJudge::TryGetCase("A", a));
    ASSERT_TRUE(CodeJudge::TryGetCase("B", b));
    EXPECT_EQ(b.OnGUILine, 0);
    EXPECT_EQ(a.OnGUILine, 1);

    // Resetting clears the numbers but keeps the screen line, so a record being watched does not
    // jump.
    CodeJudge::Reset("A");
    ASSERT_TRUE(CodeJudge::TryGetCase("A", a));
    EXPECT_EQ(a.OnGUILine, 1);
    EXPECT_EQ(a.Count, 0);

    CodeJudge::Remove("B");
    ASSERT_TRUE(CodeJudge::TryGetCase("A", a));
    EXPECT_EQ(a.OnGUILine, -1);
    Draw([] { CodeJudge::ReportOnGUI("A"); });
    ASSERT_TRUE(CodeJudge::TryGetCase("A", a));
    EXPECT_EQ(a.OnGUILine, 0);

    CodeJudge::RemoveAll();
    EXPECT_FALSE(CodeJudge::TryGetCase("A", a));
}

}  // namespace
}  // namespace Larkspan::Mantle
