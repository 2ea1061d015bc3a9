#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;
struct Scene;

// What a component type must be: derived from Component, and copyable, because copies of
// templates copy their components. A type that cannot be copied is refused here, at compile time,
// unless it says so with `static constexpr bool kCopyable = false;` (hosts of process-wide state
// that never sit on a template); copying a tree that holds one then fails as a whole.
template <class T>
concept CopyableComponent = std::is_base_of_v<Component, T> && (std::is_copy_constructible_v<T> || !T::kCopyable);

// Local placement of a scene object; world values go through the parents. The world matrix is
// cached: it is worked out again only when this transform or one above it changed since.
class Transform {
public:
    Vector3 localPosition() const { return m_LocalPosition; }
    Quaternion localRotation() const {
        if (m_Angles == Angles::Pending) makeRotation();
        return m_LocalRotation;
    }
    Vector3 localScale() const { return m_LocalScale; }
    void setLocalPosition(Vector3 p) {
        m_LocalPosition = p;
        touch();
    }
    void setLocalRotation(Quaternion q) {
        m_LocalRotation = q;
        m_Angles = Angles::None;
        touch();
    }
    void setLocalScale(Vector3 s) {
        m_LocalScale = s;
        touch();
    }
    // The angles last set here read back as they were set (outside 0..360, past 90 on x) until
    // the rotation is changed any other way; otherwise they are worked out from the rotation.
    // Animations that step the angles a frame at a time rely on it. The rotation is made from
    // them when first asked for, which for a part flying off screen may be never.
    Vector3 localEulerAngles() const { return m_Angles == Angles::None ? m_LocalRotation.eulerAngles() : m_EulerAngles; }
    void setLocalEulerAngles(Vector3 deg) {
        m_EulerAngles = deg;
        m_Angles = Angles::Pending;
        touch();
    }

    Vector3 position() const;
    Quaternion rotation() const;
    // World scale, ignoring skew.
    Vector3 lossyScale() const;
    void setPosition(Vector3 world);
    // setPosition and setLocalEulerAngles as one change, for what moves and turns every frame.
    void setPositionAndLocalEulerAngles(Vector3 world, Vector3 deg);
    void setRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 deg) { setRotation(Quaternion::euler(deg)); }

    // Rotates by euler degrees about the object's own axes.
    void rotate(Vector3 eulerDeg);
    void translate(Vector3 local);
    Vector3 transformPoint(Vector3 local) const;
    Vector3 inverseTransformPoint(Vector3 world) const;
    Vector3 transformDirection(Vector3 local) const { return rotation() * local; }

    // Position, rotation and scale within the parent.
    Matrix4x4 localMatrix() const { return Matrix4x4::trs(m_LocalPosition, localRotation(), m_LocalScale); }
    const Matrix4x4& localToWorldMatrix() const;
    // The zero matrix while a scale on the way is zero.
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    // True when this transform or one above it changed (placement or parent) since the flag was
    // last cleared; new transforms start changed. Systems that copy placements elsewhere (physics,
    // render) read it and clear it.
    bool hasChanged() const { return changedAt() > m_ClearedAt; }
    void setHasChanged(bool changed) { m_ClearedAt = changed ? 0 : s_Changes; }

    // Stamps for copies kept elsewhere. Every placement change takes the next number of one
    // counter across all transforms; a copy taken when lastChange() read S is still current while
    // the stamp of what it was made from is not above S.
    static uint64_t lastChange() { return s_Changes; }
    // The newest change of this transform's own values, its parent or its place among siblings.
    uint64_t localChange() const { return m_ChangedAt; }
    // The newest at this transform or one above it: what world values are made from.
    uint64_t changeAtOrAbove() const { return changedAt(); }
    // The newest at this transform or one below it, a child taken away (moved or destroyed)
    // included: copies of the children's local values are current while this is not above S.
    uint64_t changeAtOrBelow() const { return m_BelowAt; }
    // Moves whenever any object is moved to another parent or taken from one as it is destroyed:
    // a kept parent pointer is still the object's (and alive, if the object is) while this holds.
    static uint64_t parentChanges() { return s_ParentChanges; }

    // One system keeping copies of this transform's own values (the physics world, for the
    // colliders on it) may listen: `listener(cookie)` runs at every change of the local values, the
    // parent or the sibling order, not when a parent moves. Nullptr stops it.
    using ChangeListener = void (*)(void* cookie);
    void setChangeListener(ChangeListener listener, void* cookie) {
        m_Listener = listener;
        m_ListenerCookie = listener ? cookie : nullptr;
    }
    ChangeListener changeListener() const { return m_Listener; }
    void* changeListenerCookie() const { return m_ListenerCookie; }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *m_Owner; }
    Transform* parent() const;
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* child(int index) const;

private:
    friend class SceneObject;
    friend class World;
    explicit Transform(SceneObject* owner) : m_Owner(owner) { touch(); }
    // Changes are numbered across all transforms; a transform's world values are current when
    // none above it or in it is newer than what they were worked out from.
    void touch() {
        m_ChangedAt = ++s_Changes;
        markBelowChanged(m_ChangedAt);
        if (m_Listener) m_Listener(m_ListenerCookie);
    }
    // This one and those above it have a change below them.
    void markBelowChanged(uint64_t at);
    // For an object moved to another parent: the old one has lost a child.
    void reparented(Transform* former) {
        ++s_ParentChanges;
        if (former) former->markBelowChanged(++s_Changes);
        touch();
    }
    void gainedChild() { markBelowChanged(++s_Changes); }
    // For a change to the tree that touches no transform (a child taken from this one as it is
    // destroyed): what was worked out from the old tree is not reused.
    void lostChild() {
        ++s_ParentChanges;
        markBelowChanged(++s_Changes);
    }
    uint64_t changedAt() const;
    void makeRotation() const {
        m_LocalRotation = Quaternion::euler(m_EulerAngles);
        m_Angles = Angles::Set;
    }
    // A copy's local rotation as the original's, the angles it was set by included.
    void copyRotation(const Transform& from) {
        m_LocalRotation = from.m_LocalRotation;
        m_EulerAngles = from.m_EulerAngles;
        m_Angles = from.m_Angles;
    }
    inline static uint64_t s_Changes = 0;
    inline static uint64_t s_ParentChanges = 0;

    SceneObject* m_Owner;
    Vector3 m_LocalPosition;
    // Made from m_EulerAngles while they are Pending.
    mutable Quaternion m_LocalRotation;
    Vector3 m_LocalScale = Vector3::one();
    // The angles of the last setLocalEulerAngles, while no other change of the rotation followed.
    enum class Angles : uint8_t { None, Set, Pending };
    mutable Angles m_Angles = Angles::None;
    Vector3 m_EulerAngles;
    uint64_t m_ChangedAt = 0;
    uint64_t m_BelowAt = 0;
    uint64_t m_ClearedAt = 0;
    ChangeListener m_Listener = nullptr;
    void* m_ListenerCookie = nullptr;
    // What is worked out from the parents is kept with the change it was worked out at. The
    // newest change on the way up is itself kept until any transform changes, so a read of an
    // unchanged tree walks no parents.
    mutable uint64_t m_ChainAt = 0;
    mutable uint64_t m_ChainSeen = 0;  // s_Changes when m_ChainAt was worked out
    mutable uint64_t m_WorldAt = 0;
    mutable Matrix4x4 m_World;
    mutable uint64_t m_RotationAt = 0;
    mutable Quaternion m_Rotation;
    mutable uint64_t m_ScaleAt = 0;
    mutable Vector3 m_LossyScale;
};

// A node of the scene: a name, an own active flag, a transform, children and components.
// Created through SceneObject::create; owned by the world; reached through handles.
class SceneObject final : public Object {
public:
    // Creates an active object in the scene being built (during a scene load) or else the active
    // scene, under `parent` when given (then in the parent's scene).
    static SceneObject* create(std::string name = "New Object", SceneObject* parent = nullptr);
    // Copies a template object with its children and components (field values included) and
    // returns the copy, placed under `parent` or in the active scene. The copy's active flags
    // are the template's; its components are created as if added.
    static SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);

    // A template: an object kept outside every scene until copied with instantiate. It and what is
    // made under it are never active (no callbacks, components not created), are not found by name
    // or type, and stay through scene loads until destroyed.
    static SceneObject* createTemplate(std::string name = "Template");

    // The first active object with that name; a path "A/B/C" walks children from a root.
    static SceneObject* find(std::string_view nameOrPath);
    // Components of that type on active objects (enabled or not), in creation order.
    template <class T>
    static T* findObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> findObjectsOfType(bool includeInactive = false);

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override;

    const std::string& name() const override { return m_Name; }
    void setName(std::string name) { m_Name = std::move(name); }
    const std::string& tag() const { return m_Tag; }
    void setTag(std::string tag) { m_Tag = std::move(tag); }
    // One of 32 layers (0 "Default" unless set); physics masks, camera culling and UI ray casts
    // select objects by it. A layer outside 0..31 is refused with an error.
    int layer() const { return m_Layer; }
    void setLayer(int layer);

    bool activeSelf() const { return m_ActiveSelf; }
    bool activeInHierarchy() const { return m_ActiveInHierarchy; }
    void setActive(bool active);

    Transform& transform() { return m_Transform; }
    const Transform& transform() const { return m_Transform; }

    SceneObject* parent() const { return m_Parent; }
    // Keeps the world placement by default, as moving a node in an editor does.
    void setParent(SceneObject* parent, bool worldPositionStays = true);
    // Made and dropped with every object copied or built: the lists' buffers come from the block pool.
    using ChildList = std::vector<SceneObject*, PoolAllocator<SceneObject*>>;
    using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

    const ChildList& children() const { return m_Children; }
    int childCount() const { return static_cast<int>(m_Children.size()); }
    SceneObject* child(int index) const;
    // Room for that many children, so that parenting them later allocates nothing.
    void reserveChildren(int count) { m_Children.reserve(static_cast<size_t>(std::max(count, 0))); }
    // This object's place among its parent's children (0 first; later siblings draw over earlier
    // ones); 0 for an object without a parent.
    int siblingIndex() const;
    // Moves it to that place among its siblings (clamped to the first and the last).
    void setSiblingIndex(int index);
    SceneObject* root();
    // A direct child by name, or a path "A/B" below this object; inactive ones included.
    SceneObject* findChild(std::string_view nameOrPath) const;

    // Invalid for a template.
    Scene scene() const;
    bool persistent() const;
    bool isTemplate() const;

    // Adds a component. Its onCreate (and onEnable) run inside this call when the object is
    // active. Returns nullptr when the component destroyed itself during creation. Component
    // types must be copyable: template copies copy them.
    template <CopyableComponent T, class... Args>
    T* addComponent(Args&&... args);
    // Adds an already built component; its type must be T itself, not one derived from it.
    template <CopyableComponent T>
    T* addComponent(std::unique_ptr<T> component);
    // Adds a component of a type registered by name (ComponentTypes::add); null for an unknown
    // name.
    Component* addComponent(std::string_view typeName);

    // Calls the method registered under `method` (ComponentTypes::method) on every live component
    // of this object whose type has one, in the order they were added, with the text argument
    // (methods without a parameter ignore it); disabled components included, nothing for an
    // inactive object. Returns how many were called; a throwing method is logged and the next one
    // runs.
    int sendMessage(std::string_view method, std::string_view argument = {});

    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // This object first, then its parents.
    template <class T>
    T* getComponentInParent() const;
    // This object first, then its descendants depth-first; inactive ones only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    // Live components in the order they were added.
    const ComponentList& components() const { return m_Components; }

private:
    friend class World;
    friend class Transform;
    explicit SceneObject(std::string name);
    Component* attach(std::unique_ptr<Component> component, const ComponentType& type);
    // Whether a live component is a T, by its type record where T is a component type.
    template <class T>
    static T* asType(Component* c);

    std::string m_Name;
    std::string m_Tag = "Untagged";
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = true;
    int m_SceneHandle = 0;
    size_t m_WorldIndex = 0;
    uint64_t m_Sequence = 0;
    SceneObject* m_Parent = nullptr;
    ChildList m_Children;
    ComponentList m_Components;
    Transform m_Transform{this};
};

inline Transform* Transform::parent() const {
    return m_Owner->m_Parent ? &m_Owner->m_Parent->m_Transform : nullptr;
}

inline void Transform::markBelowChanged(uint64_t at) {
    for (SceneObject* o = m_Owner; o; o = o->m_Parent) o->m_Transform.m_BelowAt = at;
}

inline uint64_t Transform::changedAt() const {
    if (m_ChainSeen != s_Changes) {
        const Transform* p = parent();
        m_ChainAt = p ? std::max(m_ChangedAt, p->changedAt()) : m_ChangedAt;
        m_ChainSeen = s_Changes;
    }
    return m_ChainAt;
}

// Visits every live scene object in creation order (used by the type lookups).
void forEachSceneObject(const std::function<void(SceneObject&)>& visit);

namespace detail {
// Live components of the type (and types derived from it), from the world's per-type lists, in
// creation order; on active objects only unless asked.
std::vector<Component*> componentsOfType(const ComponentType& type, bool includeInactive);
}  // namespace detail

template <CopyableComponent T, class... Args>
T* SceneObject::addComponent(Args&&... args) {
    return addComponent(std::make_unique<T>(std::forward<Args>(args)...));
}

template <CopyableComponent T>
T* SceneObject::addComponent(std::unique_ptr<T> component) {
    T* raw = component.get();
    Component* added = attach(std::move(component), componentType<T>());
    return added ? raw : nullptr;
}

template <class T>
T* SceneObject::asType(Component* c) {
    if (!c->alive()) return nullptr;
    // Interfaces that are not components are asked of the C++ type itself.
    if constexpr (std::is_base_of_v<Component, T>)
        return componentType<T>().matches(*c) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : m_Components)
        if (T* t = asType<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : m_Components)
        if (T* t = asType<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->m_Parent)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_ActiveInHierarchy) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (SceneObject* c : m_Children)
        if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !m_ActiveInHierarchy) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (SceneObject* c : m_Children)
        for (T* t : c->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::findObjectOfType(bool includeInactive) {
    std::vector<T*> all = findObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class T>
std::vector<T*> SceneObject::findObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    if constexpr (std::is_base_of_v<Component, T>) {
        for (Component* c : detail::componentsOfType(componentType<T>(), includeInactive))
            out.push_back(static_cast<T*>(c));
    } else {
        forEachSceneObject([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return;
            for (T* t : o.getComponents<T>()) out.push_back(t);
        });
    }
    return out;
}

// Inline: frame systems and render walks ask it of every component they visit.
inline bool Component::isActiveAndEnabled() const {
    return alive() && m_Owner && m_Enabled && m_Created && m_Owner->activeInHierarchy();
}

template <class T>
T* Component::getComponent() const {
    return m_Owner->getComponent<T>();
}
template <class T>
T* Component::getComponentInParent() const {
    return m_Owner->getComponentInParent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return m_Owner->getComponentInChildren<T>(includeInactive);
}

}  // namespace engine

#include "engine/scene/Scene.h"
