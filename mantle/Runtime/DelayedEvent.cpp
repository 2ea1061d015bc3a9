/*
 * Runs an event's listeners once its delay is over. Every way of invoking passes through Common,
 * which refuses, runs the listeners at once or lets the caller start a waiting routine on a
 * component or on the shared runner. The invoke handle remembers where that routine lives and
 * doubles as the pending flag, so cancelling knows whom to ask. The routine holds only a weak link
 * to the event and ends in Deliver.
 */
#include "mantle/Runtime/DelayedEvent.h"

#include "mantle/Abstract/Asset.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/DelayedRoutine.h"

namespace Larkspan::Mantle {

DelayedEvent::DelayedEvent() : m_Self(std::make_shared<DelayedEvent*>(this)) {}

DelayedEvent::DelayedEvent(TimeInterval delay, bool isScaled)
    : m_ScaledTime(isScaled), m_Delay(isScaled ? delay.WithSystemTicks() : delay),
      m_Self(std::make_shared<DelayedEvent*>(this)) {}

// Clearing the shared cell tells a routine that still holds it that the event is gone; its
// delivery then does nothing.
DelayedEvent::~DelayedEvent() { *m_Self = nullptr; }

DelayedEvent::Step DelayedEvent::Common() {
    if (!IsEnabled() || IsPending()) return Step::Refused;
    if (m_Delay < TimeInterval::Frame) {
        // Under a frame there is nothing to wait for; a listener's exception reaches the caller.
        InvokeListeners();
        return Step::Done;
    }
    return Step::Go;
}

void DelayedEvent::Deliver() {
    // Emptied before the listeners run, so a listener may invoke this event again without being
    // refused as pending.
    m_InvokeHandle = std::monostate{};
    try {
        InvokeListeners();
    } catch (...) {
        MConsole::NFE(std::current_exception(), m_Context.get());
    }
}

engine::Routine DelayedEvent::WaitingRoutine() {
    std::weak_ptr<DelayedEvent*> self = m_Self;
    auto deliver = [self] {
        if (auto event = self.lock(); event && *event) (*event)->Deliver();
    };
    if (!m_ScaledTime) return DelayedRoutine::Run(DelayedRoutine(deliver, m_Delay));
    // The values are passed as parameters because those are copied into the coroutine's frame.
    // Captures would live in this temporary lambda, which is gone before the wait ends. The factor
    // turns ticks into seconds: 5,000,000 ticks give 0.5.
    return [](double seconds, std::function<void()> then) -> engine::Routine {
        co_await engine::waitSeconds(seconds);
        then();
    }(static_cast<double>(m_Delay.SystemTicks()) * 0.0000001, deliver);
}

bool DelayedEvent::InvokeGlobally() {
    if (engine::Object* context = m_Context.get()) {
        m_InvokeHandle = m_Context;
        ActiveScene::Coroutines().Run(WaitingRoutine(), CoroutineKey(context));
    } else {
        std::string key;
        ActiveScene::Coroutines().RunWithGuid(WaitingRoutine(), key);
        m_InvokeHandle = key;
    }
    return true;
}

bool DelayedEvent::StartOn(engine::Component& component) {
    OnComponent pending{engine::Handle<engine::Component>(&component), {}};
    // Stored before the start because the first step may already deliver. Storing it afterwards
    // would mark a finished call as pending and block the next one.
    m_InvokeHandle = pending;
    engine::RoutineHandle handle = engine::startRoutine(component, WaitingRoutine());
    // Delivery inside the first step already emptied the handle.
    if (auto* p = std::get_if<OnComponent>(&m_InvokeHandle)) p->routine = handle;
    return true;
}

bool DelayedEvent::TryInvoke() {
    switch (Common()) {
        case Step::Refused: return false;
        case Step::Done: return true;
        case Step::Go: break;
    }
    if (!m_RunInGlobalContext) {
        engine::Object* context = m_Context.get();
        if (!context) return false;
        // An asset is no component and cannot host a routine, so it goes on to the shared runner.
        // Any other context must be an active, enabled component; without a context the call is
        // refused.
        if (!dynamic_cast<Asset*>(context)) {
            auto* component = dynamic_cast<engine::Component*>(context);
            if (!component || !component->isActiveAndEnabled()) return false;
            return StartOn(*component);
        }
    }
    return InvokeGlobally();
}

bool DelayedEvent::TryInvokeOnActiveScene() {
    switch (Common()) {
        case Step::Refused: return false;
        case Step::Done: return true;
        case Step::Go: break;
    }
    return InvokeGlobally();
}

bool DelayedEvent::TryInvokeOn(engine::Component* component) {
    switch (Common()) {
        case Step::Refused: return false;
        case Step::Done: return true;
        case Step::Go: break;
    }
    if (!component || !component->alive() || !component->isActiveAndEnabled()) return false;
    // The active scene is served by the shared runner under a generated key, so that cancelling
    // can later halt this one routine by its key.
    if (dynamic_cast<ActiveScene*>(component)) {
        std::string key;
        ActiveScene::Coroutines().RunWithGuid(WaitingRoutine(), key);
        m_InvokeHandle = key;
        return true;
    }
    return StartOn(*component);
}

bool DelayedEvent::TryCancelInvoke() {
    if (!IsPending()) return false;
    // The handle is taken out first, so the event is no longer pending even when the answer below
    // is false.
    auto handle = std::exchange(m_InvokeHandle, std::monostate{});
    if (auto* context = std::get_if<engine::Handle<engine::Object>>(&handle)) {
        if (!context->alive()) return false;
        // Halting by the context stops every routine the shared runner keeps for it.
        ActiveScene::Coroutines().Halt(CoroutineKey(context->get()));
        return true;
    }
    if (auto* key = std::get_if<std::string>(&handle)) {
        ActiveScene::Coroutines().Halt(CoroutineKey(*key));
        return true;
    }
    auto& pair = std::get<OnComponent>(handle);
    engine::Component* component = pair.component.get();
    if (!component || !component->isActiveAndEnabled()) return false;
    component->stopRoutine(pair.routine);
    return true;
}

}  // namespace Larkspan::Mantle
