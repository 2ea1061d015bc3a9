/*
 * Counts a delay down by one step per frame, then runs a callback at most once. Run keeps the
 * routine in its own coroutine frame and waits a frame after each step that answers true.
 */
#include "mantle/Runtime/DelayedRoutine.h"

#include <stdexcept>

#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle {

bool DelayedRoutine::MoveNext() {
    if (!m_Payload) return false;
    if (m_Countdown.Ticks >= 1) {
        m_Countdown.DecrementFrame(1);
        return true;
    }
    // Moved out before the call, so the payload stays spent even if the condition or the callback
    // throws.
    Payload payload = std::exchange(m_Payload, {});
    try {
        // The condition is asked when the action is due, not when it was scheduled.
        if (!m_Condition || m_Condition()) payload();
    } catch (...) {
        MConsole::NFE(std::current_exception());
    }
    return false;
}

void DelayedRoutine::Reset() { throw std::logic_error("DelayedRoutine cannot be reset"); }

engine::Routine DelayedRoutine::Routine() && { return Run(std::move(*this)); }

engine::Routine DelayedRoutine::Run(DelayedRoutine routine) {
    while (routine.MoveNext()) co_await engine::nextFrame();
}

}  // namespace Larkspan::Mantle
