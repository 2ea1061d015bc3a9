#pragma once

#include "engine/http/WebRequest.h"
#include "engine/loop/MainThreadQueue.h"
#include "tests/support/StepUntil.h"

namespace Larkspan::testing {

using test_support::stepUntil;

// Nothing is left on its way: no request on a worker, no completion waiting for the main thread.
inline bool transfersSettled() { return engine::WebRequest::inFlight() == 0 && engine::MainThreadQueue::pending() == 0; }

}  // namespace Larkspan::testing
