#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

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

    // Objects
    SceneObject* createObject(std::string name, SceneObject* parent);
    SceneObject* instantiate(const SceneObject& original, SceneObject* parent);
    SceneObject* find(std::string_view nameOrPath);
    void forEachObject(const std::function<void(SceneObject&)>& visit);
    void setParent(SceneObject& object, SceneObject* parent, bool worldPositionStays);
    void setActive(SceneObject& object, bool active);
    void setEnabled(Component& component, bool enabled);
    Component* attach(SceneObject& object, std::unique_ptr<Component> component, Component::CloneFn clone);
    void makePersistent(SceneObject& object);
    void setScene(SceneObject& object, int sceneHandle);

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
    void broadcast(const char* name, const std::function<void(Component&)>& call);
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

    // Everything, without callbacks (test reset and process end).
    void clear();
    int objectCount() const;
    int updateListSize() const { return static_cast<int>(m_Update.size() + m_PendingUpdate.size()); }

private:
    World();
    struct Entry {
        Component* component;
        uint32_t stamp;
        int order;
    };
    void refreshActive(SceneObject& object, bool parentActive);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void listComponent(Component& c);
    void compactUpdateList();
    template <class F>
    void dispatch(const char* name, F call);
    template <class F>
    static void guarded(Component& c, const char* callback, F&& call);
    void destroyObject(SceneObject& object);
    void destroyComponent(Component& c);
    void leaveHierarchy(SceneObject& object);
    void collectTree(SceneObject& object, std::vector<SceneObject*>& out);
    void freeGraveyard();
    SceneObject* adopt(std::unique_ptr<SceneObject> object, SceneObject* parent);

    std::vector<std::unique_ptr<SceneObject>> m_Objects;  // creation order; null slots compacted later
    bool m_ObjectsHoles = false;
    uint64_t m_NextSequence = 1;
    std::vector<Entry> m_Update;
    std::vector<Entry> m_PendingUpdate;
    bool m_UpdateDirty = false;
    std::vector<Component*> m_StartQueue;
    std::vector<Handle<Object>> m_DestroyQueue;
    std::vector<std::unique_ptr<Object>> m_Graveyard;
    std::map<int, SceneRecord> m_Scenes;
    int m_NextScene = 2;
    int m_ActiveScene = 0;
    int m_BuildingScene = 0;
    int m_InitialScene = 0;
};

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
