#pragma once

#include <btBulletCollisionCommon.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"

namespace engine::detail {

struct ColliderBody;

// A face's plane: inside where normal·x <= offset.
struct Plane {
    btVector3 normal;
    float offset;
};

// A collision shape as built for a collider at one scale. Hulls and triangle trees are shared by
// the colliders of one mesh (as it was then) at one scale: a level's ring copies build each of
// their segments' hulls once instead of once a copy. Never changed once built.
struct Shape {
    std::unique_ptr<btCollisionShape> collision;
    // A triangle mesh: the unscaled tree under a scaled wrapper (the wrapper is `collision`).
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    // A mesh collider without triangles or vertices: it takes part but touches nothing.
    bool empty = false;
    // The box around it in its own frame: centre and half sizes.
    Vector3 centre;
    Vector3 extents;
    // A solid hull's faces and edges, which settle most of its tests against spheres; empty
    // otherwise.
    std::vector<Plane> faces;
    std::vector<std::pair<btVector3, btVector3>> edges;
    // What a shared one was built from.
    std::weak_ptr<const Mesh> mesh;
    uint64_t meshVersion = 0;
};

}  // namespace engine::detail

namespace engine::detail::physics {

// The shapes shared by mesh, scale and convexity. An entry stays while its mesh lives (ring
// templates keep theirs for the whole run), so a level built again finds its hulls; a mesh
// changed since gets a new one, and those who hold the old keep it.
class ShapeCache {
public:
    std::shared_ptr<const Shape> find(const MeshCollider& c, Vector3 scale) const {
        auto at = m_Shapes.find(keyOf(c, scale));
        if (at == m_Shapes.end() || at->second->mesh.expired() || at->second->meshVersion != c.mesh()->version())
            return nullptr;
        return at->second;
    }
    void keep(const MeshCollider& c, Vector3 scale, std::shared_ptr<const Shape> shape) {
        m_Shapes[keyOf(c, scale)] = std::move(shape);
        if (m_Shapes.size() < m_SweepAt) return;
        // Another mesh may come to live where a freed one was: entries of freed meshes go.
        std::erase_if(m_Shapes, [](const auto& entry) { return entry.second->mesh.expired(); });
        m_SweepAt = std::max<size_t>(64, m_Shapes.size() * 2);
    }

private:
    struct Key {
        const Mesh* mesh;
        // The scale's bits: equal scales share, whatever their values.
        uint32_t x, y, z;
        bool convex;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            size_t h = std::hash<const void*>()(k.mesh);
            for (uint32_t v : {k.x, k.y, k.z, uint32_t(k.convex)}) h = (h ^ v) * 0x100000001b3ull;
            return h;
        }
    };
    static Key keyOf(const MeshCollider& c, Vector3 scale) {
        return {c.mesh().get(), std::bit_cast<uint32_t>(scale.x), std::bit_cast<uint32_t>(scale.y),
                std::bit_cast<uint32_t>(scale.z), c.convex()};
    }
    std::unordered_map<Key, std::shared_ptr<const Shape>, Hash> m_Shapes;
    size_t m_SweepAt = 64;
};

// Builds the body's shape for its collider at `scale`, from the cache where one is shared.
void buildShape(ColliderBody& body, Vector3 scale, ShapeCache& cache);

}  // namespace engine::detail::physics
