#pragma once

#include "engine/core/Object.h"
#include "engine/event/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Graphic;

// An on/off switch: a tap flips it and `onValueChanged()` says the new state; its graphic (the
// check mark) is shown only while it is on.
class Toggle : public Selectable, public PointerClickHandler {
public:
    Toggle() = default;
    Toggle(const Toggle& other) : Selectable(other), m_IsOn(other.m_IsOn), m_Graphic(other.m_Graphic) {}

    Sink<bool> onValueChanged() { return m_OnValueChanged; }

    bool isOn() const { return m_IsOn; }
    // Tells the listeners when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    Graphic* graphic() const { return m_Graphic.get(); }
    void setGraphic(Graphic* graphic);

    void onPointerClick(PointerEventData& event) override;

protected:
    void onEnable() override;

private:
    void showGraphic();

    Signal<bool> m_OnValueChanged;
    bool m_IsOn = true;
    Handle<Graphic> m_Graphic;
};

}  // namespace engine
