#pragma once

#include <functional>
#include <utility>

#include "engine/routine/Routine.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// Waits a count of frames or an interval of real time, tests an optional condition, and runs
// one callback. A small value; Routine() turns it into an engine routine stepping once per
// frame, whose first step runs inside the start.
class DelayedRoutine {
public:
    using Payload = std::function<void()>;
    using Condition = std::function<bool()>;

    // Next frame: the countdown starts at Epsilon, gone after the first step.
    explicit DelayedRoutine(Payload payload, Condition condition = {})
        : m_Payload(std::move(payload)), m_Countdown(TimeInterval::Epsilon), m_Condition(std::move(condition)) {}
    DelayedRoutine(Payload payload, TimeInterval delay, Condition condition = {})
        : m_Payload(std::move(payload)), m_Countdown(delay), m_Condition(std::move(condition)) {}
    DelayedRoutine(Payload payload, int frameDelay, Condition condition = {})
        : m_Payload(std::move(payload)), m_Countdown(TimeInterval::OfFrames(frameDelay)),
          m_Condition(std::move(condition)) {}

    // One step: true while it still waits. When due, runs the payload unless the condition
    // says no; either way the payload is spent.
    bool MoveNext();
    [[noreturn]] void Reset();
    bool HasPayload() const { return static_cast<bool>(m_Payload); }
    const TimeInterval& Countdown() const { return m_Countdown; }

    engine::Routine Routine() &&;
    static engine::Routine Run(DelayedRoutine routine);

private:
    Payload m_Payload;
    TimeInterval m_Countdown;
    Condition m_Condition;
};

}  // namespace Larkspan::Mantle
