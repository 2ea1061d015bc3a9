#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "mantle/Runtime/DelayedRoutine.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// Base of the core library's scene components, with small operations designers bind to
// interface events.
class MComponent : public engine::Component {
public:
    void DebugLog(std::string_view message);
    // A copy of the template at this component's position, rotated by this component's rotation
    // times the template's own, without a parent.
    void SpawnLocal(const engine::SceneObject* templ);
    // A copy at the template's own placement.
    void SpawnWorld(const engine::SceneObject* templ);
    void ToggleSelf() { setEnabled(!enabled()); }
    void ToggleGameObject() { sceneObject().setActive(!sceneObject().activeSelf()); }
    void DestroySelf();
    void DestroyGameObject();
    void DestroyOther(engine::Object* other);

    static DelayedRoutine InvokeNextFrame(DelayedRoutine::Payload action) { return DelayedRoutine(std::move(action)); }
    static DelayedRoutine InvokeNextFrameIf(DelayedRoutine::Payload action, DelayedRoutine::Condition condition) {
        return DelayedRoutine(std::move(action), std::move(condition));
    }
    static DelayedRoutine DelayInvoke(DelayedRoutine::Payload action, TimeInterval t) {
        return DelayedRoutine(std::move(action), t);
    }
};

}  // namespace Larkspan::Mantle
