#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/core/BlockPool.h"
#include "engine/core/PointerTable.h"

namespace engine {

class Object;
class ObjectRemap;

namespace detail {
struct RoutineAccess;

// Open while the components of a template tree are being copied (on the copying thread only).
// Handles copied meanwhile that point into the template are noted, so the copy can point them at
// its own objects once every object exists; routine handles copy as none.
class CopySession;
extern constinit thread_local CopySession* t_CopySession;
void noteCopiedHandle(CopySession& session, void* handle, const Object* pointee,
                      void (*remap)(void* handle, const ObjectRemap& remap));
void forgetCopiedHandle(CopySession& session, void* handle);
}  // namespace detail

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

    // Scene objects and components are made and dropped by the thousand as levels are built and
    // torn down: their storage comes from the block pool.
    static void* operator new(std::size_t bytes) { return BlockPool::allocate(bytes); }
    static void operator delete(void* object, std::size_t bytes) noexcept { BlockPool::deallocate(object, bytes); }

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
    Handle(const Handle& other) : m_Ptr(other.m_Ptr), m_Life(other.m_Life) { noteCopy(); }
    Handle(Handle&& other) noexcept : m_Ptr(std::exchange(other.m_Ptr, nullptr)), m_Life(std::move(other.m_Life)) {
        if (detail::t_CopySession) [[unlikely]] {
            detail::forgetCopiedHandle(*detail::t_CopySession, &other);
            noteCopy();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : m_Ptr(other.m_Ptr), m_Life(other.m_Life) {
        noteCopy();
    }
    Handle& operator=(const Handle& other) {
        m_Ptr = other.m_Ptr;
        m_Life = other.m_Life;
        noteCopy();
        return *this;
    }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            m_Ptr = std::exchange(other.m_Ptr, nullptr);
            m_Life = std::move(other.m_Life);
            if (detail::t_CopySession) [[unlikely]] {
                detail::forgetCopiedHandle(*detail::t_CopySession, &other);
                noteCopy();
            }
        }
        return *this;
    }
    ~Handle() {
        if (detail::t_CopySession) [[unlikely]]
            detail::forgetCopiedHandle(*detail::t_CopySession, this);
    }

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

    void noteCopy() {
        if (detail::t_CopySession && m_Ptr) [[unlikely]]
            detail::noteCopiedHandle(*detail::t_CopySession, this, static_cast<const Object*>(m_Ptr), &remapCopied);
    }
    static void remapCopied(void* handle, const ObjectRemap& remap);

    T* m_Ptr = nullptr;
    std::shared_ptr<LifeBlock> m_Life;
};

// Maps the objects of a copied template tree to their copies: one table for the whole copy.
class ObjectRemap {
public:
    void add(const Object* original, Object* copy) { m_Copies.set(original, copy); }
    bool contains(const Object* original) const { return m_Copies.contains(original); }
    size_t size() const { return m_Copies.size(); }
    void reserve(size_t n) { m_Copies.reserve(n); }
    void clear() { m_Copies.clear(); }
    size_t capacity() const { return m_Copies.capacity(); }

    // The copy of `original` when it is part of the copied tree, else `original` itself.
    Object* map(Object* original) const {
        if (!original) return nullptr;
        Object* const* copy = m_Copies.find(original);
        return copy ? *copy : original;
    }
    template <class T>
    Handle<T> map(const Handle<T>& original) const {
        return Handle<T>(map(original.get()));
    }
    // A copy has the dynamic type of its original, so the cast back is exact.
    template <class T>
    T* map(T* original) const {
        return static_cast<T*>(map(static_cast<Object*>(original)));
    }

private:
    PointerTable<Object*> m_Copies;
};

namespace detail {

class CopySession {
public:
    // `tree` holds every original of the template tree (copies may still be missing).
    explicit CopySession(const ObjectRemap& tree);
    ~CopySession();
    CopySession(const CopySession&) = delete;
    CopySession& operator=(const CopySession&) = delete;
    // Closes the session and points the noted handles at the copies, which must all exist now.
    void finish();

private:
    friend void noteCopiedHandle(CopySession&, void*, const Object*, void (*)(void*, const ObjectRemap&));
    friend void forgetCopiedHandle(CopySession&, void*);
    const ObjectRemap& m_Tree;
    PointerTable<void (*)(void*, const ObjectRemap&)> m_Handles;
    CopySession* m_Outer;
    bool m_Open = true;
};

}  // namespace detail

template <class T>
void Handle<T>::remapCopied(void* handle, const ObjectRemap& remap) {
    auto& h = *static_cast<Handle*>(handle);
    if (T* p = h.get()) h = Handle(remap.map(p));
}

// Liveness test for a raw pointer the caller still holds from before.
template <class T>
Handle<T> handleOf(T* object) {
    return Handle<T>(object);
}

}  // namespace engine
