/*
 * Loads, unloads and switches scenes on top of World, which holds the scene records. Asynchronous
 * requests are checked, queued in the shared SceneState and carried out in order by
 * runPendingSceneLoads, while loadSceneNow skips the queue. Both routes end in loadNow, which
 * creates the scene, runs its registered builder and then emits the signals. An unloaded scene is
 * first retired and its record erased only later, so listeners and callbacks can still ask for its
 * name.
 */
#include "engine/scene/Scene.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneTemplate.h"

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
    // Built on first use, so a scene may be registered during static initialization of another
    // source file, whatever the order.
    static std::vector<Registered> r;
    return r;
}

struct PendingLoad {
    enum class Kind { Load, Unload };
    Kind kind = Kind::Load;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    Scene target;  // the scene to unload
    // Completed before the matching callback runs; passing true to complete() reports failure.
    std::shared_ptr<AsyncOperation> op;
    std::function<void(Scene)> onLoaded;
    std::function<void()> onUnloaded;
};

struct SceneState {
    Signal<Scene, Scene> changed;
    Signal<Scene> loaded;
    Signal<Scene> unloaded;
    std::vector<PendingLoad> pending;
    // Handles of the scenes made by loads, in load order; the world's first scene goes before.
    std::vector<int> made;
    struct OwnedTemplate {
        int scene;
        Handle<SceneObject> root;
    };
    // Templates that go with their scene. The handle lets an entry whose template is already gone
    // be recognized and dropped.
    std::vector<OwnedTemplate> templates;
};

SceneState& state() {
    static SceneState s;
    static ResetOnTestReset reset{"SceneManager", [] { detail::resetSceneState(); }};
    return s;
}

// Returns a fresh list, which callers rely on: unloadNow erases from `made` while loadNow walks
// the result. The initial scene comes first and is skipped in the loop so that it can't appear
// twice.
std::vector<int> loadedHandles() {
    World& w = World::get();
    std::vector<int> out;
    auto take = [&](int handle) {
        if (auto* r = w.sceneRecord(handle); r && r->loaded) out.push_back(handle);
    };
    take(w.initialScene());
    for (int h : state().made)
        if (h != w.initialScene()) take(h);
    return out;
}

// Last of a scene's unload: never active, they have no callback to run, and nothing of the
// scene is left to copy them.
void destroySceneTemplates(int handle) {
    // Destruction waits until erase_if has finished, so the list is never changed by it halfway
    // through a pass. Entries with a dead handle are dropped whichever scene they belonged to.
    std::vector<SceneObject*> gone;
    std::erase_if(state().templates, [&](const SceneState::OwnedTemplate& t) {
        SceneObject* o = t.root.get();
        if (o && t.scene == handle) gone.push_back(o);
        return !o || t.scene == handle;
    });
    for (SceneObject* o : gone) Object::destroyImmediate(o);
}

// The order matters: objects go first, while their destroy callbacks can still copy the scene's
// templates, then the templates, then the handle in `made`. Listeners are told last and so find
// the scene gone from the loaded list.
void unloadNow(int handle) {
    World& w = World::get();
    w.destroyScene(handle);
    destroySceneTemplates(handle);
    w.retireScene(handle);
    std::erase(state().made, handle);
    state().unloaded.emit(Scene{handle});
}

// The builder runs with the new scene as the creation scene; a load from inside a builder puts
// the outer builder's later objects back where they belong.
void build(World& w, int sceneHandle, int index, std::string_view name) {
    // Remembers where objects were going before this build. If scene 3 is active and the builder
    // of additive scene 5 loads another, `outer` is 5 and is restored afterwards; had the creation
    // scene been 3 itself, 0 is passed back instead.
    const int outer = w.creationScene() == w.activeScene() ? 0 : w.creationScene();
    w.setBuildingScene(sceneHandle);
    // A copy, because the builder may itself register scenes, which can reallocate the registry or
    // replace this very entry while it runs.
    auto builder = registry()[static_cast<size_t>(index)].builder;
    if (builder) {
        try {
            builder();
        } catch (const std::exception& e) {
            // The scene stays loaded with whatever was built up to the exception, and the load
            // still counts as a success.
            Log::exception("Scene '" + std::string(name) + "' builder failed: " + e.what());
        }
    }
    w.setBuildingScene(outer);
}

// Returns the new scene's handle, or 0 when the name is not registered; in that case nothing has
// been unloaded yet. The index stays valid throughout, since registry entries are replaced or
// appended but never removed.
int loadNow(std::string_view name, bool adoptInitial, LoadSceneMode mode) {
    int index = SceneRegistry::indexOf(name);
    if (index < 0) {
        Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
        return 0;
    }
    World& w = World::get();
    // An additive load leaves the active scene as it is, so only the loaded signal fires.
    if (mode == LoadSceneMode::Additive) {
        int next = w.createScene(std::string(name), index);
        state().made.push_back(next);
        build(w, next, index, name);
        state().loaded.emit(Scene{next});
        return next;
    }
    int previous = w.activeScene();
    bool adopt = adoptInitial && previous == w.initialScene();
    // On adoption the initial scene is folded into the new one instead of being unloaded, so
    // listeners receive handle 0 as the previous scene.
    Scene previousScene{adopt ? 0 : previous};
    if (!adopt) {
        // Every loaded scene goes, in load order; with one loaded it is the active one.
        for (int handle : loadedHandles()) unloadNow(handle);
    }
    int next = w.createScene(std::string(name), index);
    state().made.push_back(next);
    if (adopt) {
        // Objects made before the first scene (start-up hooks) belong to it, as if placed there.
        for (SceneObject* o : w.rootObjects(previous)) w.setScene(*o, next);
        // Templates are tracked by scene handle apart from the root objects. Without the new
        // handle they would be missed when the new scene unloads.
        for (auto& t : state().templates)
            if (t.scene == previous) t.scene = next;
        w.retireScene(previous);
    }
    // Set before the build, so builder code that asks for the active scene already gets the new
    // one.
    w.setActiveSceneHandle(next);
    build(w, next, index, name);
    state().changed.emit(previousScene, Scene{next});
    state().loaded.emit(Scene{next});
    return next;
}

bool refuseUnload(Scene scene, std::string_view why) {
    Log::error("Scene '" + scene.name() + "' couldn't be unloaded: " + std::string(why));
    return false;
}

// The last-scene test waits for the frame the unload runs on: a load queued before it may
// have added a scene by then.
bool canUnload(Scene scene, bool whenRunning) {
    if (scene == SceneManager::persistentScene()) return refuseUnload(scene, "it is the persistent scene");
    if (!scene.isLoaded()) return refuseUnload(scene, "it is not loaded");
    // Example: with two scenes loaded, unloads of both pass at the request. The first runs with a
    // count of 2; the second then finds 1 and is refused.
    if (whenRunning && loadedHandles().size() < 2) return refuseUnload(scene, "it is the last loaded scene");
    return true;
}

bool runUnload(Scene scene) {
    if (!canUnload(scene, true)) return false;
    World& w = World::get();
    const bool wasActive = w.activeScene() == scene.handle;
    int next = 0;
    // Picks the earliest loaded scene that stays: with 1, 4 and 7 loaded, unloading 1 gives 4. The
    // check above guarantees that there is one.
    for (int h : loadedHandles())
        if (h != scene.handle && !next) next = h;
    // The successor is active before the scene goes, so objects made by destroy or unload
    // callbacks land in a scene that stays; the change is announced after the unload.
    if (wasActive) w.setActiveSceneHandle(next);
    unloadNow(scene.handle);
    if (wasActive) state().changed.emit(scene, Scene{next});
    return true;
}

}  // namespace

namespace detail {

void runPendingSceneLoads() {
    auto& s = state();
    if (s.pending.empty()) return;
    std::vector<PendingLoad> batch;
    // Requests made by builders, listeners or callbacks during this pass land in the emptied queue
    // and wait for the next call, so the batch being walked never grows.
    batch.swap(s.pending);
    for (auto& load : batch) {
        if (load.kind == PendingLoad::Kind::Unload) {
            bool ok = runUnload(load.target);
            load.op->complete(!ok);
            if (ok && load.onUnloaded) {
                // Moved into a local so that whatever the callback captured is released right
                // after it ran, not at the end of the batch.
                auto callback = std::move(load.onUnloaded);
                callback();
            }
            continue;
        }
        int next = loadNow(load.name, false, load.mode);
        load.op->complete(next == 0);
        if (next && load.onLoaded) {
            auto callback = std::move(load.onLoaded);
            load.onLoaded = nullptr;
            callback(Scene{next});
        }
    }
    // Unloaded scenes were named in the notices above; their records go now.
    World::get().eraseRetiredScenes();
}

// Empties the lists in place; the SceneState object lives on, so references obtained from state()
// stay valid.
void resetSceneState() {
    auto& s = state();
    s.changed.disconnectAll();
    s.loaded.disconnectAll();
    s.unloaded.disconnectAll();
    s.pending.clear();
    s.made.clear();
    s.templates.clear();
}

}  // namespace detail

SceneObject* createSceneTemplate(std::string name) {
    World& w = World::get();
    SceneObject* root = w.createTemplate(std::move(name));
    const int scene = w.creationScene();
    // Templates made for the persistent scene are not recorded, so no scene unload destroys them.
    if (scene != World::kPersistentScene) state().templates.push_back({scene, Handle<SceneObject>(root)});
    return root;
}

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
            // Registering a name again swaps the builder but keeps the index, so indices stored in
            // scene records still match.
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
    // The sign is tested before the cast, which would turn -1 into a huge value.
    return index >= 0 && static_cast<size_t>(index) < r.size() ? r[static_cast<size_t>(index)].name : "";
}

int SceneRegistry::count() { return static_cast<int>(registry().size()); }

Scene SceneManager::activeScene() { return Scene{World::get().activeScene()}; }

Scene SceneManager::persistentScene() { return Scene{World::kPersistentScene}; }

Scene SceneManager::sceneByName(std::string_view name) { return Scene{World::get().sceneByName(name)}; }

std::vector<Scene> SceneManager::loadedScenes() {
    std::vector<Scene> out;
    for (int h : loadedHandles()) out.push_back(Scene{h});
    return out;
}

int SceneManager::sceneCount() { return static_cast<int>(loadedHandles().size()); }

bool SceneManager::setActiveScene(Scene scene) {
    if (scene == persistentScene() || !scene.isLoaded()) {
        Log::error("Scene '" + scene.name() + "' can't be made active: it is not a loaded scene");
        return false;
    }
    World& w = World::get();
    Scene previous{w.activeScene()};
    // Activating the scene that is already active succeeds without a signal.
    if (previous == scene) return true;
    w.setActiveSceneHandle(scene.handle);
    state().changed.emit(previous, scene);
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name, std::function<void()> onLoaded) {
    std::function<void(Scene)> callback;
    // An empty callback must stay empty: wrapped in the lambda it would look set, and calling it
    // would throw std::bad_function_call.
    if (onLoaded) callback = [f = std::move(onLoaded)](Scene) { f(); };
    return loadSceneAsync(name, LoadSceneMode::Single, std::move(callback));
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name, LoadSceneMode mode,
                                                             std::function<void(Scene)> onLoaded) {
    auto op = AsyncOperation::make();
    // An unknown name fails at the request: the operation comes back already completed and the
    // callback is dropped.
    if (!SceneRegistry::has(name)) {
        Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not registered");
        op->complete(true);
        return op;
    }
    PendingLoad load;
    load.name = std::string(name);
    load.mode = mode;
    load.op = op;
    load.onLoaded = std::move(onLoaded);
    state().pending.push_back(std::move(load));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::unloadSceneAsync(Scene scene, std::function<void()> onUnloaded) {
    auto op = AsyncOperation::make();
    // The last-scene rule is left out here, so an accepted request can still fail when it runs;
    // its callback is then skipped.
    if (!canUnload(scene, false)) {
        op->complete(true);
        return op;
    }
    PendingLoad unload;
    unload.kind = PendingLoad::Kind::Unload;
    unload.target = scene;
    unload.op = op;
    unload.onUnloaded = std::move(onUnloaded);
    state().pending.push_back(std::move(unload));
    return op;
}

// The name is read now, so a load queued earlier doesn't change which scene gets reloaded.
std::shared_ptr<AsyncOperation> SceneManager::reloadActiveScene(std::function<void()> onLoaded) {
    return loadSceneAsync(activeScene().name(), std::move(onLoaded));
}

// The one route that adopts the initial scene's objects; queued loads unload that scene like any
// other.
bool SceneManager::loadSceneNow(std::string_view name) {
    bool loaded = loadNow(name, true, LoadSceneMode::Single) != 0;
    // Needed here because runPendingSceneLoads returns before its own cleanup when nothing is
    // queued.
    World::get().eraseRetiredScenes();
    return loaded;
}

void SceneManager::moveObjectToScene(SceneObject* object, Scene scene) {
    if (!object || !object->alive()) return;
    if (object->parent()) {
        Log::warning("moveObjectToScene only moves root objects", object->name());
        return;
    }
    // A template's scene is also kept in the template list, which setScene does not update.
    if (object->isTemplate()) {
        Log::warning("moveObjectToScene does not move templates; instantiate one instead", object->name());
        return;
    }
    if (!scene.isLoaded()) {
        Log::error("moveObjectToScene: the scene is not loaded", object->name());
        return;
    }
    World::get().setScene(*object, scene.handle);
}

Connection SceneManager::addActiveSceneChanged(SceneChanged listener) {
    return state().changed.connect(std::move(listener));
}

// Fires once the builder has run, for single and additive loads alike; a single load announces the
// active-scene change first.
Connection SceneManager::addSceneLoaded(SceneCallback listener) {
    return state().loaded.connect(std::move(listener));
}

Connection SceneManager::addSceneUnloaded(SceneCallback listener) {
    return state().unloaded.connect(std::move(listener));
}

}  // namespace engine
