/*
 * Hands an action and its condition, wrapped in a DelayedRoutine, to the active scene's coroutine
 * runner. The overloads with an owner drop the call at once if the owner is null or dead, and
 * otherwise give the runner a key made from it. A delay below one tick bypasses the runner.
 */
#include "mantle/Runtime/MInvoke.h"

#include "mantle/Objects/ActiveScene.h"
#include "mantle/Runtime/DelayedRoutine.h"

namespace Larkspan::Mantle {

void MInvoke::NextFrame(Action action, Condition ifTrue) {
    ActiveScene::Coroutines().Run(DelayedRoutine(std::move(action), std::move(ifTrue)).Routine());
}

void MInvoke::NextFrame(Action action, engine::Object* ifAlive, Condition ifTrue) {
    if (!ifAlive || !ifAlive->alive()) return;
    ActiveScene::Coroutines().Run(DelayedRoutine(std::move(action), std::move(ifTrue)).Routine(),
                                  CoroutineKey(ifAlive));
}

void MInvoke::AfterDelay(Action action, TimeInterval delay, Condition ifTrue) {
    if (delay.Ticks >= 1) {
        ActiveScene::Coroutines().Run(DelayedRoutine(std::move(action), delay, std::move(ifTrue)).Routine());
        return;
    }
    // Zero and negative delays end here: the action runs before AfterDelay returns, and an empty
    // condition counts as true.
    if (!ifTrue || ifTrue()) action();
}

void MInvoke::AfterDelay(Action action, TimeInterval delay, engine::Object* ifAlive, Condition ifTrue) {
    if (!ifAlive || !ifAlive->alive()) return;
    if (delay.Ticks >= 1) {
        ActiveScene::Coroutines().Run(DelayedRoutine(std::move(action), delay, std::move(ifTrue)).Routine(),
                                      CoroutineKey(ifAlive));
        return;
    }
    if (!ifTrue || ifTrue()) action();
}

}  // namespace Larkspan::Mantle
