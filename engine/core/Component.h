#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class ObjectRemap;

// Base of every scripted component. The world calls the virtual callbacks; a component never
// calls them itself. Order for one component: onCreate (when added to an active object, inside
// addComponent; otherwise when the object first becomes active), onEnable, onStart (before its
// first fixed step or frame update), then per frame onFixedUpdate / onUpdate / onLateUpdate while
// it is enabled on an active object, onDisable when it stops being so, onDestroy last.
class Component : public Object {
public:
    Component() = default;
    // Copies carry the fields of the derived class; engine state (owner, routines, lifecycle)
    // starts fresh. Inside a template copy, handles into the template point at the copy and
    // routine handles copy as none.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    SceneObject& sceneObject() const { return *m_Owner; }
    Transform& transform() const;
    const std::string& name() const override;

    bool enabled() const { return m_Enabled; }
    void setEnabled(bool enabled);
    // Enabled, created, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Whether the type can be copied with the template copies it sits on; see CopyableComponent.
    static constexpr bool kCopyable = true;

    // Lower runs earlier in every phase; the same order for all components of one type.
    // Read once, when the component is added.
    virtual int executionOrder() const { return 0; }

    // Lookups, forwarded to the object (defined in SceneObject.h).
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInParent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;

    // Routines hosted here stop for good when this component is disabled, its object is
    // deactivated, or either is destroyed.
    RoutineHandle startRoutine(Routine routine, RoutineOptions options = {});
    void stopRoutine(RoutineHandle& handle);
    // Stops every routine of that kind ("Game::Ball::fall", or just "fall") hosted here.
    void stopRoutine(std::string_view kindName);
    void stopAllRoutines();
    int runningRoutineCount() const;

protected:
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFixedUpdate() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onPause(bool paused) { (void)paused; }
    virtual void onFocus(bool focused) { (void)focused; }
    virtual void onLowMemory() {}
    virtual void onQuit() {}

    // After a copy of a whole object tree, for raw pointers into the template's tree (handles
    // into it already point at the copy): point them at the matching objects of the copy.
    virtual void remapReferences(const ObjectRemap& remap) { (void)remap; }

private:
    friend class World;
    friend class SceneObject;
    friend struct detail::RoutineAccess;

    using CloneFn = std::unique_ptr<Component> (*)(const Component&);

    SceneObject* m_Owner = nullptr;
    CloneFn m_Clone = nullptr;
    int m_Order = 0;
    uint32_t m_ListStamp = 0;
    bool m_Enabled = true;
    bool m_Created = false;
    bool m_Started = false;
    bool m_Listed = false;  // in the world's update list
    bool m_StartQueued = false;
    bool m_EnabledCalled = false;  // onEnable ran without a matching onDisable
    std::vector<detail::RoutineState*> m_Routines;
};

// The C++ type name of a component ("Game::Ball"), for the log.
std::string componentTypeName(const Component& component);

}  // namespace engine

#include "engine/core/SceneObject.h"
