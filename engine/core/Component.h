#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentType.h"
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
// it is enabled on an active object, onDisable when it stops being so, onDestroy last. A type is
// called only for the per-frame and lifecycle-notice callbacks it overrides.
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
    // False for a component not added to an object (yet).
    bool hasSceneObject() const { return m_Owner != nullptr; }
    Transform& transform() const;
    const std::string& name() const override;

    bool enabled() const { return m_Enabled; }
    void setEnabled(bool enabled);
    // Enabled, created, and its object active in the hierarchy.
    inline bool isActiveAndEnabled() const;

    // Whether the type can be copied with the template copies it sits on; see CopyableComponent.
    static constexpr bool kCopyable = true;

    // Lower runs earlier in every phase; the same order for all components of one type.
    // Read once, when the component is added.
    virtual int executionOrder() const { return 0; }

    // Calls the method registered under `method` (ComponentTypes::method) on every component of
    // this component's object that has one, with the text argument; see SceneObject::sendMessage.
    int sendMessage(std::string_view method, std::string_view argument = {}) const;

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
    friend class ComponentType;
    friend class ComponentTypes;
    friend struct detail::RoutineAccess;
    friend struct detail::CallbackProbe;

    SceneObject* m_Owner = nullptr;
    const ComponentType* m_Type = nullptr;
    uint64_t m_Sequence = 0;  // attach order, for lookups that answer in creation order
    uint32_t m_TypeSlot = 0;  // place in the world's list of live components of its type
    uint32_t m_EnabledSlot = 0;  // place in the list of enabled ones, while enabled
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

template <class T>
constexpr uint16_t detail::CallbackProbe::callbacks() {
    uint16_t bits = 0;
    // Inaccessible through T means declared again below Component (an override); accessible, it is
    // an override when its type is no longer Component's member.
#define LS_CALLBACK_BIT(callback, signature, bit)                                                   \
    if constexpr (requires { &T::callback; }) {                                                    \
        if constexpr (!std::is_same_v<decltype(&T::callback), signature>) bits |= bit;             \
    } else {                                                                                       \
        bits |= bit;                                                                               \
    }
    LS_CALLBACK_BIT(onFixedUpdate, void (Component::*)(), kCallsFixedUpdate)
    LS_CALLBACK_BIT(onUpdate, void (Component::*)(), kCallsUpdate)
    LS_CALLBACK_BIT(onLateUpdate, void (Component::*)(), kCallsLateUpdate)
    LS_CALLBACK_BIT(onPause, void (Component::*)(bool), kCallsPause)
    LS_CALLBACK_BIT(onFocus, void (Component::*)(bool), kCallsFocus)
    LS_CALLBACK_BIT(onLowMemory, void (Component::*)(), kCallsLowMemory)
    LS_CALLBACK_BIT(onQuit, void (Component::*)(), kCallsQuit)
#undef LS_CALLBACK_BIT
    return bits;
}

// The C++ type name of a component ("Game::Ball"), for the log.
std::string componentTypeName(const Component& component);

inline bool ComponentType::matches(const Component& c) const {
    const ComponentType* exact = c.m_Type;
    if (exact == this) return true;
    if (exact && exact->m_Id < m_Derived.size())
        if (const uint8_t known = m_Derived[exact->m_Id]) return known == 1;
    return learn(c);
}

}  // namespace engine

#include "engine/core/SceneObject.h"
