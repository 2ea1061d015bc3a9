#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;

// Clips what lies below it to its own rectangle: rows of a scroll view that have left the
// viewport are neither drawn nor hit.
class RectMask : public Component {
public:
    // Whether a point lies inside every enabled mask above the object (the object's own included).
    static bool visibleAt(const SceneObject& object, Vector2 screenPoint);

protected:
    void onCreate() override;
};

}  // namespace engine
