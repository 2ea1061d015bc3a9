#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

void CanvasGroup::setAlpha(float alpha) {
    if (std::isnan(alpha)) return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasGroup::setInteractable(bool interactable) {
    if (m_Interactable == interactable) return;
    m_Interactable = interactable;
    notifyWidgets();
}

void CanvasGroup::setIgnoreParentGroups(bool ignore) {
    if (m_IgnoreParentGroups == ignore) return;
    m_IgnoreParentGroups = ignore;
    notifyWidgets();
}

CanvasGroup::~CanvasGroup() { detail::noteTextShowChange(); }

void CanvasGroup::onEnable() {
    detail::noteTextShowChange();
    notifyWidgets();
}

void CanvasGroup::onDisable() {
    detail::noteTextShowChange();
    notifyWidgets();
}

namespace {

// The widgets below an active object, depth-first as getComponentsInChildren lists them, into one
// list rather than one per level.
void collectWidgets(const SceneObject& object, std::vector<Selectable*>& out) {
    if (!object.activeInHierarchy()) return;
    const ComponentType& type = componentType<Selectable>();
    for (const auto& c : object.components())
        if (c->alive() && type.matches(*c)) out.push_back(static_cast<Selectable*>(c.get()));
    for (const SceneObject* child : object.children()) collectWidgets(*child, out);
}

// Walks the enabled groups from the object up, in place; `visit` returns false to stop.
template <class F>
void forEachGroup(const SceneObject& object, F visit) {
    const ComponentType& type = componentType<CanvasGroup>();
    for (const SceneObject* o = &object; o; o = o->parent()) {
        bool last = false;
        for (const auto& c : o->components()) {
            if (!c->alive() || !type.matches(*c)) continue;
            const auto& g = static_cast<const CanvasGroup&>(*c);
            if (!g.isActiveAndEnabled()) continue;
            if (!visit(g)) return;
            last = last || g.ignoreParentGroups();
        }
        if (last) return;
    }
}

}  // namespace

void CanvasGroup::notifyWidgets() {
    if (!alive()) return;
    // Listed before any is told, as a widget's refresh may change what lies below: into a kept
    // list, so showing a screen takes no memory for it; a notice from inside a refresh lists
    // into its own.
    static thread_local std::vector<Selectable*> t_Kept;
    static thread_local bool t_KeptInUse = false;
    std::vector<Selectable*> own;
    const bool useKept = !t_KeptInUse;
    std::vector<Selectable*>& widgets = useKept ? t_Kept : own;
    struct Release {
        bool armed;
        ~Release() {
            if (!armed) return;
            t_Kept.clear();
            t_KeptInUse = false;
        }
    } release{useKept};
    t_KeptInUse = true;
    collectWidgets(sceneObject(), widgets);
    for (Selectable* s : widgets) s->refreshState(true);
}

float CanvasGroup::effectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    forEachGroup(object, [&](const CanvasGroup& g) {
        alpha *= g.alpha();
        return true;
    });
    return alpha;
}

bool CanvasGroup::allowsInteraction(const SceneObject& object) {
    bool allowed = true;
    forEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.interactable(); });
    return allowed;
}

bool CanvasGroup::allowsRaycasts(const SceneObject& object) {
    bool allowed = true;
    forEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts(); });
    return allowed;
}

}  // namespace engine
