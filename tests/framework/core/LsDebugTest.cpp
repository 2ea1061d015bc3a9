/*
 * The logging front end is tested here by capturing the lines it writes. The tests cover three
 * things: which levels get through for a given platform and build, how tag and message become
 * text, and how long failure reasons are cut. The gates depend on the app's identity and on the
 * environment, so a test sets up both before it opens the capture and logs.
 */
#include "framework/core/LsDebug.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

struct Line {
    engine::LogLevel level;
    std::string text;
};

// Copies level and text into a plain vector, so a test can check the number of lines and then go
// through them by position.
std::vector<Line> Lines(const engine::LogCapture& capture) {
    std::vector<Line> lines;
    for (const auto& e : capture.entries()) lines.push_back({e.level, e.message});
    return lines;
}

struct GateCase {
    const char* label;
    engine::Platform platform;
    bool developmentBuild;
    bool isDebugBuild;
    bool debugLog;
    bool expectInfo;   // Log, LogWarning and the format forms
    bool expectDebug;  // Debug and DebugFormat
};

TEST(LsDebug, BuildGatesDecideWhichLevelsAreWritten) {
    // In the editor the info forms follow isDebugBuild alone, and developmentBuild does not
    // matter. On the other platforms both must be true. The debug forms need debugLog on top of
    // that, so "editor, debugLog off" writes info but no debug lines.
    const GateCase cases[] = {
        {"editor, debug on", engine::Platform::Editor, false, true, true, true, true},
        {"editor, debug off", engine::Platform::Editor, true, false, true, false, false},
        {"editor, debugLog off", engine::Platform::Editor, true, true, false, true, false},
        {"device release with switch on", engine::Platform::Android, false, true, true, false, false},
        {"device development with switch off", engine::Platform::Android, true, false, true, false, false},
        {"device development with switch on", engine::Platform::Android, true, true, true, true, true},
        {"headless release with switch on", engine::Platform::Headless, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        engine::testing::TestAppOptions options;
        options.identity.platform = c.platform;
        options.identity.developmentBuild = c.developmentBuild;
        // The platform is part of the options given at construction, so each case needs an app of
        // its own.
        engine::testing::TestApp app(options);
        testing::UseEnvironment({{"isDebugBuild", engine::Value(c.isDebugBuild)}, {"debugLog", engine::Value(c.debugLog)}});
        engine::LogCapture capture;
        LsDebug::Log("Tag", "info");
        LsDebug::LogWarning("Tag", "warn");
        LsDebug::LogFormat("Tag", "fmt {0}", 1);
        LsDebug::LogWarningFormat("Tag", "wfmt {0}", 2);
        LsDebug::LogError("Tag", "error");
        LsDebug::LogErrorFormat("Tag", "efmt {0}", 3);
        LsDebug::Debug("Tag", "dbg");
        LsDebug::DebugFormat("Tag", "dfmt {0}", 4);
        EXPECT_EQ(capture.contains("Tag> info"), c.expectInfo);
        EXPECT_EQ(capture.contains("Tag> warn"), c.expectInfo);
        EXPECT_EQ(capture.contains("Tag> fmt 1"), c.expectInfo);
        EXPECT_EQ(capture.contains("Tag> wfmt 2"), c.expectInfo);
        // Errors pass in all cases, whatever the gates say.
        EXPECT_TRUE(capture.contains("Tag> error"));
        EXPECT_TRUE(capture.contains("Tag> efmt 3"));
        // Debug lines end in a frame number and a time, so just the fixed part before them is
        // compared.
        EXPECT_EQ(capture.contains("Tag> dbg, #### frame = "), c.expectDebug);
        EXPECT_EQ(capture.count("Tag> dfmt 4, #### frame = "), c.expectDebug ? 1 : 0);
    }
}

TEST(LsDebug, LinesCarryTagArrowAndTheMessagesTextForm) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    engine::LogCapture capture;
    LsDebug::LogError("SaveData", nullptr);
    // Without a tag the line still starts with the arrow, so this message, which has an arrow of
    // its own, comes out as "> > plain".
    LsDebug::LogError("> plain");
    LsDebug::Log("Num", 2.5);
    LsDebug::LogWarning("Flag", true);
    // The cast makes this a null C string and not a bare nullptr; both are written as "null".
    LsDebug::LogWarning(static_cast<const char*>(nullptr));
    LsDebug::LogWarningFormat("Leaderboard", "Leaderboard download failed, result = {0}, error = {1}", "r", 404);
    LsDebug::LogErrorFormat("x={0} y={1}", {1, "two"});
    // There is no argument with index 3. The placeholder stays in the text as it is, and the call
    // does not throw.
    LsDebug::LogFormat("Broken", "missing {3}", 1);
    auto lines = Lines(capture);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "SaveData> null");
    EXPECT_EQ(lines[1].text, "> > plain");
    EXPECT_EQ(lines[2].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[2].text, "Num> 2.5");
    EXPECT_EQ(lines[3].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[3].text, "Flag> True");
    EXPECT_EQ(lines[4].text, "> null");
    EXPECT_EQ(lines[5].text, "Leaderboard> Leaderboard download failed, result = r, error = 404");
    EXPECT_EQ(lines[6].text, "> x=1 y=two");
    EXPECT_EQ(lines[7].text, "Broken> missing {3}");
}

TEST(LsDebug, DebugLinesEndWithTheFrameAndTheRealTime) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    app.boot();
    app.runFrames(3, 0.5);
    engine::LogCapture capture;
    LsDebug::Debug("Tag", nullptr);
    auto lines = Lines(capture);
    ASSERT_EQ(lines.size(), 1u);
    // Three frames of 0.5 s give frame 3 and 1.5 s, so the boot itself adds neither a frame nor
    // time. A null message is empty here, unlike in LogError, which writes "null".
    EXPECT_EQ(lines[0].text, "Tag> , #### frame = 3, time = 1.5s");
}

// Failure texts may quote outside input: a long one keeps its start and says how long it was.
TEST(LsDebug, AReasonKeepsAShortTextAndCutsALongOne) {
    EXPECT_EQ(LsDebug::Reason("input string 'abc' was not in a correct format"),
              "input string 'abc' was not in a correct format");
    // A text of exactly the limit is still returned whole; cutting starts one character later.
    const std::string exact(LsDebug::REASON_LENGTH, 'x');
    EXPECT_EQ(LsDebug::Reason(exact), exact);
    // The text is 14 + 1,048,576 + 29 = 1,048,619 characters long. The result keeps the first
    // REASON_LENGTH of them and names the full size, not the size of the part cut off. Passing an
    // exception gives the same form, based on its message.
    const std::string quoted = "input string '" + std::string(1 << 20, 'q') + "' was not in a correct format";
    EXPECT_EQ(LsDebug::Reason(std::invalid_argument(quoted)),
              quoted.substr(0, LsDebug::REASON_LENGTH) + "... (" + std::to_string(quoted.size()) + " bytes)");
}

}  // namespace
}  // namespace Larkspan
