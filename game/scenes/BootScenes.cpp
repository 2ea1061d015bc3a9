#include "game/scenes/BootScenes.h"

#include "engine/assets/Assets.h"
#include "engine/log/Log.h"

namespace Orchard {

void LoadInitScene::onStart() { startRoutine(LoadRoutine()); }

engine::Routine LoadInitScene::LoadRoutine() {
    auto initialization = engine::Assets::initialize();
    co_await initialization;
    if (!initialization.succeeded())
        engine::Log::error("[LoadInitScene] The content could not be opened: " + initialization.error());
    // The scene goes with its handle when a later load replaces it; nothing waits for it.
    engine::Assets::loadScene("Init", engine::LoadSceneMode::Single);
}

void Initialiser::onCreate() {
    for (const auto& data : m_InitObjects)
        if (data) data->Init();
    engine::Object::destroy(this);
}

}  // namespace Orchard
