#include "game/core/AddressableLoadManager.h"

#include "engine/http/WebRequest.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/util/SceneObjectApi.h"

#include <exception>
#include <utility>

using Larkspan::LsDebug;
using Larkspan::SceneObjectApi;

namespace {

Larkspan::HostHandle Host() { return Larkspan::HostHandle(Larkspan::GlobalContext::Instance()); }

// One remote load in the busy count: lowered once, when its caller is answered or when the
// answer is dropped unsent (a release while the key was still loading). Counting only the
// answers left the count raised for ever after such a release, so every later dependency
// download waited and the start-up's busy wait ran to its bound.
class RemoteLoadTicket {
public:
    explicit RemoteLoadTicket(std::shared_ptr<AddressableCounters> counters) : m_Counters(std::move(counters)) {
        ++m_Counters->loadAssetCount;
    }
    ~RemoteLoadTicket() { Done(); }
    RemoteLoadTicket(const RemoteLoadTicket&) = delete;
    RemoteLoadTicket& operator=(const RemoteLoadTicket&) = delete;
    void Done() {
        if (m_Done) return;
        m_Done = true;
        --m_Counters->loadAssetCount;
    }

private:
    std::shared_ptr<AddressableCounters> m_Counters;
    bool m_Done = false;
};

// Holds one count for the life of a download routine, however it ends.
class CountHold {
public:
    explicit CountHold(std::shared_ptr<AddressableCounters> counters, int AddressableCounters::*count)
        : m_Counters(std::move(counters)), m_Count(count) {
        ++((*m_Counters).*m_Count);
    }
    ~CountHold() { --((*m_Counters).*m_Count); }
    CountHold(const CountHold&) = delete;
    CountHold& operator=(const CountHold&) = delete;

private:
    std::shared_ptr<AddressableCounters> m_Counters;
    int AddressableCounters::*m_Count;
};

}  // namespace

// ---- one key's shared load ----

template <class T>
void AddressableObjectLoader<T>::LoadObject(LoadCallback loadCallback, std::function<void()> releaseCallback) {
    ++refNum;
    if (loadHandle.succeeded() && loadHandle.result()) {
        if (loadCallback) loadCallback(loadHandle.result());
        return;
    }
    loadCallbacks.push_back(std::move(loadCallback));
    if (loadCoroutine.running()) return;
    loadCoroutine = SceneObjectApi::LsStartCoroutine(Host(), C_LoadObject(std::move(releaseCallback)), true);
}

template <class T>
engine::Routine AddressableObjectLoader<T>::C_LoadObject(std::function<void()> releaseCallback) {
    // The loader lives at least as long as its load, whatever its manager does meanwhile.
    auto self = this->shared_from_this();
    if (key.empty()) {
        if (releaseCallback) releaseCallback();
        co_return;
    }
    co_await engine::nextFrame();
    // A failed attempt still holds its reference of the key; a new attempt gives it back first.
    if (loadHandle.valid()) loadHandle.release();
    try {
        loadHandle = AddressableAsset<T>::Load(key);
    } catch (const std::exception& e) {
        LsDebug::LogError(std::string("Addressables: load of ") + key + " failed to start: " + e.what());
    }
    co_await loadHandle;
    Asset result = loadHandle.succeeded() ? loadHandle.result() : Asset{};
    InvokeLoadCallbacks(result, releaseCallback);
    loadCoroutine.reset();
}

template <class T>
void AddressableObjectLoader<T>::InvokeLoadCallbacks(const Asset& loadObject,
                                                    const std::function<void()>& releaseCallback) {
    // The length is read again at every step: a callback may add another.
    for (std::size_t i = 0; i < loadCallbacks.size(); ++i) {
        LoadCallback callback = loadCallbacks[i];
        if (callback) {
            callback(loadObject);
            continue;
        }
        // A caller without a callback gives its reference up at once.
        if (refNum-- == 1) {
            if (loadHandle.valid()) loadHandle.release();
            if (releaseCallback) releaseCallback();
        }
    }
    loadCallbacks.clear();
}

template <class T>
bool AddressableObjectLoader<T>::ReleaseObject() {
    --refNum;
    if (refNum > 0) return false;
    SceneObjectApi::LsStopCoroutine(Host(), loadCoroutine);
    if (refNum < 0) {
        refNum = 0;
        LsDebug::LogErrorFormat("Addressables", "Object ref num < 0! GUID: {0}", key);
    }
    if (loadHandle.valid()) loadHandle.release();
    // Dropped uncalled: their callers let go before the asset came.
    loadCallbacks.clear();
    return true;
}

// ---- the loaders of one kind ----

template <class T>
void AddressableObjectLoadManager<T>::LoadObject(const std::string& key, typename Loader::LoadCallback callback) {
    std::shared_ptr<Loader>& slot = objectLoaderDict[key];
    if (!slot) slot = std::make_shared<Loader>(key);
    std::shared_ptr<Loader> loader = slot;
    std::weak_ptr<Loader> weak = loader;
    loader->LoadObject(std::move(callback), [this, key, weak] {
        auto it = objectLoaderDict.find(key);
        if (it != objectLoaderDict.end() && it->second == weak.lock()) objectLoaderDict.erase(it);
    });
}

template <class T>
void AddressableObjectLoadManager<T>::Release(const std::string& key) {
    auto it = objectLoaderDict.find(key);
    if (it == objectLoaderDict.end()) return;
    std::shared_ptr<Loader> loader = it->second;
    if (loader->ReleaseObject()) objectLoaderDict.erase(key);
}

template <class T>
const typename AddressableObjectLoadManager<T>::Loader* AddressableObjectLoadManager<T>::Find(const std::string& key) const {
    auto it = objectLoaderDict.find(key);
    return it == objectLoaderDict.end() ? nullptr : it->second.get();
}

template class AddressableObjectLoader<engine::SceneObject>;
template class AddressableObjectLoader<engine::Sprite>;
template class AddressableObjectLoader<engine::DataAsset>;
template class AddressableObjectLoader<engine::TextAsset>;
template class AddressableObjectLoadManager<engine::SceneObject>;
template class AddressableObjectLoadManager<engine::Sprite>;
template class AddressableObjectLoadManager<engine::DataAsset>;
template class AddressableObjectLoadManager<engine::TextAsset>;

// ---- the manager ----

void AddressableLoadManager::Initialize() {
    sceneObjectLoadManager = std::make_unique<AddressableObjectLoadManager<SceneObject>>();
    spriteLoadManager = std::make_unique<AddressableObjectLoadManager<Sprite>>();
    dataAssetLoadManager = std::make_unique<AddressableObjectLoadManager<DataAsset>>();
    textAssetLoadManager = std::make_unique<AddressableObjectLoadManager<TextAsset>>();
}

void AddressableLoadManager::LoadDataAsset(const std::string& key,
                                           std::function<void(std::shared_ptr<const DataAsset>)> callback) {
    Load(*dataAssetLoadManager, key, std::move(callback));
}
void AddressableLoadManager::LoadTextAsset(const std::string& key,
                                           std::function<void(std::shared_ptr<const TextAsset>)> callback) {
    Load(*textAssetLoadManager, key, std::move(callback));
}
void AddressableLoadManager::LoadSceneObject(const std::string& key, std::function<void(SceneObjectHandle)> callback) {
    Load(*sceneObjectLoadManager, key, std::move(callback));
}
void AddressableLoadManager::ReleaseSceneObject(const std::string& key) { sceneObjectLoadManager->Release(key); }
void AddressableLoadManager::LoadSprite(const std::string& key,
                                        std::function<void(std::shared_ptr<const Sprite>)> callback) {
    Load(*spriteLoadManager, key, std::move(callback));
}
void AddressableLoadManager::ReleaseSprite(const std::string& key) { spriteLoadManager->Release(key); }
void AddressableLoadManager::ReleaseDataAsset(const std::string& key) { dataAssetLoadManager->Release(key); }
void AddressableLoadManager::ReleaseTextAsset(const std::string& key) { textAssetLoadManager->Release(key); }

template <class T>
void AddressableLoadManager::Load(AddressableObjectLoadManager<T>& manager, const std::string& key,
                                  std::function<void(typename AddressableAsset<T>::Result)> callback) {
    SceneObjectApi::LsStartCoroutine(Host(), RemoteCheck<T>(counters, &manager, key, std::move(callback)), true);
}

template <class T>
engine::Routine AddressableLoadManager::RemoteCheck(std::shared_ptr<AddressableCounters> counters,
                                                    AddressableObjectLoadManager<T>* manager, std::string key,
                                                    std::function<void(typename AddressableAsset<T>::Result)> callback) {
    engine::AssetHandle<int64_t> size = engine::Assets::getDownloadSize(key);
    co_await size;
    // A key whose size cannot be told is taken as local: its load reports what is wrong.
    bool remote = size.succeeded() && size.result() > 0;
    if (remote) {
        // The routine's own copy keeps the counters alive; the wait reads them through it.
        AddressableCounters* c = counters.get();
        co_await engine::waitWhile([c] { return c->downloadDependenciesCount > 0 || c->sceneLoadCount > 0; });
    }
    if (remote && !engine::Internet::isReachable()) {
        if (callback) callback({});
    } else {
        std::shared_ptr<RemoteLoadTicket> ticket = remote ? std::make_shared<RemoteLoadTicket>(counters) : nullptr;
        manager->LoadObject(key, [callback = std::move(callback), ticket](typename AddressableAsset<T>::Result asset) {
            if (callback) callback(std::move(asset));
            if (ticket) ticket->Done();
        });
    }
    if (size.valid()) size.release();
}

void AddressableLoadManager::DownloadAllDependencies(const std::string& key, std::function<void(bool)> callback) {
    if (!engine::Internet::isReachable()) {
        if (callback) callback(false);
        return;
    }
    SceneObjectApi::LsStartCoroutine(Host(), DownloadRoutine(counters, key, std::move(callback)), true);
}

engine::Routine AddressableLoadManager::DownloadRoutine(std::shared_ptr<AddressableCounters> counters, std::string key,
                                                        std::function<void(bool)> callback) {
    // Held for the life of the routine: a routine stopped half-way gives its counts back too.
    CountHold pending(counters, &AddressableCounters::pendingDownloadCount);
    AddressableCounters* c = counters.get();
    co_await engine::waitWhile(
        [c] { return c->loadAssetCount > 0 || c->downloadDependenciesCount > 0 || c->sceneLoadCount > 0; });
    CountHold downloading(counters, &AddressableCounters::downloadDependenciesCount);
    engine::AssetHandle<int64_t> size = engine::Assets::getDownloadSize(key);
    co_await size;
    if (size.succeeded() && size.result() > 0) {
        engine::AssetHandle<bool> download = engine::Assets::downloadDependencies(key);
        co_await download;
        bool ok = download.succeeded();
        if (download.valid()) download.release();
        if (callback) callback(ok);
    } else {
        if (callback) callback(size.succeeded());
    }
    if (size.valid()) size.release();
}
