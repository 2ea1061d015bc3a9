/*
 * Takes one TestApp through a step, two bounded runs and a restart, then destroys it and builds a
 * second, checking what carries over each time: a restart clears the clock's frames and the scene
 * but keeps the data folder, while a new app gets a folder of its own.
 */
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/loop/Time.h"

namespace engine::testing {
namespace {

TEST(TestApp, StepsVirtualTimeRunsUntilWithABoundAndStartsFromAFreshProcess) {
    std::string folder;
    {
        TestApp app;
        folder = app.dataFolder();
        EXPECT_EQ(DataFolder::persistent(), folder);
        EXPECT_TRUE(Files::directoryExists(folder));
        SceneObject::create("left over");
        static int resets = 0;
        static ResetOnTestReset counter{"counter", [] { ++resets; }};
        // The count is compared with this baseline, so the assertion after restart() measures that
        // call alone.
        int before = resets;
        app.step(0.5);
        EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.5);
        EXPECT_TRUE(app.runUntil([] { return Time::frameCount() == 4; }, 10));
        EXPECT_EQ(Time::frameCount(), 4);
        EXPECT_FALSE(app.runUntil([] { return false; }, 5));
        // The condition above is never true, so its bound of 5 is spent in full as frames: 4 + 5 =
        // 9.
        EXPECT_EQ(Time::frameCount(), 9);
        app.restart();
        EXPECT_EQ(resets, before + 1);
        EXPECT_EQ(app.dataFolder(), folder) << "a restart keeps the data folder";
        EXPECT_EQ(Time::frameCount(), 0);
        EXPECT_EQ(SceneObject::find("left over"), nullptr);
    }
    EXPECT_FALSE(Files::directoryExists(folder)) << "the temporary folder goes with the app";
    TestApp next;
    EXPECT_NE(next.dataFolder(), folder);
    EXPECT_EQ(SceneObject::find("left over"), nullptr);
    EXPECT_EQ(Time::frameCount(), 0);
}

}  // namespace
}  // namespace engine::testing
