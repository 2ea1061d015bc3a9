#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/World.h"

namespace engine {

namespace {
// Objects may be made off the main thread (a component built before it is added, an asset).
std::atomic<int> g_NextInstanceId{1};
}

Object::Object()
    : m_Life(std::allocate_shared<LifeBlock>(PoolAllocator<LifeBlock>{})), m_InstanceId(g_NextInstanceId.fetch_add(1, std::memory_order_relaxed)) {
    m_Life->instanceId = m_InstanceId;
}

Object::Object(const Object&) : Object() {}

namespace detail {

constinit thread_local CopySession* t_CopySession = nullptr;

CopySession::CopySession(const ObjectRemap& tree) : m_Tree(tree), m_Outer(t_CopySession) { t_CopySession = this; }

CopySession::~CopySession() {
    if (m_Open) t_CopySession = m_Outer;
}

void CopySession::finish() {
    if (!m_Open) return;
    m_Open = false;
    t_CopySession = m_Outer;
    // Every noted handle is its own: the order they are pointed at their copies does not matter.
    m_Handles.forEach([&](const void* handle, auto remap) { remap(const_cast<void*>(handle), m_Tree); });
    m_Handles.clear();
}

void noteCopiedHandle(CopySession& session, void* handle, const Object* pointee,
                      void (*remap)(void*, const ObjectRemap&)) {
    if (session.m_Tree.contains(pointee)) session.m_Handles.set(handle, remap);
}

void forgetCopiedHandle(CopySession& session, void* handle) {
    if (!session.m_Handles.empty()) session.m_Handles.erase(handle);
}

}  // namespace detail

Object::~Object() { m_Life->alive = false; }

void Object::destroy(Object* object) { World::get().destroyLater(object); }

void Object::destroyImmediate(Object* object) { World::get().destroyNow(object); }

void Object::dontDestroyOnLoad(Object* object) {
    if (!object || !object->alive()) return;
    if (auto* o = dynamic_cast<SceneObject*>(object))
        World::get().makePersistent(*o);
    else if (auto* c = dynamic_cast<Component*>(object))
        World::get().makePersistent(c->sceneObject());
}

}  // namespace engine
