#pragma once

#include "engine/testing/TestApp.h"

#include <functional>
#include <thread>

namespace test_support {

// Steps frames of `frameSeconds` until the condition holds, at most `maxFrames` of them, and
// returns its last answer. What the condition waits for runs on a worker thread in real time (a
// transfer against the loopback server): each frame gives the worker the processor and delivers
// what it handed back. The bound counts frames, which a loaded machine slows down together with
// the worker, so it holds however busy the machine is; nothing sleeps on the wall clock.
inline bool stepUntil(engine::testing::TestApp& app, const std::function<bool()>& condition, int maxFrames = 2'000'000,
                      double frameSeconds = engine::testing::TestApp::kFrame) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (condition()) return true;
        app.step(frameSeconds);
        std::this_thread::yield();
    }
    return condition();
}

}  // namespace test_support
