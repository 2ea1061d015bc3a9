#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// The screen canvases cover: the window, or the device's scripted screen headless.
Vector2 screenSize() {
    ScreenInfo screen = Device::screen();
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}
}  // namespace

void Canvas::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

void Canvas::onEnable() { EventSystem::attach(); }

void Canvas::setPlaneDistance(float distance) {
    if (distance > 0 && std::isfinite(distance)) m_PlaneDistance = distance;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (SceneObject* o = sceneObject().parent(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (const CanvasScaler* scaler = root->getComponent<CanvasScaler>(); scaler && scaler->enabled())
        return scaler->scaleFactorFor(screenSize());
    return 1;
}

Vector2 Canvas::size() const {
    if (const RectTransform* rt = getComponent<RectTransform>()) return localRect(*rt).size();
    return screenSize() / scaleFactor();
}

std::vector<Canvas*> Canvas::rootCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : SceneObject::findObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Found in creation order; the later one of equal order is drawn last, so it is in front.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    std::reverse(out.begin(), out.end());
    return out;
}

void Canvas::forceUpdateCanvases() {
    for (Canvas* c : rootCanvases()) {
        // The root rectangle is the screen in canvas units; code that reads its size sees it.
        if (RectTransform* rt = c->getComponent<RectTransform>()) rt->setSizeDelta(screenSize() / c->scaleFactor());
        LayoutRebuilder::rebuild(c->sceneObject());
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

Rect RectGeometry::screenBounds() const {
    Vector2 corners[4] = {screenPoint(local.min()), screenPoint({local.xMax(), local.y}),
                          screenPoint(local.max()), screenPoint({local.x, local.yMax()})};
    Vector2 lo = corners[0], hi = corners[0];
    for (Vector2 p : corners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect::fromMinMax(lo, hi);
}

bool RectGeometry::toLocal(Vector2 screenPoint, Vector2& out) const {
    Affine2 inverse;
    if (!toScreen.invert(inverse)) return false;
    out = inverse.apply(screenPoint);
    return true;
}

bool RectGeometry::containsScreenPoint(Vector2 screenPoint) const {
    Vector2 p;
    return toLocal(screenPoint, p) && local.contains(p);
}

namespace {

Rect pivotRect(Vector2 size, Vector2 pivot) { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }

Affine2 ownPlacement(const SceneObject& o, Vector2 pivotPosition) {
    const Transform& t = o.transform();
    Vector3 scale = t.localScale();
    float z = t.localRotation() == Quaternion::identity() ? 0.0f : t.localEulerAngles().z;
    Affine2 m = Affine2::translation(pivotPosition);
    if (z != 0) m = m * Affine2::rotation(z);
    return m * Affine2::scaling({scale.x, scale.y});
}

}  // namespace

RectGeometry rectGeometry(const RectTransform& rect) {
    const SceneObject& o = rect.sceneObject();
    RectGeometry g;
    if (const Canvas* canvas = o.getComponent<Canvas>(); canvas && canvas->enabled() && canvas->isRootCanvas()) {
        float s = canvas->scaleFactor();
        Vector2 screen = screenSize();
        g.local = pivotRect(screen / s, rect.pivot());
        g.toScreen = Affine2::translation(Vector2::scale(screen, rect.pivot())) * Affine2::scaling({s, s});
        return g;
    }
    RectGeometry parent;
    const RectTransform* parentRect = o.parent() ? o.parent()->getComponent<RectTransform>() : nullptr;
    if (parentRect) {
        parent = rectGeometry(*parentRect);
    } else {
        // Outside any canvas the parent is the screen itself, in pixels.
        parent.local = Rect(0, 0, screenSize().x, screenSize().y);
    }
    const Rect& p = parent.local;
    Vector2 size = Vector2::scale(p.size(), rect.anchorMax() - rect.anchorMin()) + rect.sizeDelta();
    Vector2 anchorMinPoint = p.min() + Vector2::scale(p.size(), rect.anchorMin());
    Vector2 anchorMaxPoint = p.min() + Vector2::scale(p.size(), rect.anchorMax());
    Vector2 reference = anchorMinPoint + Vector2::scale(anchorMaxPoint - anchorMinPoint, rect.pivot());
    g.local = pivotRect(size, rect.pivot());
    g.toScreen = parent.toScreen * ownPlacement(o, reference + rect.anchoredPosition());
    return g;
}

Rect localRect(const RectTransform& rect) { return rectGeometry(rect).local; }

}  // namespace engine
