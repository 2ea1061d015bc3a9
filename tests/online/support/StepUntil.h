#pragma once

#include "engine/http/WebRequest.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/testing/TestApp.h"

#include <functional>
#include <thread>

namespace Larkspan::testing {

// Steps frames of virtual time until the condition holds, giving the loopback server's threads
// the processor between frames; false after maxFrames. A reply from 127.0.0.1 comes within a few
// thousand frames even on a loaded machine, so the bound is generous on purpose.
inline bool stepUntil(engine::testing::TestApp& app, const std::function<bool()>& condition, int maxFrames = 2'000'000) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (condition()) return true;
        app.step();
        std::this_thread::yield();
    }
    return condition();
}

// Nothing is left on its way: no request on a worker, no completion waiting for the main thread.
inline bool transfersSettled() { return engine::WebRequest::inFlight() == 0 && engine::MainThreadQueue::pending() == 0; }

}  // namespace Larkspan::testing
