#include "engine/core/SceneObject.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Transform

Transform* Transform::parent() const {
    return m_Owner->m_Parent ? &m_Owner->m_Parent->m_Transform : nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    m_Owner->setParent(parent ? &parent->sceneObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return m_Owner->childCount(); }

Transform* Transform::child(int index) const {
    SceneObject* c = m_Owner->child(index);
    return c ? &c->m_Transform : nullptr;
}

Quaternion Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * m_LocalRotation : m_LocalRotation;
}

Vector3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Vector3::scale(p->lossyScale(), m_LocalScale) : m_LocalScale;
}

Vector3 Transform::transformPoint(Vector3 local) const {
    Vector3 inParent = m_LocalPosition + m_LocalRotation * Vector3::scale(m_LocalScale, local);
    Transform* p = parent();
    return p ? p->transformPoint(inParent) : inParent;
}

Vector3 Transform::inverseTransformPoint(Vector3 world) const {
    Transform* p = parent();
    Vector3 inParent = p ? p->inverseTransformPoint(world) : world;
    Vector3 v = m_LocalRotation.inverse() * (inParent - m_LocalPosition);
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(v.x, m_LocalScale.x), div(v.y, m_LocalScale.y), div(v.z, m_LocalScale.z)};
}

Vector3 Transform::position() const {
    Transform* p = parent();
    return p ? p->transformPoint(m_LocalPosition) : m_LocalPosition;
}

void Transform::setPosition(Vector3 world) {
    Transform* p = parent();
    m_LocalPosition = p ? p->inverseTransformPoint(world) : world;
}

void Transform::setRotation(Quaternion world) {
    Transform* p = parent();
    m_LocalRotation = p ? p->rotation().inverse() * world : world;
}

void Transform::rotate(Vector3 eulerDeg) { m_LocalRotation = m_LocalRotation * Quaternion::euler(eulerDeg); }

void Transform::translate(Vector3 local) { m_LocalPosition += m_LocalRotation * local; }

// ---------------------------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject(std::string name) : m_Name(std::move(name)) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::create(std::string name, SceneObject* parent) {
    return World::get().createObject(std::move(name), parent);
}

SceneObject* SceneObject::instantiate(const SceneObject& original, SceneObject* parent) {
    return World::get().instantiate(original, parent);
}

SceneObject* SceneObject::find(std::string_view nameOrPath) { return World::get().find(nameOrPath); }

void forEachSceneObject(const std::function<void(SceneObject&)>& visit) { World::get().forEachObject(visit); }

void SceneObject::setActive(bool active) { World::get().setActive(*this, active); }

void SceneObject::setParent(SceneObject* parent, bool worldPositionStays) {
    World::get().setParent(*this, parent, worldPositionStays);
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_Children[static_cast<size_t>(index)];
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->m_Parent) o = o->m_Parent;
    return o;
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (SceneObject* c : m_Children) {
        if (!c->alive() || c->m_Name != first) continue;
        if (slash == std::string_view::npos) return c;
        if (SceneObject* deeper = c->findChild(path.substr(slash + 1))) return deeper;
    }
    return nullptr;
}

Scene SceneObject::scene() const { return Scene{m_SceneHandle}; }

bool SceneObject::persistent() const { return m_SceneHandle == World::kPersistentScene; }

Component* SceneObject::attach(std::unique_ptr<Component> component, const ComponentType& type) {
    return World::get().attach(*this, std::move(component), type);
}

Component* SceneObject::addComponent(std::string_view typeName) {
    std::unique_ptr<Component> made = ComponentTypes::make(typeName);
    if (!made) return nullptr;
    const ComponentType* type = ComponentTypes::find(typeName);
    return World::get().attach(*this, std::move(made), *type);
}

int SceneObject::sendMessage(std::string_view method, std::string_view argument) {
    return World::get().sendMessage(*this, method, argument);
}

}  // namespace engine
