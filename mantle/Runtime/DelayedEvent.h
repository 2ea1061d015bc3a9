#pragma once

#include <memory>
#include <string>
#include <variant>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "mantle/Runtime/VoidEvent.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// A switchable event whose listeners run after a delay, in the context of an owner component,
// of the shared runner, or at once. At most one delayed invocation is pending; it can be
// cancelled. Made by code it starts disabled.
class DelayedEvent : public VoidEvent {
public:
    static constexpr bool DEFAULT_SCALED_TIME = false;

    DelayedEvent();
    // With isScaled the delay is kept in time ticks (frames converted at the smoothed length).
    DelayedEvent(TimeInterval delay, bool isScaled);
    ~DelayedEvent() override;
    DelayedEvent(const DelayedEvent&) = delete;
    DelayedEvent& operator=(const DelayedEvent&) = delete;

    TimeInterval Delay() const { return m_Delay; }
    void SetDelay(TimeInterval delay) { m_Delay = delay; }
    bool IsScaledTime() const { return m_ScaledTime; }
    void SetScaledTime(bool scaled) { m_ScaledTime = scaled; }
    bool RunsGlobally() const { return m_RunInGlobalContext; }
    void SetRunsGlobally(bool global) { m_RunInGlobalContext = global; }
    // The owner of the delayed invocation: a component or a data asset, or none.
    void SetContext(engine::Object* context) { m_Context = engine::Handle<engine::Object>(context); }
    engine::Object* Context() const { return m_Context.get(); }
    bool IsPending() const { return !std::holds_alternative<std::monostate>(m_InvokeHandle); }

    bool TryInvoke();
    bool TryInvokeOnActiveScene();
    bool TryInvokeOn(engine::Component* component);
    bool TryCancelInvoke();

private:
    struct OnComponent {
        engine::Handle<engine::Component> component;
        engine::RoutineHandle routine;
    };
    enum class Step { Refused, Done, Go };
    Step Common();
    bool InvokeGlobally();
    bool StartOn(engine::Component& component);
    engine::Routine WaitingRoutine();
    void Deliver();

    engine::Handle<engine::Object> m_Context;
    bool m_RunInGlobalContext = false;
    bool m_ScaledTime = DEFAULT_SCALED_TIME;
    TimeInterval m_Delay = TimeInterval::Frame;
    std::variant<std::monostate, engine::Handle<engine::Object>, std::string, OnComponent> m_InvokeHandle;
    // The waiting routine may outlive its event (an owner freed while it was pending); it
    // delivers only while this lives.
    std::shared_ptr<DelayedEvent*> m_Self;
};

}  // namespace Larkspan::Mantle
