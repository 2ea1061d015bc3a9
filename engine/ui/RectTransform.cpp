#include "engine/ui/RectTransform.h"

namespace engine {

Vector2 RectTransform::offsetMin() const { return m_AnchoredPosition - Vector2::scale(m_SizeDelta, m_Pivot); }

void RectTransform::setOffsetMin(Vector2 offset) {
    // Moving the lower-left corner by d grows the rectangle by -d and carries the pivot along by
    // the share of d that lies on its far side.
    Vector2 d = offset - offsetMin();
    m_SizeDelta -= d;
    m_AnchoredPosition += Vector2::scale(d, Vector2::one() - m_Pivot);
}

Vector2 RectTransform::offsetMax() const {
    return m_AnchoredPosition + Vector2::scale(m_SizeDelta, Vector2::one() - m_Pivot);
}

void RectTransform::setOffsetMax(Vector2 offset) {
    Vector2 d = offset - offsetMax();
    m_SizeDelta += d;
    m_AnchoredPosition += Vector2::scale(d, m_Pivot);
}

Vector2 RectTransform::sizeIn(Vector2 parentSize) const {
    return Vector2::scale(parentSize, m_AnchorMax - m_AnchorMin) + m_SizeDelta;
}

}  // namespace engine
