#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/event/Signal.h"

namespace engine {

// The engine's object store and lifecycle driver: owns every scene object, keeps the per-phase
// update list in execution order, runs first-frame callbacks and carries out destroys. Used by
// the frame loop and the scene manager; game code goes through SceneObject and Component.
class World {
public:
    static World& get();

    struct SceneRecord {
        std::string name;
        int index = -1;
        bool loaded = false;
    };

    static constexpr int kPersistentScene = 1;
    // Where templates live: outside every scene, never active, not found by name or type.
    static constexpr int kTemplateScene = -1;

    // Objects
    SceneObject* createObject(std::string name, SceneObject* parent);
    SceneObject* createTemplate(std::string name);
    SceneObject* instantiate(const SceneObject& original, SceneObject* parent);
    SceneObject* find(std::string_view nameOrPath);
    void forEachObject(const std::function<void(SceneObject&)>& visit);
    void setParent(SceneObject& object, SceneObject* parent, bool worldPositionStays);
    // After an object moved to another parent: the object and its former parent (null for a
    // root). For systems that keep state per parent (UI layout); connections last until dropped.
    Sink<SceneObject&, SceneObject*> parentChanged() { return m_ParentChanged; }
    void setActive(SceneObject& object, bool active);
    void setEnabled(Component& component, bool enabled);
    Component* attach(SceneObject& object, std::unique_ptr<Component> component, const ComponentType& type);
    void makePersistent(SceneObject& object);
    int sendMessage(SceneObject& object, std::string_view method, std::string_view argument);
    void setScene(SceneObject& object, int sceneHandle);

    // Assets (kept until released)
    void adoptAsset(std::unique_ptr<Asset> asset);
    int assetCount() const { return static_cast<int>(m_Assets.size()); }

    // Destruction
    void destroyLater(Object* object);
    void destroyNow(Object* object);
    // Carries out the deferred destroys of this frame and frees what died.
    void flushDestroys();

    // Phases
    void runStarts();
    void runFixedUpdate();
    void runUpdate();
    void runLateUpdate();
    // Calls every enabled component of an active object; `name` names the callback in the log.
    void broadcast(const char* name, uint16_t callback, const std::function<void(Component&)>& call);
    void broadcastPause(bool paused);
    void broadcastFocus(bool focused);
    void broadcastLowMemory();
    void broadcastQuit();

    // Scenes
    int createScene(std::string name, int index);
    SceneRecord* sceneRecord(int handle);
    int activeScene() const { return m_ActiveScene; }
    void setActiveSceneHandle(int handle) { m_ActiveScene = handle; }
    // The scene new root objects go to: the one being built, else the active one.
    int creationScene() const { return m_BuildingScene ? m_BuildingScene : m_ActiveScene; }
    void setBuildingScene(int handle) { m_BuildingScene = handle; }
    int initialScene() const { return m_InitialScene; }
    // The newest loaded scene of that name, 0 when none.
    int sceneByName(std::string_view name) const;
    std::vector<SceneObject*> rootObjects(int sceneHandle);
    // Destroys at once every root object of the scene with its tree.
    void destroyScene(int sceneHandle);
    // Marks an unloaded scene; its record stays for the notices of the load under way, and
    // eraseRetiredScenes removes it, so records do not pile up over many loads.
    void retireScene(int sceneHandle);
    void eraseRetiredScenes();
    size_t sceneRecordCount() const { return m_Scenes.size(); }

    // Components by type, from lists kept per exact type, so no lookup walks the scene.
    // Live components of `type` and types derived from it, in creation order; on active objects
    // only unless asked.
    std::vector<Component*> componentsOfType(const ComponentType& type, bool includeInactive);
    // Visits the enabled components of T (and types derived from it) on active objects, in no set
    // order: what systems walking their colliders, renderers, cameras or canvases each frame use.
    // Components join when enabled and leave when disabled. The visit must not enable or disable
    // components of T (collect them with enabledOfType first when it does).
    template <class T, class F>
    void forEachEnabled(F&& visit);
    // The same into a caller's buffer (cleared first), which keeps its room between frames.
    template <class T>
    void enabledOfType(std::vector<T*>& out) {
        out.clear();
        forEachEnabled<T>([&](T& c) { out.push_back(&c); });
    }

    // Everything, without callbacks (test reset and process end).
    void clear();
    int objectCount() const;
    // Entries in the per-frame callback lists (fixed, update, late together).
    int updateListSize() const;

private:
    World();
    struct Entry {
        Component* component;
        uint32_t stamp;
        int order;
    };
    // The components one per-frame callback goes to, in execution order. Components listed while
    // it is walked wait in `pending` until the next walk.
    struct PhaseList {
        std::vector<Entry> live;
        std::vector<Entry> pending;
        bool dirty = false;
    };
    struct TypeLists {
        std::vector<Component*> live;
        std::vector<Component*> enabled;
        bool met = false;  // has had a component in this world
    };
    // For one asked-for type: the exact types met so far that count as it, by id. Types met since
    // the last look are folded in then; one whose components are all gone by that time cannot be
    // tested yet (the test needs an instance) and waits, having none to visit meanwhile.
    struct TypeQuery {
        std::vector<uint32_t> matching;
        std::vector<uint32_t> untested;
        size_t folded = 0;
        uint64_t revivals = 0;  // m_Revivals when the untested were last tried
    };
    const std::vector<uint32_t>& typesMatching(const ComponentType& want);
    void refreshActive(SceneObject& object, bool parentActive);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void listComponent(Component& c);
    void compact(PhaseList& list);
    void compactAll();
    template <class F>
    void dispatch(PhaseList& list, const char* name, F call);
    // A component joins its type's lists when attached (or copied) and leaves them when it dies.
    void registerComponent(Component& c, SceneObject& owner, const ComponentType& type);
    void unregisterComponent(Component& c);
    static void addTo(std::vector<Component*>& list, Component& c, uint32_t Component::*slot);
    static void removeFrom(std::vector<Component*>& list, Component& c, uint32_t Component::*slot);
    template <class F>
    static void guarded(Object& o, const char* callback, F&& call);
    // Whether an object's parent (or, for a root, its place) lets it be active.
    static bool parentActive(const SceneObject& o);
    void releaseAsset(Asset& asset);
    void destroyObject(SceneObject& object);
    void destroyComponent(Component& c);
    void leaveHierarchy(SceneObject& object);
    void collectTree(SceneObject& object, std::vector<SceneObject*>& out);
    void freeGraveyard();
    // Keeps the dead unfreed while a walk over plain pointers runs (activation, destroy): their
    // callbacks may destroy what the walk has yet to visit, which it then tells by `alive()`.
    struct GraveyardHold {
        explicit GraveyardHold(World& w) : world(w) { ++world.m_GraveyardHolds; }
        ~GraveyardHold() { --world.m_GraveyardHolds; }
        GraveyardHold(const GraveyardHold&) = delete;
        GraveyardHold& operator=(const GraveyardHold&) = delete;
        World& world;
    };
    SceneObject* adopt(std::unique_ptr<SceneObject> object, SceneObject* parent);

    std::vector<std::unique_ptr<SceneObject>> m_Objects;  // creation order; null slots compacted later
    bool m_ObjectsHoles = false;
    uint64_t m_NextSequence = 1;
    uint64_t m_NextComponentSequence = 1;
    PhaseList m_Fixed;
    PhaseList m_Update;
    PhaseList m_Late;
    std::vector<TypeLists> m_Types;  // by ComponentType id
    std::vector<uint32_t> m_MetTypes;  // exact type ids in the order first met
    std::vector<TypeQuery> m_Queries;  // by the asked-for type's id
    // Counts types whose live list went from empty to not: only then can an untested type be tested.
    uint64_t m_Revivals = 0;
    std::vector<Component*> m_StartQueue;
    // The room of the last start batch, and whether a start pass is running (a start that runs
    // the starts again takes a buffer of its own).
    std::vector<Component*> m_StartSpare;
    bool m_StartingNow = false;
    std::vector<Handle<Object>> m_DestroyQueue;
    std::vector<std::unique_ptr<Object>> m_Graveyard;
    int m_GraveyardHolds = 0;
    std::vector<std::unique_ptr<Asset>> m_Assets;
    std::map<int, SceneRecord> m_Scenes;
    std::vector<int> m_Retired;
    int m_NextScene = 2;
    int m_ActiveScene = 0;
    int m_BuildingScene = 0;
    int m_InitialScene = 0;
    Signal<SceneObject&, SceneObject*> m_ParentChanged;
};

template <class T, class F>
void World::forEachEnabled(F&& visit) {
    const ComponentType& want = componentType<T>();
    // Exact types in id order, each one's enabled list in its own order. By index and looked up
    // again after each type: a visit that adds a component of a type not met before grows the
    // tables, and a type met under the walk is visited when its id comes later, as in a full scan.
    const std::vector<uint32_t>* ids = &typesMatching(want);
    for (size_t k = 0; k < ids->size();) {
        const uint32_t t = (*ids)[k];
        for (size_t i = 0; i < m_Types[t].enabled.size(); ++i) visit(static_cast<T&>(*m_Types[t].enabled[i]));
        ids = &typesMatching(want);
        k = static_cast<size_t>(std::upper_bound(ids->begin(), ids->end(), t) - ids->begin());
    }
}

namespace detail {
// Scene loads requested since the last frame, run at the start of the frame.
void runPendingSceneLoads();
void resetSceneState();
// Stops and frees every routine (test reset, after the objects are gone).
void resetRoutines();
// The frame loop's resume phases.
void runFixedStepRoutines();
void runFrameRoutines();
void runEndOfFrameRoutines();
// Stops every routine hosted by the component (disable, deactivate, destroy).
void stopHostedRoutines(Component& host);
}  // namespace detail

}  // namespace engine
