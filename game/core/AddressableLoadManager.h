#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Sprite.h"
#include "framework/core/Singleton.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The game's counters of running content work, shared with the loads that change them so that
// a load outliving its manager never writes into freed memory.
struct AddressableCounters {
    // Remote loads started and not yet answered.
    int loadAssetCount = 0;
    // Dependency downloads between their size query and their end.
    int downloadDependenciesCount = 0;
    // Dependency downloads asked for and not yet ended.
    int pendingDownloadCount = 0;
    // Scene loads started and not yet completed.
    int sceneLoadCount = 0;
};

// How the asset system loads one kind: texts, data and sprites as shared objects, templates (the
// scene objects of the content: models, effects, screens) as handles to the template.
template <class T>
struct AddressableAsset {
    using Result = std::shared_ptr<const T>;
    static engine::AssetHandle<Result> Load(const std::string& key) { return engine::Assets::loadAsset<T>(key); }
};
template <>
struct AddressableAsset<engine::SceneObject> {
    using Result = engine::Handle<engine::SceneObject>;
    static engine::AssetHandle<Result> Load(const std::string& key) { return engine::Assets::loadTemplate(key); }
};

// One key's shared load: every caller of the key gets the same asset, and the asset is released
// with its last user.
template <class T>
class AddressableObjectLoader : public std::enable_shared_from_this<AddressableObjectLoader<T>> {
public:
    using Asset = typename AddressableAsset<T>::Result;
    using LoadCallback = std::function<void(Asset)>;

    explicit AddressableObjectLoader(std::string objectKey) : key(std::move(objectKey)) {}

    // Takes a reference. A loaded asset is handed over inside the call; otherwise the callback
    // (which may be empty) waits for the load.
    void LoadObject(LoadCallback loadCallback, std::function<void()> releaseCallback);
    // Gives a reference back; true when it was the last one (or one too many).
    bool ReleaseObject();
    void InvokeLoadCallbacks(const Asset& loadObject, const std::function<void()>& releaseCallback);

    std::string key;
    std::vector<LoadCallback> loadCallbacks;
    engine::AssetHandle<Asset> loadHandle;
    engine::RoutineHandle loadCoroutine;
    int refNum = 0;

private:
    engine::Routine C_LoadObject(std::function<void()> releaseCallback);
};

// The loaders of one asset kind, by key.
template <class T>
class AddressableObjectLoadManager {
public:
    using Loader = AddressableObjectLoader<T>;

    void LoadObject(const std::string& key, typename Loader::LoadCallback callback);
    void Release(const std::string& key);
    // The key's loader, null when no load holds it.
    const Loader* Find(const std::string& key) const;

    std::map<std::string, std::shared_ptr<Loader>> objectLoaderDict;
};

// The game's one door to addressable content: loads by key shared among their callers and
// counted, so every load is paired with one release; remote content waits while dependency
// downloads or scene loads run and needs the internet. Its routines run on the global context.
class AddressableLoadManager : public Larkspan::Singleton<AddressableLoadManager> {
public:
    using DataAsset = engine::DataAsset;
    using TextAsset = engine::TextAsset;
    using Sprite = engine::Sprite;
    using SceneObject = engine::SceneObject;
    using SceneObjectHandle = engine::Handle<engine::SceneObject>;

    void Initialize() override;

    // The callback gets the asset, or none when it could not be had (then still release once).
    // A scene object is a template: copy it with SceneObject::instantiate.
    void LoadSceneObject(const std::string& key, std::function<void(SceneObjectHandle)> callback);
    void LoadDataAsset(const std::string& key, std::function<void(std::shared_ptr<const DataAsset>)> callback);
    void LoadTextAsset(const std::string& key, std::function<void(std::shared_ptr<const TextAsset>)> callback);
    void LoadSprite(const std::string& key, std::function<void(std::shared_ptr<const Sprite>)> callback);
    void ReleaseSceneObject(const std::string& key);
    void ReleaseDataAsset(const std::string& key);
    void ReleaseTextAsset(const std::string& key);
    void ReleaseSprite(const std::string& key);

    // Brings the key's remote files into the cache, one download at a time and never beside a
    // remote load or a scene load. The callback says whether everything is there.
    void DownloadAllDependencies(const std::string& key, std::function<void(bool)> callback);

    void BeginSceneLoad() { ++counters->sceneLoadCount; }
    void EndSceneLoad() {
        if (counters->sceneLoadCount > 0) --counters->sceneLoadCount;
    }
    bool IsBusy() const { return counters->pendingDownloadCount > 0 || counters->loadAssetCount > 0; }
    bool IsSceneLoading() const { return counters->sceneLoadCount > 0; }
    void OnAssetStartLoading(bool isRemote) {
        if (isRemote) ++counters->loadAssetCount;
    }
    void OnAssetLoaded(bool isRemote) {
        if (isRemote) --counters->loadAssetCount;
    }

    const AddressableCounters& Counters() const { return *counters; }
    const AddressableObjectLoadManager<DataAsset>& DataAssets() const { return *dataAssetLoadManager; }
    const AddressableObjectLoadManager<TextAsset>& TextAssets() const { return *textAssetLoadManager; }
    const AddressableObjectLoadManager<Sprite>& Sprites() const { return *spriteLoadManager; }
    const AddressableObjectLoadManager<SceneObject>& SceneObjects() const { return *sceneObjectLoadManager; }

private:
    template <class T>
    void Load(AddressableObjectLoadManager<T>& manager, const std::string& key,
              std::function<void(typename AddressableAsset<T>::Result)> callback);
    template <class T>
    static engine::Routine RemoteCheck(std::shared_ptr<AddressableCounters> counters,
                                       AddressableObjectLoadManager<T>* manager, std::string key,
                                       std::function<void(typename AddressableAsset<T>::Result)> callback);
    static engine::Routine DownloadRoutine(std::shared_ptr<AddressableCounters> counters, std::string key,
                                           std::function<void(bool)> callback);

    std::shared_ptr<AddressableCounters> counters = std::make_shared<AddressableCounters>();
    std::unique_ptr<AddressableObjectLoadManager<SceneObject>> sceneObjectLoadManager;
    std::unique_ptr<AddressableObjectLoadManager<Sprite>> spriteLoadManager;
    std::unique_ptr<AddressableObjectLoadManager<DataAsset>> dataAssetLoadManager;
    std::unique_ptr<AddressableObjectLoadManager<TextAsset>> textAssetLoadManager;
};
