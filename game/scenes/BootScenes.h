#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace Orchard {

// A data asset that sets itself up when the scene "Init" starts.
class IInitialized {
public:
    virtual ~IInitialized() = default;
    virtual void Init() = 0;
};

// The bootstrap scene: starts the addressable asset system and then loads "Init" by key.
class LoadInitScene : public engine::Component {
protected:
    void onStart() override;

private:
    engine::Routine LoadRoutine();
};

// Runs Init on the game's data assets, in order, then removes itself.
class Initialiser : public engine::Component {
public:
    std::vector<std::shared_ptr<IInitialized>> m_InitObjects;

protected:
    void onCreate() override;
};

// The boot screen; the scene loader drives its canvases.
class InitSceneUI : public engine::Component {
public:
    engine::Handle<engine::SceneObject> background;
};

}  // namespace Orchard
