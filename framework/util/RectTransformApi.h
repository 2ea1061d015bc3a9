#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace Larkspan {

// One-value setters of a UI rectangle: each changes a single coordinate and keeps the other
// coordinate of the same vector. Right and top are distances inward from the upper-right
// anchor, hence stored negated in the upper-right offset.
class RectTransformApi {
public:
    static void SetX(engine::RectTransform& rect, float x);
    static void SetY(engine::RectTransform& rect, float y);
    static void AddVector(engine::RectTransform& rect, engine::Vector2 offset);
    static void SetLeft(engine::RectTransform& rect, float left);
    static void SetBottom(engine::RectTransform& rect, float bottom);
    static void SetRight(engine::RectTransform& rect, float right);
    static void SetTop(engine::RectTransform& rect, float top);
    static void SetWidth(engine::RectTransform& rect, float width);
    static void SetHeight(engine::RectTransform& rect, float height);
    static void SetAnchorXMin(engine::RectTransform& rect, float value);
    static void SetAnchorXMax(engine::RectTransform& rect, float value);
    static void SetAnchorYMin(engine::RectTransform& rect, float value);
    static void SetAnchorYMax(engine::RectTransform& rect, float value);
};

}  // namespace Larkspan
