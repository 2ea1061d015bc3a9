#include "engine/scene/Scene.h"

#include <map>

#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

namespace detail {
void resetSceneState();
}

namespace {

struct Registered {
    std::string name;
    SceneRegistry::Builder builder;
};

// Builders are code, not state: a test reset keeps them.
std::vector<Registered>& registry() {
    static std::vector<Registered> r;
    return r;
}

struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
    std::function<void()> onLoaded;
};

struct SceneState {
    std::map<int, SceneManager::SceneChanged> changed;
    std::map<int, SceneManager::SceneCallback> loaded;
    std::map<int, SceneManager::SceneCallback> unloaded;
    std::vector<PendingLoad> pending;
    int nextId = 1;
};

SceneState& state() {
    static SceneState s;
    static ResetOnTestReset reset{"SceneManager", [] { detail::resetSceneState(); }};
    return s;
}

template <class Map, class... Args>
void fire(const Map& listeners, Args... args) {
    auto copy = listeners;
    for (auto& [id, fn] : copy)
        if (fn) fn(args...);
}

bool loadNow(std::string_view name, bool adoptInitial) {
    int index = SceneRegistry::indexOf(name);
    if (index < 0) {
        Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
        return false;
    }
    World& w = World::get();
    int previous = w.activeScene();
    bool adopt = adoptInitial && previous == w.initialScene();
    Scene previousScene{adopt ? 0 : previous};
    if (!adopt && previous) {
        w.destroyScene(previous);
        if (auto* r = w.sceneRecord(previous)) r->loaded = false;
        fire(state().unloaded, Scene{previous});
    }
    int next = w.createScene(std::string(name), index);
    if (adopt) {
        // Objects made before the first scene (start-up hooks) belong to it, as if placed there.
        for (SceneObject* o : w.rootObjects(previous)) w.setScene(*o, next);
        if (auto* r = w.sceneRecord(previous)) r->loaded = false;
    }
    w.setActiveSceneHandle(next);
    w.setBuildingScene(next);
    auto builder = registry()[static_cast<size_t>(index)].builder;
    if (builder) {
        try {
            builder();
        } catch (const std::exception& e) {
            Log::exception("Scene '" + std::string(name) + "' builder failed: " + e.what());
        }
    }
    w.setBuildingScene(0);
    fire(state().changed, previousScene, Scene{next});
    fire(state().loaded, Scene{next});
    return true;
}

}  // namespace

namespace detail {

void runPendingSceneLoads() {
    auto& s = state();
    if (s.pending.empty()) return;
    std::vector<PendingLoad> batch;
    batch.swap(s.pending);
    for (auto& load : batch) {
        bool ok = loadNow(load.name, false);
        load.op->complete(!ok);
        if (ok && load.onLoaded) {
            auto callback = std::move(load.onLoaded);
            load.onLoaded = nullptr;
            callback();
        }
    }
}

void resetSceneState() {
    auto& s = state();
    s.changed.clear();
    s.loaded.clear();
    s.unloaded.clear();
    s.pending.clear();
}

}  // namespace detail

std::string Scene::name() const {
    auto* r = World::get().sceneRecord(handle);
    return r ? r->name : "";
}

int Scene::index() const {
    auto* r = World::get().sceneRecord(handle);
    return r ? r->index : -1;
}

bool Scene::isLoaded() const {
    auto* r = World::get().sceneRecord(handle);
    return r && r->loaded;
}

std::vector<SceneObject*> Scene::rootObjects() const { return World::get().rootObjects(handle); }

void SceneRegistry::add(std::string name, Builder builder) {
    auto& r = registry();
    for (auto& entry : r)
        if (entry.name == name) {
            entry.builder = std::move(builder);
            return;
        }
    r.push_back({std::move(name), std::move(builder)});
}

bool SceneRegistry::has(std::string_view name) { return indexOf(name) >= 0; }

int SceneRegistry::indexOf(std::string_view name) {
    auto& r = registry();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string SceneRegistry::nameAt(int index) {
    auto& r = registry();
    return index >= 0 && static_cast<size_t>(index) < r.size() ? r[static_cast<size_t>(index)].name : "";
}

int SceneRegistry::count() { return static_cast<int>(registry().size()); }

Scene SceneManager::activeScene() { return Scene{World::get().activeScene()}; }

Scene SceneManager::persistentScene() { return Scene{World::kPersistentScene}; }

Scene SceneManager::sceneByName(std::string_view name) { return Scene{World::get().sceneByName(name)}; }

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name, std::function<void()> onLoaded) {
    auto op = AsyncOperation::make();
    if (!SceneRegistry::has(name)) {
        Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
        op->complete(true);
        return op;
    }
    state().pending.push_back({std::string(name), op, std::move(onLoaded)});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::reloadActiveScene(std::function<void()> onLoaded) {
    return loadSceneAsync(activeScene().name(), std::move(onLoaded));
}

bool SceneManager::loadSceneNow(std::string_view name) { return loadNow(name, true); }

void SceneManager::moveObjectToScene(SceneObject* object, Scene scene) {
    if (!object || !object->alive()) return;
    if (object->parent()) {
        Log::warning("moveObjectToScene only moves root objects", object->name());
        return;
    }
    if (!scene.isLoaded()) {
        Log::error("moveObjectToScene: the scene is not loaded", object->name());
        return;
    }
    World::get().setScene(*object, scene.handle);
}

int SceneManager::addActiveSceneChanged(SceneChanged listener) {
    int id = state().nextId++;
    state().changed[id] = std::move(listener);
    return id;
}

int SceneManager::addSceneLoaded(SceneCallback listener) {
    int id = state().nextId++;
    state().loaded[id] = std::move(listener);
    return id;
}

int SceneManager::addSceneUnloaded(SceneCallback listener) {
    int id = state().nextId++;
    state().unloaded[id] = std::move(listener);
    return id;
}

void SceneManager::removeListener(int id) {
    auto& s = state();
    s.changed.erase(id);
    s.loaded.erase(id);
    s.unloaded.erase(id);
}

}  // namespace engine
