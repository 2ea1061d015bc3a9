#include "engine/loop/Time.h"

#include <gtest/gtest.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(Time, SmoothDeltaTimeMovesAFifthOfTheWayEachFrame) {
    testing::TestApp app;
    app.boot();
    EXPECT_DOUBLE_EQ(Time::smoothDeltaTime(), Time::unscaledDeltaTime()) << "before any frame: the raw value";
    struct Case {
        double dt;
        double smooth;
    };
    const float cap = Time::maximumDeltaTime();
    const Case frames[] = {
        {0.02, 0.02},  // the first frame seeds it
        {0.04, 0.02 + (0.04 - 0.02) * 0.2},
        {0.04, 0.024 + (0.04 - 0.024) * 0.2},
        {0.01, 0.0272 + (0.01 - 0.0272) * 0.2},
        {5.0, 0.02376 + (cap - 0.02376) * 0.2},  // a stall counts as the clamped frame time
    };
    Time::setTimeScale(0);  // unscaled: the time scale plays no part
    for (const Case& f : frames) {
        app.step(f.dt);
        EXPECT_NEAR(Time::smoothDeltaTime(), f.smooth, 1e-6) << "dt " << f.dt;
        EXPECT_NEAR(Time::smoothDeltaTime(), f.smooth, 1e-6) << "a second read in the frame counts nothing";
    }
    ProcessRegistry::resetAll();
    EXPECT_EQ(Time::smoothDeltaTime(), 0.0) << "a test reset forgets the history";
}

}  // namespace
}  // namespace engine
