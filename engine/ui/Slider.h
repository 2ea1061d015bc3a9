#pragma once

#include "engine/core/Object.h"
#include "engine/event/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

// A value between a minimum and a maximum, shown by a fill rectangle (stretched from the left
// to the value's share of the slider) and dragged by the pointer while interactable. Values are
// clamped to the range and rounded when whole numbers are asked for; `onValueChanged()` runs when
// the value changes.
class Slider : public Selectable, public DragHandler {
public:
    Slider() = default;
    Slider(const Slider& other);

    Sink<float> onValueChanged() { return m_OnValueChanged; }

    float minValue() const { return m_Min; }
    float maxValue() const { return m_Max; }
    // A range given upside down is swapped; not-a-number bounds are refused.
    void setRange(float minValue, float maxValue);
    bool wholeNumbers() const { return m_WholeNumbers; }
    void setWholeNumbers(bool whole);
    float value() const { return m_Value; }
    void setValue(float value);
    void setValueWithoutNotify(float value);
    // The value's share of the range, 0 to 1 (0 for an empty range).
    float normalizedValue() const;
    void setNormalizedValue(float share);
    RectTransform* fillRect() const { return m_Fill.get(); }
    void setFillRect(RectTransform* fill);

    void onPointerDown(PointerEventData& event) override;
    void onDrag(PointerEventData& event) override;

private:
    float clampValue(float v) const;
    void set(float v, bool notify);
    void updateVisuals();
    void followPointer(const PointerEventData& event);

    Signal<float> m_OnValueChanged;
    float m_Min = 0;
    float m_Max = 1;
    bool m_WholeNumbers = false;
    float m_Value = 0;
    Handle<RectTransform> m_Fill;
};

}  // namespace engine
