#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace detail {
struct RoutineAccess;
}

// The shared liveness block behind every handle. The object owns it and flips `alive` when it is
// destroyed; handles keep the block (never the object) alive, so a late test is always safe.
struct LifeBlock {
    bool alive = true;
    // Kept here so a handle still knows whose it was after the object is gone: hashed sets of
    // handles find and remove their destroyed entries by it.
    int instanceId = 0;
};

// Base of scene objects and components: an identity, a liveness block and destruction.
class Object {
public:
    Object();
    // A copy is a new object: fresh id, fresh liveness. Component copies rely on this.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    int instanceId() const { return m_InstanceId; }
    // False once destroyed (at the end of the frame for destroy, at once for destroyImmediate).
    bool alive() const { return m_Life->alive; }
    // True between destroy() and the end of the frame that carries it out.
    bool destroyPending() const { return m_DestroyPending; }
    const std::shared_ptr<LifeBlock>& lifeBlock() const { return m_Life; }

    // Name of the scene object (a component answers with its object's name).
    virtual const std::string& name() const = 0;

    // Destroys a scene object (with its children and components) or a component at the end of
    // the current frame. Null or already destroyed objects are ignored.
    static void destroy(Object* object);
    // Destroys at once: callbacks run inside the call; handles read as none on return.
    static void destroyImmediate(Object* object);
    // Moves a root scene object (or a component's object) to the persistent set, which
    // survives scene loads.
    static void dontDestroyOnLoad(Object* object);

protected:
    // Called by the world when the object dies.
    void markDead() { m_Life->alive = false; }

private:
    friend class World;
    friend struct detail::RoutineAccess;
    std::shared_ptr<LifeBlock> m_Life;
    int m_InstanceId;
    bool m_DestroyPending = false;
    bool m_Dying = false;  // destruction under way: callbacks run, not yet dead
};

// A weak handle: a pointer and the object's liveness block. Reads as none (false, null, equal to
// nullptr) once the object is destroyed; testing it is always safe.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : m_Ptr(object), m_Life(object ? object->lifeBlock() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : m_Ptr(other.m_Ptr), m_Life(other.m_Life) {}

    bool alive() const { return m_Life && m_Life->alive; }
    explicit operator bool() const { return alive(); }
    // The object, or nullptr once it is destroyed.
    T* get() const { return alive() ? m_Ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() {
        m_Ptr = nullptr;
        m_Life.reset();
    }
    // The object's instance id, also after it is destroyed; 0 for a handle never set.
    int instanceId() const { return m_Life ? m_Life->instanceId : 0; }
    // Whether this handle was ever set, alive or not.
    bool empty() const { return m_Life == nullptr; }

    // A handle to the same object as another type when it is one, else none.
    template <class U>
    Handle<U> as() const {
        Handle<U> out;
        if (U* p = dynamic_cast<U*>(get())) out = Handle<U>(p);
        return out;
    }

    // Like the engine's object equality: two destroyed objects compare equal to each other and
    // to nullptr.
    template <class U>
    bool operator==(const Handle<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(std::nullptr_t) const { return !alive(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    template <class U>
    friend class Handle;
    T* m_Ptr = nullptr;
    std::shared_ptr<LifeBlock> m_Life;
};

// Liveness test for a raw pointer the caller still holds from before.
template <class T>
Handle<T> handleOf(T* object) {
    return Handle<T>(object);
}

}  // namespace engine
