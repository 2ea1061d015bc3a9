#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

float axisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// 0 at the start of the axis (left, top), 0.5 centred, 1 at the end.
float alignmentOf(TextAnchor a, int axis) {
    int i = static_cast<int>(a);
    return axis == 0 ? (i % 3) * 0.5f : (i / 3) * 0.5f;
}

RectTransform* rectOf(const SceneObject& o) { return o.getComponent<RectTransform>(); }

}  // namespace

bool takesPartInLayout(const SceneObject& child) {
    if (!child.activeInHierarchy() || !rectOf(child)) return false;
    const LayoutElement* e = child.getComponent<LayoutElement>();
    return !(e && e->isActiveAndEnabled() && e->ignoreLayout());
}

LayoutSizes layoutSizes(const SceneObject& object, int axis) {
    LayoutSizes out;
    if (const LayoutGroup* g = object.getComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) {
        out.min = g->minSize(axis);
        out.preferred = g->preferredSize(axis);
    }
    const LayoutElement* element = nullptr;
    for (auto& c : object.components()) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (auto* e = dynamic_cast<const LayoutElement*>(c.get())) {
            element = e;
            continue;
        }
        if (auto* s = dynamic_cast<const LayoutSource*>(c.get())) {
            out.min = std::max(out.min, axis == 0 ? s->minWidth() : s->minHeight());
            out.preferred = std::max(out.preferred, axis == 0 ? s->preferredWidth() : s->preferredHeight());
            out.flexible = std::max(out.flexible, axis == 0 ? s->flexibleWidth() : s->flexibleHeight());
        }
    }
    if (element) {
        float m = axis == 0 ? element->minWidth() : element->minHeight();
        float p = axis == 0 ? element->preferredWidth() : element->preferredHeight();
        float f = axis == 0 ? element->flexibleWidth() : element->flexibleHeight();
        if (m >= 0) out.min = m;
        if (p >= 0) out.preferred = p;
        if (f >= 0) out.flexible = f;
    }
    out.preferred = std::max(out.preferred, out.min);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Groups

void LayoutGroup::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

float LayoutGroup::childSize(const SceneObject& child, int axis, bool preferred) const {
    if (!m_Control[axis]) return axisOf(localRect(*rectOf(child)).size(), axis);
    LayoutSizes s = layoutSizes(child, axis);
    return preferred ? s.preferred : s.min;
}

float LayoutGroup::total(int axis, bool preferred) const {
    bool along = (axis == 1) == m_Vertical;
    float sum = 0;
    int count = 0;
    for (SceneObject* child : sceneObject().children()) {
        if (!takesPartInLayout(*child)) continue;
        float size = childSize(*child, axis, preferred);
        sum = along ? sum + size : std::max(sum, size);
        ++count;
    }
    if (along && count > 1) sum += m_Spacing * (count - 1);
    return sum + (axis == 0 ? m_Padding.left + m_Padding.right : m_Padding.top + m_Padding.bottom);
}

float LayoutGroup::minSize(int axis) const { return total(axis, false); }
float LayoutGroup::preferredSize(int axis) const { return total(axis, true); }

void LayoutGroup::arrange() {
    Rect own = localRect(*getComponent<RectTransform>());
    std::vector<SceneObject*> children;
    for (SceneObject* child : sceneObject().children())
        if (takesPartInLayout(*child)) children.push_back(child);
    if (children.empty()) return;

    const int main = m_Vertical ? 1 : 0;
    const int cross = 1 - main;
    float start[2] = {m_Padding.left, m_Padding.top};
    float inner[2] = {own.width - m_Padding.left - m_Padding.right, own.height - m_Padding.top - m_Padding.bottom};

    std::vector<float> sizes(children.size()), flex(children.size());
    float used = m_Spacing * static_cast<float>(children.size() - 1), flexTotal = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        sizes[i] = childSize(*children[i], main, true);
        float f = m_Control[main] ? layoutSizes(*children[i], main).flexible : 0;
        if (m_Control[main] && m_Expand[main]) f = std::max(f, 1.0f);
        flex[i] = std::max(f, 0.0f);
        used += sizes[i];
        flexTotal += flex[i];
    }
    float extra = inner[main] - used;
    float offset = 0;
    if (extra > 0 && flexTotal > 0) {
        for (size_t i = 0; i < children.size(); ++i) sizes[i] += extra * flex[i] / flexTotal;
    } else if (extra > 0) {
        offset = extra * alignmentOf(m_Alignment, main);
    }

    float position = start[main] + offset;
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform& rt = *rectOf(*children[i]);
        float crossSize = childSize(*children[i], cross, true);
        if (m_Control[cross] && m_Expand[cross]) crossSize = std::max(crossSize, inner[cross]);
        else if (m_Control[cross]) crossSize = std::min(crossSize, std::max(inner[cross], 0.0f));
        float crossPos = start[cross] + (inner[cross] - crossSize) * alignmentOf(m_Alignment, cross);

        float pos[2], size[2];
        pos[main] = position;
        size[main] = sizes[i];
        pos[cross] = crossPos;
        size[cross] = crossSize;
        // Children hang from the group's upper-left corner; x grows right, y down from the top.
        Vector2 pivot = rt.pivot();
        rt.setAnchorMin({0, 1});
        rt.setAnchorMax({0, 1});
        Vector2 delta = rt.sizeDelta();
        if (m_Control[0]) delta.x = size[0];
        if (m_Control[1]) delta.y = size[1];
        rt.setSizeDelta(delta);
        rt.setAnchoredPosition({pos[0] + delta.x * pivot.x, -(pos[1] + delta.y * (1 - pivot.y))});
        position += sizes[i] + m_Spacing;
    }
}

// ---------------------------------------------------------------------------------------------
// Fitter and the pass

void ContentSizeFitter::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

void ContentSizeFitter::fit() {
    RectTransform& rt = *getComponent<RectTransform>();
    for (int axis = 0; axis < 2; ++axis) {
        if (m_Fit[axis] == Fit::Unconstrained) continue;
        LayoutSizes s = layoutSizes(sceneObject(), axis);
        float size = m_Fit[axis] == Fit::MinSize ? s.min : s.preferred;
        // The size is set around the pivot, as the anchors allow: the span between them counts.
        Rect parent = rt.sceneObject().parent() && rectOf(*rt.sceneObject().parent())
                          ? localRect(*rectOf(*rt.sceneObject().parent()))
                          : Rect{};
        float span = axis == 0 ? parent.width * (rt.anchorMax().x - rt.anchorMin().x)
                               : parent.height * (rt.anchorMax().y - rt.anchorMin().y);
        Vector2 delta = rt.sizeDelta();
        (axis == 0 ? delta.x : delta.y) = size - span;
        rt.setSizeDelta(delta);
    }
}

namespace {

void layoutTree(SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* f = o.getComponent<ContentSizeFitter>(); f && f->isActiveAndEnabled()) f->fit();
    if (auto* g = o.getComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) g->arrange();
    for (SceneObject* child : o.children()) layoutTree(*child);
}

}  // namespace

void LayoutRebuilder::rebuild(SceneObject& root) { layoutTree(root); }

}  // namespace engine
