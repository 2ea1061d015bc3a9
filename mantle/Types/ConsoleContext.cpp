/*
 * Copies what a log line needs out of an engine object at construction, so that name, type and
 * scene are plain values afterwards. A null object leaves the context absent; a dead one is
 * present but has no name, type or scene.
 */
#include "mantle/Types/ConsoleContext.h"

#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/TypeNames.h"

namespace Larkspan::Mantle {

ConsoleContext::ConsoleContext(const engine::Object* object) {
    if (!object) return;
    Identity = object;
    Alive = object->alive();
    if (!Alive) return;
    Name = object->name();
    TypeName = TypeNames::Of(typeid(*object));
    IsConsole = dynamic_cast<const MConsole*>(object) != nullptr;
    const engine::SceneObject* inScene = dynamic_cast<const engine::SceneObject*>(object);
    // A component's scene is looked up through its scene object.
    if (auto* component = dynamic_cast<const engine::Component*>(object)) inScene = &component->sceneObject();
    if (inScene) {
        InScene = true;
        SceneName = inScene->scene().name();
    }
}

}  // namespace Larkspan::Mantle
