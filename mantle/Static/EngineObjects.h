#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Larkspan::Mantle {

// Destruction and template checks for engine objects.
struct EngineObjects {
    static constexpr float EPSILON_SECONDS = 0.01f;

    // In the running game: the engine's destruction at the end of the frame; a data asset of
    // the core library is destroyed at once (the engine does not own assets).
    static void Destroy(engine::Object* obj);
    // After inSeconds of scaled time.
    static void Destroy(engine::Object* obj, float inSeconds);

    // True for an object that belongs to a template rather than a loaded scene.
    static bool IsInPrefabAsset(const engine::SceneObject* obj);
    static bool IsInPrefabAsset(const engine::Component* component);
};

}  // namespace Larkspan::Mantle
