/*
 * Walks from an object up through its parents and stops at the first enabled mask whose rectangle
 * leaves the point out.
 */
#include "engine/ui/RectMask.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void RectMask::onCreate() {
    // visibleAt takes the clipping area from this rectangle; a mask without one clips nothing.
    if (!getComponent<RectTransform>()) sceneObject().addComponent<RectTransform>();
}

bool RectMask::visibleAt(const SceneObject& object, Vector2 screenPoint) {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        const RectMask* mask = o->getComponent<RectMask>();
        if (!mask || !mask->isActiveAndEnabled()) continue;
        const RectTransform* rt = o->getComponent<RectTransform>();
        if (rt && !rectGeometry(*rt).containsScreenPoint(screenPoint)) return false;
    }
    return true;
}

}  // namespace engine
