#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/event/Signal.h"

namespace engine {

class Mesh;

namespace detail {
struct ColliderBody;
class PhysicsWorld;
}  // namespace detail

// A collision shape on a scene object. It takes part while enabled on an active object, placed
// where its object is at each fixed step (the physics pass) and where it was when enabled.
// Colliders only detect: nothing pushes anything.
//
// Triggers: when a collider and a trigger start or stop touching, both colliders' signals fire
// in the physics pass after the fixed-step callbacks, each with the other collider; exits first,
// then enters, pair by pair in the engine's order. A pair that ends because one side was
// disabled or destroyed reports its exit at the next physics pass to each side still alive; an
// exit names the other collider, or nullptr once that one is destroyed (an enter always names
// it).
class Collider : public Component {
public:
    enum class Kind { Sphere, Box, Mesh };

    Collider(const Collider& other);
    Collider& operator=(const Collider&) = delete;
    ~Collider() override;

    Kind kind() const { return m_Kind; }
    bool isTrigger() const { return m_IsTrigger; }
    void setTrigger(bool trigger);
    // The object's tag ("Normal", "Obstacle", ...).
    const std::string& tag() const;
    bool compareTag(std::string_view tag) const { return this->tag() == tag; }

    // The box around the shape where the physics world last placed it; empty while the collider
    // takes no part.
    Bounds bounds() const;

    Sink<Collider*> triggerEntered() { return m_Entered; }
    Sink<Collider*> triggerExited() { return m_Exited; }

protected:
    explicit Collider(Kind kind) : m_Kind(kind) {}
    // Shape settings changed: rebuilt before the collider is next placed.
    void shapeChanged();

    void onEnable() override;
    void onDisable() override;

private:
    friend class detail::PhysicsWorld;
    Kind m_Kind;
    bool m_IsTrigger = false;
    detail::ColliderBody* m_Body = nullptr;
    Signal<Collider*> m_Entered;
    Signal<Collider*> m_Exited;
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    // In the object's local space; the radius grows with the largest scale axis.
    Vector3 center() const { return m_Center; }
    void setCenter(Vector3 center);
    float radius() const { return m_Radius; }
    void setRadius(float radius);

private:
    Vector3 m_Center;
    float m_Radius = 0.5f;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 center() const { return m_Center; }
    void setCenter(Vector3 center);
    Vector3 size() const { return m_Size; }
    void setSize(Vector3 size);

private:
    Vector3 m_Center;
    Vector3 m_Size = Vector3::one();
};

// A shape from a mesh: the convex hull of its vertices when convex, else its triangles (which
// detect overlaps with convex shapes only). Without a mesh of its own it takes the mesh of the
// object's mesh filter when it is enabled.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    const std::shared_ptr<Mesh>& mesh() const { return m_Mesh; }
    void setMesh(std::shared_ptr<Mesh> mesh);
    bool convex() const { return m_Convex; }
    void setConvex(bool convex);

protected:
    void onEnable() override;

private:
    std::shared_ptr<Mesh> m_Mesh;
    bool m_Convex = true;
};

}  // namespace engine
