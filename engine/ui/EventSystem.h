#pragma once

#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/PlatformBackend.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;

struct RaycastHit {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    // Draw order among the hits of one canvas: higher draws later, in front.
    int depth = 0;
};

// The one pointer's way into the widgets. Each pointer event of the platform (at the frame's
// input point, so clicks run before the per-frame callbacks) is cast against the enabled graphics
// of every canvas on the layers it looks at, front first, and handed to the nearest handler
// above the object hit: down, up, click (down and up on the same object without a drag between),
// enter and exit, and drags past the drag threshold. Only one pointer exists: multi-touch is off.
class EventSystem {
public:
    // Starts listening to the platform's pointer (idempotent; canvases do it when enabled).
    static void attach();

    // Raycast targets under the point on those layers (the pointer's when not given), front
    // first.
    static std::vector<RaycastHit> raycastAll(Vector2 screenPoint);
    static std::vector<RaycastHit> raycastAll(Vector2 screenPoint, LayerMask layers);
    // The object of the pointer's front hit, or none.
    static SceneObject* objectAt(Vector2 screenPoint);

    // The layers of the objects the pointer can hit (all of them unless set).
    static LayerMask raycastLayers();
    static void setRaycastLayers(LayerMask layers);

    // The selected object (the last selectable pressed, or set by code), none when nothing is.
    static SceneObject* selected();
    static void setSelected(SceneObject* object);

    // The pointer as the widgets last saw it.
    static const PointerEventData& pointer();
    // Pixels a held pointer must move before a drag begins (10 by default).
    static float dragThreshold();
    static void setDragThreshold(float pixels);

    // Hands one platform pointer event to the widgets; attach() feeds the platform's events here.
    static void processPointer(const PointerEvent& event);
    // Hands a wheel turn to the nearest scroll handler above the front hit under it.
    static void processWheel(const WheelEvent& event);

    // The nearest object from `from` up through its parents with an active component of that
    // handler type.
    template <class H>
    static SceneObject* handlerObject(SceneObject* from) {
        for (SceneObject* o = from; o; o = o->parent())
            for (auto& c : o->components())
                if (c->alive() && c->isActiveAndEnabled() && handles<H>(*c)) return o;
        return nullptr;
    }
    // Calls `call` on every active handler of that type on the object; false when it has none.
    // A handler that throws is logged and the next one runs.
    template <class H>
    static bool execute(SceneObject* object, const std::function<void(H&)>& call) {
        if (!object || !object->alive()) return false;
        std::vector<Handle<Component>> targets;
        for (auto& c : object->components())
            if (c->alive() && c->isActiveAndEnabled() && handles<H>(*c)) targets.emplace_back(c.get());
        // A handler may destroy its object or others: each is checked before it runs.
        for (auto& t : targets) {
            Component* c = t.get();
            if (!c || !c->isActiveAndEnabled()) continue;
            try {
                call(*dynamic_cast<H*>(c));
            } catch (const std::exception& e) {
                logHandlerFailure(*c, e);
            }
        }
        return !targets.empty();
    }

private:
    // Whether the component is a handler of that type: a cast looked up once per component type
    // (every pointer event walks the pressed object's parents and their components).
    template <class H>
    static bool handles(Component& c) {
        static std::vector<std::pair<const std::type_info*, bool>> known;
        const std::type_info* type = &typeid(c);
        for (const auto& [seen, is] : known)
            if (seen == type) return is;
        const bool is = dynamic_cast<H*>(&c) != nullptr;
        known.emplace_back(type, is);
        return is;
    }
    static void logHandlerFailure(const Component& handler, const std::exception& e);
};

}  // namespace engine
