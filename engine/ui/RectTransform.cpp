#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

RectTransform::RectTransform(const RectTransform& other)
    : Component(other),
      m_AnchoredPosition(other.anchoredPosition()),
      m_SizeDelta(other.m_SizeDelta),
      m_AnchorMin(other.m_AnchorMin),
      m_AnchorMax(other.m_AnchorMax),
      m_Pivot(other.m_Pivot) {}

void RectTransform::onCreate() {
    // A copy's transform carries the original's local position already; placing it again is
    // harmless. A new one puts its pivot where its anchored position says.
    place();
    // A canvas keeps the rectangle it fits to the screen.
    if (getComponent<Canvas>()) detail::noteCanvasSetupChange();
}

// Coming or going changes what the layout group above arranges.
void RectTransform::onEnable() { LayoutRebuilder::markForRebuild(sceneObject()); }
void RectTransform::onDisable() { LayoutRebuilder::markForRebuild(sceneObject()); }
// The rectangles placed in this one lose it: they are placed in the screen (or the next one up).
void RectTransform::onDestroy() { detail::noteCanvasSetupChange(); }

Rect RectTransform::parentRect() const {
    if (hasSceneObject())
        if (SceneObject* parent = sceneObject().parent())
            if (const RectTransform* p = parent->getComponent<RectTransform>()) return p->rect();
    const ScreenRect screen = Device::screenBounds();
    return Rect(0, 0, screen.width, screen.height);
}

Vector2 RectTransform::sizeIn(Vector2 parentSize) const {
    return Vector2::scale(parentSize, m_AnchorMax - m_AnchorMin) + m_SizeDelta;
}

Rect RectTransform::rect() const {
    Vector2 size = sizeIn(parentRect().size());
    return {-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::reference() const {
    const Rect p = parentRect();
    Vector2 low = p.min() + Vector2::scale(p.size(), m_AnchorMin);
    Vector2 high = p.min() + Vector2::scale(p.size(), m_AnchorMax);
    return low + Vector2::scale(high - low, m_Pivot);
}

void RectTransform::syncFromTransform() const {
    if (!hasSceneObject() || !m_HasPlaced) return;
    Vector2 at = transform().localPosition().xy();
    if (at == m_Placed) return;
    m_AnchoredPosition = at - reference();
    m_Placed = at;
    ++m_Version;
}

void RectTransform::place() {
    if (!hasSceneObject()) return;
    Transform& t = transform();
    Vector2 at = reference() + m_AnchoredPosition;
    t.setLocalPosition({at.x, at.y, t.localPosition().z});
    m_Placed = at;
    m_HasPlaced = true;
    ++m_Version;
}

Vector2 RectTransform::anchoredPosition() const {
    syncFromTransform();
    return m_AnchoredPosition;
}

void RectTransform::setAnchoredPosition(Vector2 position) {
    syncFromTransform();
    if (position == m_AnchoredPosition && m_HasPlaced) return;
    m_AnchoredPosition = position;
    place();
    m_Changed.emit();
}

void RectTransform::collectDependents(std::vector<RectTransform*>& out) const {
    if (!hasSceneObject()) return;
    for (SceneObject* child : sceneObject().children()) {
        RectTransform* rt = child->getComponent<RectTransform>();
        if (!rt) continue;
        rt->syncFromTransform();
        out.push_back(rt);
        // A child stretched between its anchors changes size with this one, and moves its own.
        if (rt->stretches()) rt->collectDependents(out);
    }
}

template <class F>
void RectTransform::reshape(F&& change) {
    syncFromTransform();
    std::vector<RectTransform*> dependents;
    collectDependents(dependents);
    change();
    place();
    for (RectTransform* rt : dependents) rt->place();
    // A new shape is the layout's business (a move alone is not: a group places its children
    // anyway). Marked before anyone hears of it, since a listener may destroy what it hears about.
    if (hasSceneObject()) LayoutRebuilder::markForRebuild(sceneObject());
    for (RectTransform* rt : dependents)
        if (rt->stretches()) LayoutRebuilder::markForRebuild(rt->sceneObject());
    m_Changed.emit();
    // Handles: a listener may destroy what it hears about.
    std::vector<Handle<RectTransform>> told(dependents.begin(), dependents.end());
    for (auto& rt : told)
        if (rt) rt->m_Changed.emit();
}

void RectTransform::setSizeDelta(Vector2 size) {
    if (size == m_SizeDelta) return;
    reshape([&] { m_SizeDelta = size; });
}

void RectTransform::setAnchorMin(Vector2 anchor) {
    if (anchor == m_AnchorMin) return;
    reshape([&] { m_AnchorMin = anchor; });
}

void RectTransform::setAnchorMax(Vector2 anchor) {
    if (anchor == m_AnchorMax) return;
    reshape([&] { m_AnchorMax = anchor; });
}

void RectTransform::setPivot(Vector2 pivot) {
    if (pivot == m_Pivot) return;
    reshape([&] { m_Pivot = pivot; });
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::scale(m_SizeDelta, m_Pivot); }

void RectTransform::setOffsetMin(Vector2 offset) {
    // Moving the lower-left corner by d grows the rectangle by -d and carries the pivot along by
    // the share of d that lies on its far side.
    Vector2 d = offset - offsetMin();
    reshape([&] {
        m_SizeDelta -= d;
        m_AnchoredPosition += Vector2::scale(d, Vector2::one() - m_Pivot);
    });
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vector2::scale(m_SizeDelta, Vector2::one() - m_Pivot);
}

void RectTransform::setOffsetMax(Vector2 offset) {
    Vector2 d = offset - offsetMax();
    reshape([&] {
        m_SizeDelta += d;
        m_AnchoredPosition += Vector2::scale(d, m_Pivot);
    });
}

std::array<Vector3, 4> RectTransform::localCorners() const {
    const Rect r = rect();
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0}, Vector3{r.xMax(), r.y, 0}};
}

std::array<Vector3, 4> RectTransform::worldCorners() const {
    std::array<Vector3, 4> corners = localCorners();
    if (!hasSceneObject()) return corners;
    syncFromTransform();
    const Matrix4x4& m = transform().localToWorldMatrix();
    for (Vector3& c : corners) c = m.multiplyPoint3x4(c);
    return corners;
}

}  // namespace engine
