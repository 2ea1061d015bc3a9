/*
 * Keeps a number inside a range and draws it as a fill. Value and range changes, from code or from
 * the pointer, end in set, which clamps, stores, updates the fill and then emits if the value
 * changed. Pointer positions first become a share of the slider's width.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Slider::Slider(const Slider& other)
    : Selectable(other),
      m_Min(other.m_Min),
      m_Max(other.m_Max),
      m_WholeNumbers(other.m_WholeNumbers),
      m_Value(other.m_Value),
      m_Fill(other.m_Fill) {}

void Slider::setRange(float minValue, float maxValue) {
    if (std::isnan(minValue) || std::isnan(maxValue)) {
        Log::warning("Slider range with no number is refused", this);
        return;
    }
    m_Min = std::min(minValue, maxValue);
    m_Max = std::max(minValue, maxValue);
    set(m_Value, true);
}

void Slider::setWholeNumbers(bool whole) {
    m_WholeNumbers = whole;
    set(m_Value, true);
}

float Slider::clampValue(float v) const {
    // std::clamp would pass not-a-number through, and it compares unequal to everything, so set
    // would report a change each time.
    if (std::isnan(v)) v = m_Min;
    v = std::clamp(v, m_Min, m_Max);
    return m_WholeNumbers ? std::round(v) : v;
}

void Slider::set(float v, bool notify) {
    float clamped = clampValue(v);
    // Compared after clamping: on a 0 to 1 slider standing at 1, setting 5 emits nothing.
    bool changed = clamped != m_Value;
    m_Value = clamped;
    updateVisuals();
    if (changed && notify) m_OnValueChanged.emit(m_Value);
}

void Slider::setValue(float value) { set(value, true); }
void Slider::setValueWithoutNotify(float value) { set(value, false); }

// For a range of 10 to 20, value 15 gives 0.5; the test avoids dividing by zero.
float Slider::normalizedValue() const { return m_Max > m_Min ? (m_Value - m_Min) / (m_Max - m_Min) : 0; }

void Slider::setNormalizedValue(float share) {
    if (std::isnan(share)) return;
    setValue(m_Min + (m_Max - m_Min) * std::clamp(share, 0.0f, 1.0f));
}

void Slider::setFillRect(RectTransform* fill) {
    m_Fill = Handle<RectTransform>(fill);
    updateVisuals();
}

void Slider::updateVisuals() {
    RectTransform* fill = m_Fill.get();
    if (!fill) return;
    fill->setAnchorMin({0, 0});
    fill->setAnchorMax({normalizedValue(), 1});
    fill->setSizeDelta({0, 0});
    fill->setAnchoredPosition({0, 0});
}

void Slider::followPointer(const PointerEventData& event) {
    if (!isInteractable()) return;
    auto* rt = getComponent<RectTransform>();
    Vector2 local;
    RectGeometry g = rectGeometry(*rt);
    // The negated test also rejects a not-a-number width. With the left edge at -50 and width 200,
    // a pointer at 30 gives (30 + 50) / 200 = 0.4.
    if (!g.toLocal(event.position, local) || !(g.local.width > 0)) return;
    setNormalizedValue((local.x - g.local.x) / g.local.width);
}

void Slider::onPointerDown(PointerEventData& event) {
    Selectable::onPointerDown(event);
    followPointer(event);
}

void Slider::onDrag(PointerEventData& event) { followPointer(event); }

}  // namespace engine
