#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// Runs an action on the next frame or after a delay on the shared runner, optionally tied to a
// live owner object (the action dies with it). The condition is asked when the action is due.
struct MInvoke {
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    static void NextFrame(Action action, Condition ifTrue = {});
    static void NextFrame(Action action, engine::Object* ifAlive, Condition ifTrue = {});
    static void AfterDelay(Action action, TimeInterval delay, Condition ifTrue = {});
    static void AfterDelay(Action action, TimeInterval delay, engine::Object* ifAlive, Condition ifTrue = {});
};

}  // namespace Larkspan::Mantle
