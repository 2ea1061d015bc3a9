/*
 * Measures and places objects in two top-down passes, one per axis. A component's change goes
 * through mark to markBelow, which queues a root; rebuildMarked later drains the queue, and
 * layoutTree walks down from each root. Sizes are asked the other way: arrange and fit call
 * layoutSizes, which asks a nested group for the total of its own children. The queue and its
 * rebuilding counter are shared by the whole program, and marks made during a pass are dropped.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

float axisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// 0 at the start of the axis (left, top), 0.5 centred, 1 at the end.
float alignmentOf(TextAnchor a, int axis) {
    // The enum runs in rows of three, so the remainder gives the column and the integer quotient
    // the row: MiddleRight is 5, which yields 1 across and 0.5 down.
    int i = static_cast<int>(a);
    return axis == 0 ? (i % 3) * 0.5f : (i / 3) * 0.5f;
}

RectTransform* rectOf(const SceneObject& o) { return o.getComponent<RectTransform>(); }

void mark(const Component& c) {
    if (c.hasSceneObject()) LayoutRebuilder::markForRebuild(c.sceneObject());
}

}  // namespace

void LayoutElement::layoutChanged() { mark(*this); }
void LayoutElement::onEnable() { mark(*this); }
void LayoutElement::onDisable() { mark(*this); }

bool takesPartInLayout(const SceneObject& child) {
    if (!child.activeInHierarchy() || !rectOf(child)) return false;
    // Only an enabled layout element can take its child out. Callers rely on the rectangle check
    // above, since they dereference rectOf untested.
    const LayoutElement* e = child.getComponent<LayoutElement>();
    return !(e && e->isActiveAndEnabled() && e->ignoreLayout());
}

LayoutSizes layoutSizes(const SceneObject& object, int axis) {
    LayoutSizes out;
    // LayoutGroup is not a LayoutSource, so the loop below would miss it; its totals are read
    // here, recursing through childSize into nested groups.
    if (const LayoutGroup* g = object.getComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) {
        out.min = g->minSize(axis);
        out.preferred = g->preferredSize(axis);
    }
    const LayoutElement* element = nullptr;
    for (auto& c : object.components()) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        // Tested before LayoutSource because a layout element is one too, and its values must
        // override rather than join the maximum. With several enabled, the last in component order
        // is used.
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
    // Keeps preferred from falling under the minimum, even when an element set both: min 80 with
    // preferred 50 gives 80.
    out.preferred = std::max(out.preferred, out.min);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Groups

void LayoutGroup::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

void LayoutGroup::layoutChanged() { mark(*this); }
void LayoutGroup::onEnable() { mark(*this); }
void LayoutGroup::onDisable() { mark(*this); }

float LayoutGroup::childSize(const SceneObject& child, int axis, bool preferred) const {
    // An axis the group does not control reports the child's present size, for minimum and
    // preferred alike.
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
        // Sizes add up along the group's own axis, and only the largest counts across it: children
        // of 10, 20 and 30 with spacing 5 and padding 4 on each side give 78 along and 38 across.
        sum = along ? sum + size : std::max(sum, size);
        ++count;
    }
    if (along && count > 1) sum += m_Spacing * (count - 1);
    return sum + (axis == 0 ? m_Padding.left + m_Padding.right : m_Padding.top + m_Padding.bottom);
}

float LayoutGroup::minSize(int axis) const { return total(axis, false); }
float LayoutGroup::preferredSize(int axis) const { return total(axis, true); }

void LayoutGroup::arrange(int axis) {
    Rect own = localRect(*getComponent<RectTransform>());
    std::vector<SceneObject*> children;
    for (SceneObject* child : sceneObject().children())
        if (takesPartInLayout(*child)) children.push_back(child);
    // Also keeps the unsigned size() - 1 below from wrapping round.
    if (children.empty()) return;

    const bool along = (axis == 1) == m_Vertical;
    const float start = axis == 0 ? m_Padding.left : m_Padding.top;
    const float inner = axis == 0 ? own.width - m_Padding.left - m_Padding.right : own.height - m_Padding.top - m_Padding.bottom;
    const float align = alignmentOf(m_Alignment, axis);

    std::vector<float> sizes(children.size()), positions(children.size());
    if (along) {
        std::vector<float> flex(children.size());
        float used = m_Spacing * static_cast<float>(children.size() - 1), flexTotal = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            sizes[i] = childSize(*children[i], axis, true);
            float f = m_Control[axis] ? layoutSizes(*children[i], axis).flexible : 0;
            // Forced expansion gives a weight of at least 1, and only on a controlled axis.
            if (m_Control[axis] && m_Expand[axis]) f = std::max(f, 1.0f);
            flex[i] = std::max(f, 0.0f);
            used += sizes[i];
            flexTotal += flex[i];
        }
        float extra = inner - used, offset = 0;
        // Spare room is shared by weight, and alignment matters only when no child takes it. With
        // 300 inside, preferred sizes 100 and 50, spacing 10 and weights 1 and 3, the 140 left
        // makes them 135 and 155. Without spare room children keep their sizes and may run past
        // the end.
        if (extra > 0 && flexTotal > 0)
            for (size_t i = 0; i < children.size(); ++i) sizes[i] += extra * flex[i] / flexTotal;
        else if (extra > 0)
            offset = extra * align;
        float position = start + offset;
        for (size_t i = 0; i < children.size(); ++i) {
            positions[i] = position;
            position += sizes[i] + m_Spacing;
        }
    } else {
        for (size_t i = 0; i < children.size(); ++i) {
            float size = childSize(*children[i], axis, true);
            // Across the axis, an expanding child fills the inner size but stays larger if it
            // prefers more; a controlled one without expansion is cut to it.
            if (m_Control[axis] && m_Expand[axis]) size = std::max(size, inner);
            else if (m_Control[axis]) size = std::min(size, std::max(inner, 0.0f));
            sizes[i] = size;
            positions[i] = start + (inner - size) * align;
        }
    }

    for (size_t i = 0; i < children.size(); ++i) {
        // Children hang from the group's upper-left corner; x grows right, y down from the top.
        RectTransform& rt = *rectOf(*children[i]);
        Vector2 anchorMin = rt.anchorMin(), anchorMax = rt.anchorMax(), delta = rt.sizeDelta(), at = rt.anchoredPosition();
        Vector2 pivot = rt.pivot();
        if (axis == 0) {
            // Joined anchors make sizeDelta the full size on this axis, so the pivot offset can be
            // taken from it.
            anchorMin.x = anchorMax.x = 0;
            if (m_Control[0]) delta.x = sizes[i];
            at.x = positions[i] + delta.x * pivot.x;
        } else {
            anchorMin.y = anchorMax.y = 1;
            if (m_Control[1]) delta.y = sizes[i];
            // The anchor is the top edge and y grows upward, hence the minus: position 20, height
            // 40 and pivot 0.5 give -40.
            at.y = -(positions[i] + delta.y * (1 - pivot.y));
        }
        rt.setAnchorMin(anchorMin);
        rt.setAnchorMax(anchorMax);
        rt.setSizeDelta(delta);
        rt.setAnchoredPosition(at);
    }
}

// ---------------------------------------------------------------------------------------------
// Fitter and the pass

void ContentSizeFitter::onCreate() {
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

void ContentSizeFitter::layoutChanged() { mark(*this); }
void ContentSizeFitter::onEnable() { mark(*this); }
void ContentSizeFitter::onDisable() { mark(*this); }

void ContentSizeFitter::fit(int axis) {
    if (m_Fit[axis] == Fit::Unconstrained) return;
    RectTransform& rt = *getComponent<RectTransform>();
    LayoutSizes s = layoutSizes(sceneObject(), axis);
    float size = m_Fit[axis] == Fit::MinSize ? s.min : s.preferred;
    // The size beyond the span of the anchors is what the rectangle adds to its parent's share.
    const SceneObject* parent = sceneObject().parent();
    Rect parentRect = parent && rectOf(*parent) ? localRect(*rectOf(*parent)) : Rect{};
    // A parent 200 wide with anchors at 0 and 1 spans 200, so a wanted 250 needs a delta of 50;
    // joined anchors span nothing and the delta is the size itself.
    float span = axis == 0 ? parentRect.width * (rt.anchorMax().x - rt.anchorMin().x)
                           : parentRect.height * (rt.anchorMax().y - rt.anchorMin().y);
    Vector2 delta = rt.sizeDelta();
    (axis == 0 ? delta.x : delta.y) = size - span;
    rt.setSizeDelta(delta);
}

namespace {

void layoutTree(SceneObject& o, int axis) {
    if (!o.activeInHierarchy()) return;
    // The fitter goes first because arrange reads the rectangle it sets; children follow since
    // arrange may resize them.
    if (auto* f = o.getComponent<ContentSizeFitter>(); f && f->isActiveAndEnabled()) f->fit(axis);
    if (auto* g = o.getComponent<LayoutGroup>(); g && g->isActiveAndEnabled()) g->arrange(axis);
    for (SceneObject* child : o.children()) layoutTree(*child, axis);
}

bool arranges(const SceneObject& o) {
    const LayoutGroup* g = o.getComponent<LayoutGroup>();
    return g && g->isActiveAndEnabled();
}

bool controlsLayout(const SceneObject& o) {
    if (arranges(o)) return true;
    const ContentSizeFitter* f = o.getComponent<ContentSizeFitter>();
    return f && f->isActiveAndEnabled();
}

// Roots of the layout to arrange at the next pass; kept between frames so a pass allocates
// nothing once they have room.
struct LayoutQueue {
    std::vector<Handle<SceneObject>> marked;
    std::vector<Handle<SceneObject>> running;
    int rebuilding = 0;
};

void markBelow(SceneObject* self, SceneObject* parent);

LayoutQueue& queue() {
    static LayoutQueue q;
    static ResetOnTestReset reset{"Layout", [] {
        q.marked.clear();
        q.running.clear();
        q.rebuilding = 0;
    }};
    // The group an object leaves and the one it joins both arrange again.
    static ScopedConnection moves = World::get().parentChanged().connect([](SceneObject& o, SceneObject* former) {
        if (!o.getComponent<RectTransform>()) return;
        markBelow(nullptr, former);
        LayoutRebuilder::markForRebuild(o);
    });
    return q;
}

// Marks the top of the groups above `parent` (a child of `parent` changed), or `self` when no
// group is above and it controls a layout of its own.
void markBelow(SceneObject* self, SceneObject* parent) {
    LayoutQueue& q = queue();
    if (q.rebuilding) return;
    SceneObject* root = self && controlsLayout(*self) ? self : nullptr;
    // The climb stops at the first ancestor without an enabled group. A label in a row group
    // inside a list group marks the list, and one walk from there covers all three.
    for (SceneObject* p = parent; p && arranges(*p); p = p->parent()) root = p;
    if (!root) return;
    for (const Handle<SceneObject>& h : q.marked)
        if (h.get() == root) return;
    q.marked.emplace_back(root);
}

// Changes the pass makes itself are what it asked for: they mark nothing.
struct Rebuilding {
    // A counter rather than a flag, so nested rebuilds keep marks blocked until the outermost
    // ends.
    Rebuilding() { ++queue().rebuilding; }
    ~Rebuilding() { --queue().rebuilding; }
    Rebuilding(const Rebuilding&) = delete;
    Rebuilding& operator=(const Rebuilding&) = delete;
};

}  // namespace

// Widths first, then heights: a label's height depends on the width it wraps in.
void LayoutRebuilder::rebuild(SceneObject& root) {
    Rebuilding rebuilding;
    layoutTree(root, 0);
    layoutTree(root, 1);
}

void LayoutRebuilder::markForRebuild(SceneObject& object) {
    if (!object.alive()) return;
    markBelow(&object, object.parent());
}

void LayoutRebuilder::rebuildMarked() {
    LayoutQueue& q = queue();
    if (q.marked.empty() || q.rebuilding) return;
    // After the swap, new marks go into the other vector, not the one being iterated; clear keeps
    // the capacity for reuse.
    q.running.swap(q.marked);
    // A root destroyed or made inactive since it was marked is skipped and not queued again.
    for (const Handle<SceneObject>& h : q.running)
        if (SceneObject* root = h.get(); root && root->activeInHierarchy()) rebuild(*root);
    q.running.clear();
}

}  // namespace engine
