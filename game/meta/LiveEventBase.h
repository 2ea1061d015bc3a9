#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

// An event popup before the event starts or while it runs, whose layout a variant fills: the
// base decides whether it shows, logs it and closes it as the event popup does.
class LiveEventBase : public engine::Component {
public:
    enum class EventState : int { PreEvent = 0, OngoingEvent = 1 };

    void setEventState(EventState state) { eventState = state; }

    virtual void SetupUI_PreEvent() = 0;
    virtual void SetupUI_OngoingEvent() = 0;
    virtual void OnCloseBtnClicked();
    virtual void OnConfirmBtnClicked() = 0;

    void SetupUI();
    void DestroyPopup();

    EventState eventState = EventState::PreEvent;
    engine::Handle<engine::CanvasGroup> canvasGroup;

protected:
    bool IsPreEvent() const { return eventState == EventState::PreEvent; }

private:
    bool m_Closing = false;
};

// The fruit event's popup: a pre-event and an ongoing layout, and one confirm button that acts
// as the event popup's main button.
class FruitFrenzyEvent : public LiveEventBase {
public:
    void SetupUI_PreEvent() override;
    void SetupUI_OngoingEvent() override;
    void OnConfirmBtnClicked() override;

    engine::Handle<engine::SceneObject> preEventObj;
    engine::Handle<engine::SceneObject> ongoingEventObj;
    engine::Handle<engine::Text> dateText;
    engine::Handle<engine::Text> confirmBtnText;

private:
    void ShowLayout(bool preEvent);
};
