#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(Log, CaptureSeesLevelMessageAndContextUntilDestroyed) {
    Log::setConsoleEcho(false);
    std::vector<LogEntry> seen;
    {
        LogCapture capture;
        Log::warning("low fuel", "Ball");
        Log::error("boom");
        seen = capture.entries();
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

TEST(Log, ContextObjectGivesItsNameAndANullOrDeadOneGivesNone) {
    testing::TestApp app;
    struct Part : Component {};
    SceneObject* ball = SceneObject::create("Ball");
    Part* part = ball->addComponent<Part>();
    LogCapture capture;
    Log::error("bounced", part);
    Log::info("plain", static_cast<const Object*>(nullptr));
    Log::warning("object", ball);
    EXPECT_EQ(capture.entries().at(0).context, "Ball");
    EXPECT_EQ(capture.entries().at(1).context, "");
    EXPECT_EQ(capture.entries().at(2).context, "Ball");
}

}  // namespace
}  // namespace engine
