#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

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

void CanvasGroup::notifyWidgets() {
    if (!alive()) return;
    for (Selectable* s : sceneObject().getComponentsInChildren<Selectable>()) s->refreshState(true);
}

namespace {

// Walks the enabled groups from the object up; `visit` returns false to stop.
template <class F>
void forEachGroup(const SceneObject& object, F visit) {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        bool last = false;
        for (CanvasGroup* g : o->getComponents<CanvasGroup>()) {
            if (!g->isActiveAndEnabled()) continue;
            if (!visit(*g)) return;
            last = last || g->ignoreParentGroups();
        }
        if (last) return;
    }
}

}  // namespace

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
