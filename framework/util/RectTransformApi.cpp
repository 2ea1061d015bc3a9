/*
 * The setters read a two-component vector from the rectangle, replace one slot and store the whole
 * vector back, since the calls used here take x and y together. AddVector instead shifts both
 * parts at once. Nothing is kept between calls; the rectangle itself holds the result.
 */
#include "framework/util/RectTransformApi.h"

namespace Larkspan {

using engine::RectTransform;
using engine::Vector2;

void RectTransformApi::SetX(RectTransform& rect, float x) {
    rect.setAnchoredPosition({x, rect.anchoredPosition().y});
}
void RectTransformApi::SetY(RectTransform& rect, float y) {
    rect.setAnchoredPosition({rect.anchoredPosition().x, y});
}
void RectTransformApi::AddVector(RectTransform& rect, Vector2 offset) {
    rect.setAnchoredPosition(rect.anchoredPosition() + offset);
}
void RectTransformApi::SetLeft(RectTransform& rect, float left) { rect.setOffsetMin({left, rect.offsetMin().y}); }
void RectTransformApi::SetBottom(RectTransform& rect, float bottom) { rect.setOffsetMin({rect.offsetMin().x, bottom}); }
// The sign is flipped here, so a right of 10 stores -10 in offsetMax.x and a negative right stores
// a positive x.
void RectTransformApi::SetRight(RectTransform& rect, float right) { rect.setOffsetMax({-right, rect.offsetMax().y}); }
void RectTransformApi::SetTop(RectTransform& rect, float top) { rect.setOffsetMax({rect.offsetMax().x, -top}); }
void RectTransformApi::SetWidth(RectTransform& rect, float width) { rect.setSizeDelta({width, rect.sizeDelta().y}); }
void RectTransformApi::SetHeight(RectTransform& rect, float height) { rect.setSizeDelta({rect.sizeDelta().x, height}); }
// The value goes in as given and is not compared with the maximum anchor.
void RectTransformApi::SetAnchorXMin(RectTransform& rect, float value) { rect.setAnchorMin({value, rect.anchorMin().y}); }
void RectTransformApi::SetAnchorXMax(RectTransform& rect, float value) { rect.setAnchorMax({value, rect.anchorMax().y}); }
void RectTransformApi::SetAnchorYMin(RectTransform& rect, float value) { rect.setAnchorMin({rect.anchorMin().x, value}); }
void RectTransformApi::SetAnchorYMax(RectTransform& rect, float value) { rect.setAnchorMax({rect.anchorMax().x, value}); }

}  // namespace Larkspan
