/*
 * Checks the path of a log line from a write to the sinks, to captures and to the console on
 * stderr. Level, message, context and option travel together in a LogEntry, and a stack trace
 * joins them only when both the line's option and its level's mode want one. Console echo, the
 * sinks and the trace modes are static state of Log, so the tests set the echo they need and use a
 * TestApp where default modes matter. A LogCapture listens from its construction to its
 * destruction.
 */
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// The entries are copied out inside the scope, so they can be checked once the capture is gone.
// The second capture starts empty: it holds "after" but neither of the earlier lines.
TEST(Log, CaptureSeesLevelMessageAndContextUntilDestroyed) {
    Log::setConsoleEcho(false);
    std::vector<LogEntry> seen;
    {
        LogCapture capture;
        Log::warning("low fuel", "Ball");
        Log::error("boom");
        seen = capture.entries();
        // count() counts entries whose message contains the text, not occurrences: "low fuel" and
        // "boom" hold three o's between them but give 2.
        EXPECT_EQ(capture.count("o"), 2);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].level, LogLevel::Warning);
    EXPECT_EQ(seen[0].context, "Ball");
    EXPECT_EQ(seen[1].message, "boom");

    LogCapture later;
    Log::info("after");
    EXPECT_EQ(later.messages(), std::vector<std::string>{"after"});
    Log::setConsoleEcho(true);
}

// A component stands for its scene object, so logging with part gives the context "Ball", just as
// logging with ball does.
TEST(Log, ContextObjectGivesItsNameAndANullOrDeadOneGivesNone) {
    testing::TestApp app;
    struct Part : Component {};
    SceneObject* ball = SceneObject::create("Ball");
    Part* part = ball->addComponent<Part>();
    LogCapture capture;
    Log::error("bounced", part);
    // The cast selects the overload that takes an object; a null there leaves the context empty
    // and the line is still written.
    Log::info("plain", static_cast<const Object*>(nullptr));
    Log::warning("object", ball);
    EXPECT_EQ(capture.entries().at(0).context, "Ball");
    EXPECT_EQ(capture.entries().at(1).context, "");
    EXPECT_EQ(capture.entries().at(2).context, "Ball");
}


TEST(Log, StackTraceNeedsTheLineToAskAndItsLevelToAllow) {
    testing::TestApp app;  // a fresh process: the levels' modes start at their defaults
    Log::setConsoleEcho(false);
    struct Case {
        LogLevel level;
        LogOption option;
        bool traced;
    };
    // By default Error, Assert and Exception allow a trace while Warning and Info do not.
    // WithoutStackTrace wins even on a level that allows one.
    const Case defaults[] = {
        {LogLevel::Error, LogOption::WithStackTrace, true},
        {LogLevel::Assert, LogOption::WithStackTrace, true},
        {LogLevel::Exception, LogOption::WithStackTrace, true},
        {LogLevel::Warning, LogOption::WithStackTrace, false},
        {LogLevel::Info, LogOption::WithStackTrace, false},
        {LogLevel::Error, LogOption::WithoutStackTrace, false},
        {LogLevel::Exception, LogOption::WithoutStackTrace, false},
    };
    LogCapture capture;
    for (const Case& c : defaults) {
        // Clearing leaves one entry for each case, so index 0 is the line just written.
        capture.clear();
        Log::write(c.level, c.option, "line", "Ball");
        auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].option, c.option) << logLevelName(c.level);
        EXPECT_EQ(entries[0].context, "Ball");
        EXPECT_EQ(!entries[0].stackTrace.empty(), c.traced) << logLevelName(c.level);
        if (c.traced) {
            EXPECT_EQ(entries[0].stackTrace.back(), '\n') << "one frame a line";
        }
    }

    // The plain writers ask for a trace; the level decides.
    capture.clear();
    // Swaps the defaults of two levels: Error now refuses the trace it asks for, and Info now
    // grants it. The entry's option still reads WithStackTrace, because it records what was asked
    // and not what was given.
    Log::setStackTraceMode(LogLevel::Error, StackTraceMode::None);
    Log::setStackTraceMode(LogLevel::Info, StackTraceMode::Full);
    EXPECT_EQ(Log::stackTraceMode(LogLevel::Info), StackTraceMode::Full);
    Log::error("quiet");
    Log::info("traced", static_cast<const Object*>(nullptr));
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].option, LogOption::WithStackTrace);
    EXPECT_TRUE(entries[0].stackTrace.empty());
    EXPECT_FALSE(entries[1].stackTrace.empty());

    // The modes live in process-wide state, so the reset must bring both changed levels back to
    // their defaults.
    ProcessRegistry::resetAll();
    EXPECT_EQ(Log::stackTraceMode(LogLevel::Error), StackTraceMode::Full) << "a test reset restores the defaults";
    EXPECT_EQ(Log::stackTraceMode(LogLevel::Info), StackTraceMode::None);
    Log::setConsoleEcho(true);
}

TEST(Log, ATraceNamesTheFunctionsAsWrittenWhereTheProgramExportsThem) {
    testing::TestApp app;
    LogCapture capture;
    Log::error("traced");
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    // This program exports its symbols (as play does): the log's own entry point is on top.
    EXPECT_NE(entries[0].stackTrace.find("(engine::Log::error("), std::string::npos) << entries[0].stackTrace;
    // "_ZN" begins the mangled form of nested C++ names, so finding it after a parenthesis would
    // mean a frame was printed undecoded.
    EXPECT_EQ(entries[0].stackTrace.find("(_ZN"), std::string::npos) << "no mangled names";
}

TEST(Log, HeardOnlyWhileASinkOrTheConsoleTakesLines) {
    testing::TestApp app;
    // The echo alone makes heard() true, so it has to be off before the capture's effect can be
    // seen.
    Log::setConsoleEcho(false);
    EXPECT_FALSE(Log::heard());
    Log::error("nobody hears this");
    {
        LogCapture capture;
        EXPECT_TRUE(Log::heard());
        Log::error("taken");
        EXPECT_EQ(capture.messages(), std::vector<std::string>{"taken"});
        EXPECT_FALSE(capture.entries()[0].stackTrace.empty());
    }
    EXPECT_FALSE(Log::heard());
    Log::setConsoleEcho(true);
    EXPECT_TRUE(Log::heard());
}

// For "one", the first sink notes it, removes itself and logs "inner", which only the second sink
// is left to take. The outer write then goes on to the second sink, and "two" reaches the second
// alone.
TEST(Log, SinksRunInAddOrderOnASnapshotAndMayRemoveThemselvesOrLog) {
    testing::TestApp app;
    Log::setConsoleEcho(false);
    std::vector<std::string> order;
    // Declared before the sink because the lambda captures it by reference and reads the id that
    // addSink has stored by the time a line arrives.
    int first = 0;
    first = Log::addSink([&](const LogEntry& e) {
        order.push_back("first:" + e.message);
        // Removal comes before the nested write; otherwise this sink would also receive "inner"
        // and add "first:inner" to the order.
        Log::removeSink(first);
        if (e.message == "one") Log::info("inner");
    });
    int second = Log::addSink([&](const LogEntry& e) { order.push_back("second:" + e.message); });
    Log::info("one");
    Log::info("two");
    Log::removeSink(second);
    // The inner line reaches the sinks left at its write; the outer write still ends with the second.
    EXPECT_EQ(order, (std::vector<std::string>{"first:one", "second:inner", "second:one", "second:two"}));
    EXPECT_FALSE(Log::heard());
    Log::setConsoleEcho(true);
}

TEST(Log, ConsoleGetsEachLineWholeWithItsContextAndTrace) {
    testing::TestApp app;
    // Error traces by default, and its frames would land between the expected lines. Only the last
    // line, the Info one, is given a trace, so the output starts with exactly the three plain
    // lines.
    Log::setStackTraceMode(LogLevel::Error, StackTraceMode::None);
    Log::setConsoleEcho(true);
    ::testing::internal::CaptureStderr();
    Log::error("boom", "Ball");
    Log::warning("low");
    Log::setStackTraceMode(LogLevel::Info, StackTraceMode::Full);
    Log::info("traced");
    std::string out = ::testing::internal::GetCapturedStderr();
    const std::string plain = "[Error] boom (Ball)\n[Warning] low\n[Info] traced\n";
    // Output longer than the plain lines shows that a trace was printed; it also keeps the prefix
    // comparison meaningful.
    ASSERT_GT(out.size(), plain.size());
    EXPECT_EQ(out.substr(0, plain.size()), plain);
    EXPECT_EQ(out.back(), '\n') << "the trace follows its line, one frame a line";
    Log::setConsoleEcho(false);
}

}  // namespace
}  // namespace engine
