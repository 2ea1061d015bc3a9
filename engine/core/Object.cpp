#include "engine/core/Object.h"

#include "engine/core/World.h"

namespace engine {

namespace {
int g_NextInstanceId = 1;
}

Object::Object() : m_Life(std::make_shared<LifeBlock>()), m_InstanceId(g_NextInstanceId++) {
    m_Life->instanceId = m_InstanceId;
}

Object::Object(const Object&) : Object() {}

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
