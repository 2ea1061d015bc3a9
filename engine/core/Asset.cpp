/*
 * Forwards asset ownership, release and counting to the World, skipping release for null or
 * already dead assets.
 */
#include "engine/core/Asset.h"

#include "engine/core/World.h"

namespace engine {

void Asset::adopt(std::unique_ptr<Asset> asset) { World::get().adoptAsset(std::move(asset)); }

void Asset::release(Asset* asset) {
    if (asset && asset->alive()) World::get().destroyNow(asset);
}

int Asset::count() { return World::get().assetCount(); }

}  // namespace engine
