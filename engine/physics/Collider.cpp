/*
 * Holds the settings of collision shapes and passes changes on to the physics world. Enabling adds
 * a collider there and disabling removes it. Setters store the value first and then notify,
 * because the world reads the collider back, and before a body exists there is nothing to notify.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

// The body pointer stays null: the copy gets its own when first enabled.
Collider::Collider(const Collider& other) : Component(other), m_Kind(other.m_Kind), m_IsTrigger(other.m_IsTrigger) {}

Collider::~Collider() {
    if (m_Body) detail::PhysicsWorld::get().release(*this);
}

void Collider::setTrigger(bool trigger) {
    if (m_IsTrigger == trigger) return;
    m_IsTrigger = trigger;
    if (m_Body) detail::PhysicsWorld::get().triggerChanged(*this);
}

const std::string& Collider::tag() const { return sceneObject().tag(); }

Bounds Collider::bounds() const { return detail::PhysicsWorld::get().bounds(*this); }

void Collider::shapeChanged() {
    if (m_Body) detail::PhysicsWorld::get().rebuildShape(*this);
}

void Collider::onEnable() { detail::PhysicsWorld::get().add(*this); }
void Collider::onDisable() { detail::PhysicsWorld::get().remove(*this); }

void SphereCollider::setCenter(Vector3 center) {
    m_Center = center;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    // Negative and non-finite radii become 0, so -2 gives 0.
    m_Radius = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    shapeChanged();
}

void BoxCollider::setCenter(Vector3 center) {
    m_Center = center;
    shapeChanged();
}

void BoxCollider::setSize(Vector3 size) {
    // Unlike a radius, a negative side keeps its magnitude: -2 gives 2.
    auto fix = [](float v) { return std::isfinite(v) ? std::fabs(v) : 0.0f; };
    m_Size = {fix(size.x), fix(size.y), fix(size.z)};
    shapeChanged();
}

void MeshCollider::setMesh(std::shared_ptr<Mesh> mesh) {
    m_Mesh = std::move(mesh);
    shapeChanged();
}

void MeshCollider::setConvex(bool convex) {
    if (m_Convex == convex) return;
    m_Convex = convex;
    shapeChanged();
}

void MeshCollider::onEnable() {
    // Filled in before the base call, which may build the shape from it. A mesh once taken is kept
    // on later enables.
    if (!m_Mesh)
        if (auto* filter = getComponent<MeshFilter>()) m_Mesh = filter->mesh();
    Collider::onEnable();
}

}  // namespace engine
