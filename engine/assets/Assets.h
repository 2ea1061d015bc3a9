#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/Catalogue.h"
#include "engine/core/Object.h"
#include "engine/scene/Scene.h"
#include "engine/value/Value.h"

namespace engine {

class SceneObject;
struct Sprite;

// A text file of the content.
struct TextAsset {
    std::string name;  // its key
    std::string text;
};

// A JSON file of the content, with the type the catalogue gives it.
struct DataAsset {
    std::string name;  // its key
    std::string type;
    Value data;
};

struct AssetSettings {
    // Holds "catalogue.json" and the local files; empty is "content" in the resources folder.
    std::string contentFolder;
};

// The addressable asset system: content named by key in the catalogue, loaded from the content
// folder or, for remote keys, from a content server through the bundle cache (in the cache
// folder). Every operation answers with a handle and completes on a later frame; only a load
// of an asset that is already loaded completes inside the call.
//
// Loads are shared and counted per key: the first load of a key loads it, later ones share it,
// each load holds one reference until its handle is released, and the asset goes with the last
// reference (a load released before it completes frees the asset when it does). A failed load
// still holds its reference; a later load of the key tries again.
//
// Remote files are downloaded to a temporary file, checked against the catalogue's size and
// hash and only then renamed into the cache, so the cache never holds half a file; a file in
// the cache whose length is not the catalogue's counts as not downloaded.
//
// A key that is missing, of another kind or whose files cannot be had gives a failed handle
// with the reason (and a log line), never a crash.
class Assets {
public:
    static constexpr const char* kCatalogueFile = "catalogue.json";
    // The one catalogue an update check can name.
    static constexpr const char* kCatalogueName = "catalogue";

    // Opens the bundle cache and reads the catalogue: the one downloaded by the last update when
    // it was made from the same built-in catalogue, else the content folder's. Operations asked
    // for meanwhile wait for it; asked for without it, they fail.
    static AssetHandle<bool> initialize(AssetSettings settings = {});
    static bool initialized();
    static bool cacheReady();
    // The catalogue in force; null before initialisation.
    static const Catalogue* catalogue();

    // Bytes still to download before the key (and what it depends on) can load: 0 when all is
    // local or cached.
    static AssetHandle<int64_t> getDownloadSize(std::string_view key);
    // Downloads what the key needs into the bundle cache.
    static AssetHandle<bool> downloadDependencies(std::string_view key);

    // Asks the content server whether its catalogue differs from the one in force; the result
    // lists the catalogues to update (empty when none, or when the content is local only).
    static AssetHandle<std::vector<std::string>> checkForCatalogueUpdates();
    // Downloads the server's catalogue and puts it in force; with `cleanBundleCache` the cached
    // files it no longer names are removed. The result lists the catalogues updated. With
    // `autoRelease` the handle releases itself once its callbacks have run.
    static AssetHandle<std::vector<std::string>> updateCatalogues(std::vector<std::string> catalogues,
                                                                  bool cleanBundleCache = true,
                                                                  bool autoRelease = false);
    // Removes cached files the catalogue in force does not name.
    static AssetHandle<bool> cleanBundleCache();

    // A text, data or sprite asset by key (a sprite is a PNG file, shown whole).
    template <class T>
    static AssetHandle<std::shared_ptr<const T>> loadAsset(std::string_view key);

    // A template by key, built by its registered builder (TemplateRegistry) after its
    // dependencies; copy it with SceneObject::instantiate. It is destroyed with the key's last
    // reference, so copies made from it stay.
    static AssetHandle<Handle<SceneObject>> loadTemplate(std::string_view key);

    // Loads the scene of a key through its registered builder, after its dependencies; Single
    // replaces every loaded scene. The new scene is active once loaded. When the scene is
    // unloaded (a later Single load) its handle is released with it; releasing the handle of a
    // loaded scene unloads the scene.
    static AssetHandle<Scene> loadScene(std::string_view key, LoadSceneMode mode = LoadSceneMode::Single);

    // References held on the asset of a key; 0 when it is not loaded.
    static int referenceCount(std::string_view key);
};

}  // namespace engine
