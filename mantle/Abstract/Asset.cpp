/*
 * Runs the life of data assets: Adopt puts ownership in one process-wide list, Enable and Disable
 * pair their hooks through a flag, and Destroy marks an asset dead without freeing it. Dead assets
 * stay in the list until the reset callback drops it.
 */
#include "mantle/Abstract/Asset.h"

#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "mantle/Static/EditorBridge.h"
#include "mantle/Static/EngineObjects.h"

namespace Larkspan::Mantle {

namespace {

struct AssetStore {
    std::vector<std::unique_ptr<Asset>> assets;
};

AssetStore& Store() {
    static AssetStore s_Store;
    return s_Store;
}

// A fresh process has no assets: live ones are unloaded (disabled) and every one is freed.
engine::ResetOnTestReset s_ResetAssets{"Mantle.Assets", [] {
    // Moved out first, so a hook that adopts another asset cannot grow the vector being walked.
    auto assets = std::move(Store().assets);
    Store().assets.clear();
    for (auto& a : assets) Asset::Destroy(a.get());
}};

}  // namespace

bool Asset::IsRequiredOnLaunch() const { return EditorBridge::IsPreloadedAsset(this); }
void Asset::SetRequiredOnLaunch(bool value) { EditorBridge::TrySetPreloadedAsset(this, value); }

void Asset::DestroySelf() { EngineObjects::Destroy(this); }

void Asset::DestroyOther(engine::Object* other) {
    if (other && other->alive()) EngineObjects::Destroy(other);
}

void Asset::Enable() {
    if (m_Enabled || !alive()) return;
    // Set before the hook, so an OnEnable that destroys its own asset still gets its OnDisable.
    m_Enabled = true;
    OnEnable();
}

void Asset::Disable() {
    if (!m_Enabled) return;
    m_Enabled = false;
    OnDisable();
}

void Asset::Destroy(Asset* asset) {
    if (!asset || !asset->alive()) return;
    asset->Disable();
    asset->OnDestroy();
    asset->markDead();
}

Asset* Asset::Adopt(std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    Store().assets.push_back(std::move(asset));
    return raw;
}

}  // namespace Larkspan::Mantle
