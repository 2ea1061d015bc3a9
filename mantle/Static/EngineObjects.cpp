/*
 * Destroys engine objects now or after a delay, and tells template objects from scene objects by
 * their scene's empty name. Null or dead objects are ignored.
 */
#include "mantle/Static/EngineObjects.h"

#include "engine/routine/Routine.h"
#include "mantle/Abstract/Asset.h"
#include "mantle/Objects/ActiveScene.h"

namespace Larkspan::Mantle {

namespace {
// The handle is checked again after the wait, because the object may have died meanwhile.
engine::Routine DestroyLater(engine::Handle<engine::Object> obj, float seconds) {
    co_await engine::waitSeconds(seconds);
    if (obj.alive()) EngineObjects::Destroy(obj.get());
}
}  // namespace

void EngineObjects::Destroy(engine::Object* obj) {
    if (!obj || !obj->alive()) return;
    // Assets take their own path and must not reach the engine's destroy call below.
    if (auto* asset = dynamic_cast<Asset*>(obj)) {
        Asset::Destroy(asset);
        return;
    }
    engine::Object::destroy(obj);
}

void EngineObjects::Destroy(engine::Object* obj, float inSeconds) {
    if (!obj || !obj->alive()) return;
    // Zero or negative delays skip the coroutine.
    if (inSeconds <= 0) {
        Destroy(obj);
        return;
    }
    ActiveScene::Coroutines().Run(DestroyLater(engine::Handle<engine::Object>(obj), inSeconds));
}

bool EngineObjects::IsInPrefabAsset(const engine::SceneObject* obj) {
    if (!obj || !obj->alive()) return false;
    return obj->scene().name().empty();
}

bool EngineObjects::IsInPrefabAsset(const engine::Component* component) {
    if (!component || !component->alive()) return false;
    return IsInPrefabAsset(&component->sceneObject());
}

}  // namespace Larkspan::Mantle
