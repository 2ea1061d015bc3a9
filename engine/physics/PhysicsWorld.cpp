#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/render/Mesh.h"

// Index of this file
// [SECTION] Bodies and shapes
// [SECTION] Placement
// [SECTION] The world
// [SECTION] Touch tests
// [SECTION] Triggers
// [SECTION] Queries

namespace engine {

namespace detail {

namespace {

// Broadphase groups, which box queries filter by.
constexpr int kSolid = 1 << 0;
constexpr int kTrigger = 1 << 1;

btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Vector3 absolute(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Bodies and shapes

struct Frame;
struct Group;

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

struct ColliderBody {
    Collider* owner = nullptr;
    // The owner's transform, which lives as long as its object.
    Transform* transform = nullptr;
    std::shared_ptr<const Shape> shape;
    uint64_t sequence = 0;
    bool inWorld = false;
    bool shapeDirty = true;
    // Its broadphase group, fixed when it joined.
    bool trigger = false;
    Vector3 scale{NAN, NAN, NAN};
    Vector3 center;  // local offset of spheres and boxes

    // Where it is, as of the last pass: its transform's own values then, and its centre in the
    // parent's space; the world placement follows from its frame's.
    Frame* frame = nullptr;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale;
    Vector3 inParent;
    // Placed since its frame was (it joined or was reshaped between passes): its own world
    // placement until the next pass.
    bool loose = false;
    Vector3 loosePosition;
    Quaternion looseRotation;
    // Its place among its frame's members, and its leaf in the frame's tree while there is one.
    size_t slot = 0;
    btDbvtNode* leaf = nullptr;
    // The colliders on one transform share its change listener: the first is the listener's
    // cookie and links the others.
    ColliderBody* nextOnTransform = nullptr;
    // Listed to be looked at in the next pass (its transform changed, or it is loose).
    bool queued = false;
};

// The colliders of one parent. Their boxes are kept in the parent's space, so a turning tower
// moves one box per ring instead of one per segment; world placements are worked out only for
// the bodies a query or a trigger tests.
struct Frame {
    const Transform* parent = nullptr;
    std::vector<ColliderBody*> members;
    // Its place among the world's frames with members, while it has some.
    size_t busyAt = 0;
    // The members' boxes in the parent's space, by slot: a list walked whole while they are few
    // (a ring's dozen segments join and leave without a tree's upkeep), in a tree too once many.
    std::vector<btDbvtVolume> boxes;
    btDbvt tree;
    bool treed = false;
    // While it has members: the group of its parent's parent, its place there and its box in
    // that group's tree.
    Group* group = nullptr;
    size_t groupAt = 0;
    btDbvtNode* groupLeaf = nullptr;
    // The parent's own values as of the last pass, and their matrix; `localSeen` is the parent's
    // change stamp when they were last read, which stays while neither they nor its parent change.
    uint64_t localSeen = 0;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::one();
    Matrix4x4 local;
    // Listed for the pass's second look, and for a box redrawn before the next query.
    bool restaged = false;
    bool stale = false;
    // The parent's placement: its matrix, the product of the turns and of the scales from it up,
    // worked out from the group's and its own values, current while `poseAt` is the group's epoch.
    uint64_t poseAt = 0;
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // Worked out when a query first needs it.
    Matrix4x4 inverse;
    bool inverseFresh = true;
    // K = R(rotation)ᵀ A for the matrix's 3x3 part A: the scales (and skew) under the parent's
    // turn, which turns leave as they are. Members' boxes were drawn with `unturn`, the inverse of
    // `kept`, and hold while K stays within a thousandth of it; `spread` is what they are grown by
    // for that, per unit of a shape's size.
    float kept[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float unturn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float keptSize = 0;
    float spread = 0;
    bool redraw = true;
    // The scales K was last worked out under, with no uneven scale above the parent.
    bool checkedEven = false;
    Vector3 checkedScale;
    // A zero (or nearly zero) scale on the way: nothing maps back into the parent's space, members
    // are tested one by one.
    bool flat = false;
};

// The frames whose parents share a parent, as a tower's rings do. Their boxes are kept in that
// transform's space, so a pass that only turns the tower moves one box for all its rings, and a
// ring's placement is worked out from the tower's only when a query reaches it.
struct Group {
    // Null for the frames of root objects and of no parent, which the world places.
    const Transform* parent = nullptr;
    std::vector<Frame*> frames;
    size_t busyAt = 0;
    btDbvt tree;
    btDbvtNode* leaf = nullptr;  // in the world's tree, while it has frames
    bool stale = false;
    // Its transform's placement as of the last pass.
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // No uneven scale from its transform up: turning it leaves its frames' K as it was.
    bool even = true;
    Matrix4x4 inverse;
    bool inverseFresh = true;
    // Nothing maps back into its space: its frames are tested one by one.
    bool flat = false;
    // A new number for every placement it takes, across all groups.
    uint64_t epoch = 0;
};

namespace {

// Bullet wants a margin around shapes; boxes keep their outer size whatever the margin, as long
// as it fits inside them.
std::unique_ptr<btCollisionShape> makeBox(Vector3 halfExtents) {
    auto box = std::make_unique<btBoxShape>(bt(halfExtents));
    const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    return box;
}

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

// Hulls with more faces than this are left to the general search.
constexpr int kMostFaces = 256;

// A hull's faces, as planes each through the points furthest along its normal, and its edges;
// none for a hull without an inside (flat, a line or a point).
void findFeatures(Shape& shape, const btConvexHullShape& hull) {
    std::vector<btVector3> points(static_cast<size_t>(hull.getNumPoints()));
    for (size_t i = 0; i < points.size(); ++i) points[i] = hull.getScaledPoint(static_cast<int>(i));
    if (points.size() < 4) return;
    btConvexHullComputer computer;
    computer.compute(points[0].m_floats, sizeof(btVector3), static_cast<int>(points.size()), 0, 0);
    const int corners = computer.vertices.size();
    if (corners < 4 || computer.faces.size() > kMostFaces) return;
    btVector3 middle(0, 0, 0);
    for (int i = 0; i < corners; ++i) middle += computer.vertices[i];
    middle /= static_cast<float>(corners);
    float size = 0;
    for (const btVector3& p : points) size = std::max(size, (p - middle).length());
    std::vector<Plane> faces;
    faces.reserve(static_cast<size_t>(computer.faces.size()));
    for (int f = 0; f < computer.faces.size(); ++f) {
        // The polygon's normal summed over its edges (Newell), pointing away from the middle.
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const btConvexHullComputer::Edge* edge = first;
        btVector3 normal(0, 0, 0);
        do {
            const btVector3& a = computer.vertices[edge->getSourceVertex()];
            const btVector3& b = computer.vertices[edge->getTargetVertex()];
            normal += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                                (a.x() - b.x()) * (a.y() + b.y()));
            edge = edge->getNextEdgeOfFace();
        } while (edge != first);
        if (!(normal.length() > 1e-12f * size * size)) return;
        normal.normalize();
        if (normal.dot(computer.vertices[first->getSourceVertex()] - middle) < 0) normal = -normal;
        float offset = -BT_LARGE_FLOAT;
        for (const btVector3& p : points) offset = std::max(offset, normal.dot(p));
        // The middle well inside every face, or the hull has no inside to speak of.
        if (!(offset - normal.dot(middle) > 1e-3f * size)) return;
        faces.push_back({normal, offset});
    }
    for (int e = 0; e < computer.edges.size(); ++e) {
        const btConvexHullComputer::Edge& edge = computer.edges[e];
        if (edge.getSourceVertex() < edge.getTargetVertex())
            shape.edges.emplace_back(computer.vertices[edge.getSourceVertex()], computer.vertices[edge.getTargetVertex()]);
    }
    shape.faces = std::move(faces);
}

std::shared_ptr<Shape> buildMeshShape(const MeshCollider& m, Vector3 scale) {
    auto shape = std::make_shared<Shape>();
    const Mesh* mesh = m.mesh().get();
    if (!mesh || mesh->vertexCount() == 0) {
        shape->collision = std::make_unique<btSphereShape>(0);
        shape->empty = true;
        return shape;
    }
    shape->mesh = m.mesh();
    shape->meshVersion = mesh->version();
    if (m.convex()) {
        auto hull = std::make_unique<btConvexHullShape>();
        std::vector<Vector3> points = mesh->vertices();
        std::sort(points.begin(), points.end(), [](Vector3 a, Vector3 b) {
            return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
        });
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (Vector3 p : points) hull->addPoint(bt(p), false);
        hull->recalcLocalAabb();
        // The hull itself is the surface: a margin would grow it past the mesh.
        hull->setMargin(0);
        hull->setLocalScaling(bt(scale));
        findFeatures(*shape, *hull);
        shape->collision = std::move(hull);
        return shape;
    }
    shape->triangles = std::make_unique<btTriangleMesh>();
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        shape->triangles->addTriangle(bt(v[static_cast<size_t>(t[i])]), bt(v[static_cast<size_t>(t[i + 1])]),
                                      bt(v[static_cast<size_t>(t[i + 2])]), false);
    if (shape->triangles->getNumTriangles() == 0) {
        shape->triangles.reset();
        shape->collision = std::make_unique<btSphereShape>(0);
        shape->empty = true;
        return shape;
    }
    shape->tree = std::make_unique<btBvhTriangleMeshShape>(shape->triangles.get(), true);
    shape->collision = std::make_unique<btScaledBvhTriangleMeshShape>(shape->tree.get(), bt(scale));
    return shape;
}

void measure(Shape& shape) {
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    shape.collision->getAabb(identity, lo, hi);
    shape.centre = fromBt((lo + hi) * 0.5f);
    shape.extents = fromBt((hi - lo) * 0.5f);
}

void buildShape(ColliderBody& body, Vector3 scale, ShapeCache& cache) {
    const Collider& c = *body.owner;
    body.center = Vector3::zero();
    body.shapeDirty = false;
    if (c.kind() == Collider::Kind::Mesh) {
        const auto& m = static_cast<const MeshCollider&>(c);
        if (m.mesh() && m.mesh()->vertexCount() > 0) {
            if (auto shared = cache.find(m, scale)) {
                body.shape = std::move(shared);
                return;
            }
        }
        auto shape = buildMeshShape(m, scale);
        measure(*shape);
        if (!shape->mesh.expired()) cache.keep(m, scale, shape);
        body.shape = std::move(shape);
        return;
    }
    auto shape = std::make_shared<Shape>();
    if (c.kind() == Collider::Kind::Sphere) {
        const auto& s = static_cast<const SphereCollider&>(c);
        const float k = std::max({scale.x, scale.y, scale.z});
        shape->collision = std::make_unique<btSphereShape>(s.radius() * k);
        body.center = s.center();
    } else {
        const auto& b = static_cast<const BoxCollider&>(c);
        shape->collision = makeBox(Vector3::scale(b.size() * 0.5f, scale));
        body.center = b.center();
    }
    measure(*shape);
    body.shape = std::move(shape);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Placement

namespace {

// How far a box may be outgrown before it is redrawn: boxes are drawn this much larger, so a
// moving frame redraws its box every few steps instead of every step.
constexpr float kSlack = 0.4f;
// How far a member's box may be outgrown in its frame before it is redrawn.
constexpr float kLeafSlack = 0.05f;
// How far K may drift from the one members' boxes were drawn with, relative to its size.
constexpr float kTurnFreeDrift = 1e-3f;

float maxAbs(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Room for rounding between a point in the world and the same point in a frame's space.
float roundingRoom(float size) { return 1e-4f * (1 + size); }

// A parent's placement as the transform getters give it: its cached matrix, the product of the
// turns from it up and of the scales from it up. No parent: the world's own.
struct ParentPose {
    Matrix4x4 world;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // No scale above the parent stretches one axis more than another: K is then the parent's
    // scales alone, whatever the turns.
    bool evenAbove = false;
};

bool even(Vector3 s) { return s.x == s.y && s.y == s.z; }

ParentPose parentPose(const Transform* parent) {
    ParentPose p;
    if (!parent) return p;
    p.world = parent->localToWorldMatrix();
    p.rotation = parent->rotation();
    p.scale = parent->lossyScale();
    p.evenAbove = true;
    for (const Transform* n = parent->parent(); n && p.evenAbove; n = n->parent()) p.evenAbove = even(n->localScale());
    return p;
}

template <class Posed>
bool samePose(const Posed& f, const ParentPose& p) {
    return f.world == p.world && f.rotation == p.rotation && f.scale == p.scale;
}

// A frame's parent's placement from its group's and the parent's own values as of the last pass,
// worked out as the transform getters do.
ParentPose derivedPose(const Frame& f) {
    ParentPose p;
    if (!f.parent) return p;
    const Group& g = *f.group;
    p.evenAbove = g.even;
    if (!g.parent) {
        p.world = f.local;
        p.rotation = f.localRotation;
        p.scale = f.localScale;
    } else {
        p.world = g.world * f.local;
        p.rotation = g.rotation * f.localRotation;
        p.scale = Vector3::scale(g.scale, f.localScale);
    }
    return p;
}

// The frame with its placement brought up to its group's.
Frame& current(Frame& f) {
    if (f.poseAt != f.group->epoch) {
        const ParentPose p = derivedPose(f);
        f.world = p.world;
        f.rotation = p.rotation;
        f.scale = p.scale;
        f.inverseFresh = false;
        f.poseAt = f.group->epoch;
    }
    return f;
}

// Takes the parent's own values now (always when `fresh`); true when they changed.
bool takeLocal(Frame& f, bool fresh) {
    if (!f.parent) {
        f.local = Matrix4x4::identity();
        f.poseAt = 0;
        return fresh;
    }
    f.localSeen = f.parent->localChange();
    const Vector3 position = f.parent->localPosition(), scale = f.parent->localScale();
    const Quaternion rotation = f.parent->localRotation();
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!fresh && same(position, f.localPosition) && same(rotation, f.localRotation) && same(scale, f.localScale))
        return false;
    f.localPosition = position;
    f.localRotation = rotation;
    f.localScale = scale;
    f.local = Matrix4x4::trs(position, rotation, scale);
    f.poseAt = 0;
    return true;
}

Vector3 worldScale(Vector3 parentScale, const Transform& t) { return absolute(Vector3::scale(parentScale, t.localScale())); }

Vector3 worldPosition(const ColliderBody& body) {
    return body.loose ? body.loosePosition : current(*body.frame).world.multiplyPoint3x4(body.inParent);
}
Quaternion worldRotation(const ColliderBody& body) {
    return body.loose ? body.looseRotation : current(*body.frame).rotation * body.localRotation;
}
// The collision library's form is made only for the few bodies a query or a trigger tests.
btTransform placement(const ColliderBody& body) { return btTransform(bt(worldRotation(body)), bt(worldPosition(body))); }

template <class Posed>
const Matrix4x4& inverseOfPose(Posed& f) {
    if (!f.inverseFresh) {
        f.inverse = f.world.inverse();
        f.inverseFresh = true;
    }
    return f.inverse;
}
const Matrix4x4& inverseOf(Frame& f) { return inverseOfPose(current(f)); }
const Matrix4x4& inverseOf(Group& g) { return inverseOfPose(g); }

// Takes its transform's values now, placed by `p` (the parent's placement now).
void settle(ColliderBody& body, const ParentPose& p) {
    const Transform& t = *body.transform;
    body.localPosition = t.localPosition();
    body.localRotation = t.localRotation();
    body.localScale = t.localScale();
    body.inParent = body.localPosition + body.localRotation * Vector3::scale(body.localScale, body.center);
    body.loose = !samePose(current(*body.frame), p);
    if (body.loose) {
        body.loosePosition = p.world.multiplyPoint3x4(body.inParent);
        body.looseRotation = p.rotation * body.localRotation;
    }
}

// 3x3 matrices, row by row.
using Matrix3 = std::array<float, 9>;

Matrix3 linearPart(const Matrix4x4& m) {
    return {m.at(0, 0), m.at(0, 1), m.at(0, 2), m.at(1, 0), m.at(1, 1), m.at(1, 2), m.at(2, 0), m.at(2, 1), m.at(2, 2)};
}

Matrix3 product(const float* a, const float* b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

Matrix3 transposed(const Matrix3& m) { return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}; }

float size(const float* m) {
    float s = 0;
    for (int i = 0; i < 9; ++i) s += m[i] * m[i];
    return std::sqrt(s);
}

// False when it is (nearly) singular.
bool invert(const float* m, float* out) {
    const float c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8], c2 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    const float scale = size(m);
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-9f * scale * scale * scale)) return false;
    const float k = 1 / det;
    const float r[9] = {c0 * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
                        c1 * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
                        c2 * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k};
    std::copy(r, r + 9, out);
    return true;
}

// Takes the parent's placement; false when it is the one kept.
bool adopt(Frame& f, const ParentPose& p) {
    if (samePose(f, p)) return false;
    f.world = p.world;
    f.rotation = p.rotation;
    f.scale = p.scale;
    f.inverseFresh = false;
    // A turning tower: K is what it was when last looked at, to rounding.
    if (p.evenAbove && f.checkedEven && p.scale == f.checkedScale && !f.flat && !f.redraw) return true;
    f.checkedEven = p.evenAbove;
    f.checkedScale = p.scale;
    const Matrix3 k = product(transposed(linearPart(Matrix4x4::rotate(p.rotation))).data(), linearPart(f.world).data());
    float drift = 0;
    for (int i = 0; i < 9; ++i) drift += (k[i] - f.kept[i]) * (k[i] - f.kept[i]);
    if (f.flat || f.redraw || std::sqrt(drift) > kTurnFreeDrift * f.keptSize) {
        std::copy(k.begin(), k.end(), f.kept);
        f.keptSize = size(f.kept);
        f.flat = !invert(f.kept, f.unturn);
        // M - M0 = M0 (K0 - K) M: within the drift a box grows by at most this per unit of size.
        f.spread = f.flat ? 0 : 2 * kTurnFreeDrift * f.keptSize * size(f.unturn) * size(f.unturn);
        f.redraw = true;
    }
    return true;
}

// The box around a box taken through an affine matrix, with room for rounding.
btDbvtVolume mapBox(const Matrix4x4& m, const btVector3& lo, const btVector3& hi) {
    const Vector3 c = fromBt((lo + hi) * 0.5f), e = fromBt((hi - lo) * 0.5f);
    const Vector3 mc = m.multiplyPoint3x4(c);
    Vector3 me;
    for (int r = 0; r < 3; ++r)
        (&me.x)[r] = std::fabs(m.at(r, 0)) * e.x + std::fabs(m.at(r, 1)) * e.y + std::fabs(m.at(r, 2)) * e.z;
    const float room = roundingRoom(maxAbs(mc) + maxAbs(me));
    me = me + Vector3{room, room, room};
    return btDbvtVolume::FromMM(bt(mc - me), bt(mc + me));
}

// A shape's box (centre and half sizes in its own frame) through a 3x3 matrix, placed at `at`,
// grown by `grow` per unit of its size and with room for rounding.
btDbvtVolume shapeBox(Vector3 at, const Matrix3& m, Vector3 centre, Vector3 extents, float grow) {
    const Vector3 c = at + Vector3{m[0] * centre.x + m[1] * centre.y + m[2] * centre.z,
                                   m[3] * centre.x + m[4] * centre.y + m[5] * centre.z,
                                   m[6] * centre.x + m[7] * centre.y + m[8] * centre.z};
    Vector3 e;
    for (int r = 0; r < 3; ++r)
        (&e.x)[r] = std::fabs(m[r * 3]) * extents.x + std::fabs(m[r * 3 + 1]) * extents.y + std::fabs(m[r * 3 + 2]) * extents.z;
    const float room = grow * (extents.magnitude() + centre.magnitude()) + roundingRoom(maxAbs(c) + maxAbs(e));
    e = e + Vector3{room, room, room};
    return btDbvtVolume::FromMM(bt(c - e), bt(c + e));
}

// Its box in the world where it is now.
btDbvtVolume worldBox(const ColliderBody& body) {
    return shapeBox(worldPosition(body), linearPart(Matrix4x4::rotate(worldRotation(body))), body.shape->centre,
                    body.shape->extents, 0);
}

// Members' boxes kept in a list up to this many.
constexpr size_t kListedMost = 32;

// The box around a frame's members in its parent's space.
btDbvtVolume membersBox(const Frame& f) {
    if (f.treed) return f.tree.m_root->volume;
    btDbvtVolume v = f.boxes[0];
    for (const btDbvtVolume& b : f.boxes) Merge(v, b, v);
    return v;
}

// The box around a frame's members in the world.
btDbvtVolume worldBox(Frame& f) {
    if (!current(f).flat) {
        const btDbvtVolume v = membersBox(f);
        return mapBox(f.world, v.Mins(), v.Maxs());
    }
    btDbvtVolume v = worldBox(*f.members[0]);
    for (ColliderBody* body : f.members) Merge(v, worldBox(*body), v);
    return v;
}

// Takes its transform's placement; false when it is the one kept.
bool adopt(Group& g, const ParentPose& p, uint64_t epoch) {
    if (g.epoch != 0 && samePose(g, p)) return false;
    g.world = p.world;
    g.rotation = p.rotation;
    g.scale = p.scale;
    g.even = !g.parent || (p.evenAbove && even(g.parent->localScale()));
    g.inverseFresh = false;
    float unused[9];
    g.flat = !invert(linearPart(g.world).data(), unused);
    g.epoch = epoch;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The world

struct Contact {
    uint64_t key;
    Handle<Collider> a;  // the earlier of the two
    Handle<Collider> b;
};

// Frames or groups by their transform, empty ones too (pooled objects leave and come back under
// the same parents), sorted; those let go wait in `spare`. None is made again once a level's rings
// all had their turn.
template <class T>
struct ByTransform {
    std::vector<std::pair<const Transform*, T*>> entries;
    std::vector<std::unique_ptr<T>> store;
    std::vector<T*> spare;

    ByTransform() {
        entries.reserve(256);
        store.reserve(256);
        spare.reserve(256);
    }
    T& find(const Transform* key) {
        auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const auto& entry, const Transform* k) { return std::less<>()(entry.first, k); });
        if (at != entries.end() && at->first == key) return *at->second;
        if (spare.empty()) {
            store.push_back(std::make_unique<T>());
            spare.push_back(store.back().get());
        }
        T* made = spare.back();
        spare.pop_back();
        made->parent = key;
        entries.insert(at, {key, made});
        return *made;
    }
    // Those left empty by a scene that went are let go once they are many.
    template <class Empty>
    void dropEmpty(size_t busy, Empty empty) {
        const size_t idle = entries.size() - busy;
        if (idle <= 64 || idle * 2 <= entries.size()) return;
        std::erase_if(entries, [&](const auto& entry) {
            if (!empty(*entry.second)) return false;
            spare.push_back(entry.second);
            return true;
        });
    }
};

struct PhysicsWorld::Impl {
    // The groups' boxes in the world; each group keeps its frames' boxes in its own space, each
    // frame its members' boxes in its parent's space.
    btDbvt tree;
    bool treeChanged = false;
    ByTransform<Frame> frames;
    ByTransform<Group> groups;
    uint64_t nextEpoch = 1;
    // The frames and groups with members, which each pass brings to their parents.
    std::vector<Frame*> busy;
    std::vector<Group*> busyGroups;
    // Boxes to redraw before the next query: a level's build adds hundreds of colliders to a few
    // frames between two passes.
    std::vector<Frame*> staleFrames;
    std::vector<Group*> staleGroups;
    // Bodies to look at in the next pass (the first on each changed transform), and the pass's
    // scratch lists.
    std::vector<ColliderBody*> queued;
    std::vector<ColliderBody*> looking;
    std::vector<ColliderBody*> touched;
    std::vector<ColliderBody*> reparented;
    std::vector<Frame*> moving;
    std::vector<Frame*> restaged;
    int live = 0;
    ShapeCache shapes;
    std::vector<ColliderBody*> triggers;
    uint64_t nextSequence = 1;

    // The queries' sphere.
    Shape probe;
    // Whether pairs may be settled from faces, and how many went to the general search (tests
    // compare both ways).
    bool shortcuts = true;
    long long searches = 0;
    bool groupsTurnWhole = true;
    long long framesPlaced = 0;
    long long parentsRead = 0;
    std::vector<ColliderBody*> hits;

    std::vector<Contact> touching;
    std::vector<Contact> next;
    std::vector<Contact> exits;
    std::vector<Contact> enters;

    Impl() {
        probe.collision = std::make_unique<btSphereShape>(1);
        for (auto* list : {&queued, &looking, &touched, &reparented, &hits}) list->reserve(64);
        for (auto* list : {&busy, &moving, &restaged, &staleFrames}) list->reserve(256);
        busyGroups.reserve(64);
        staleGroups.reserve(64);
        touching.reserve(32);
        next.reserve(32);
        exits.reserve(32);
        enters.reserve(32);
    }

    static void changed(void* cookie);
    bool touches(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb);

    void enqueue(ColliderBody& body) {
        if (body.queued) return;
        body.queued = true;
        queued.push_back(&body);
    }

    void restage(Frame& f) {
        if (f.restaged) return;
        f.restaged = true;
        restaged.push_back(&f);
    }
    void staleFrame(Frame& f) {
        if (f.stale) return;
        f.stale = true;
        staleFrames.push_back(&f);
    }
    void staleGroup(Group& g) {
        if (g.stale) return;
        g.stale = true;
        staleGroups.push_back(&g);
    }

    // A frame taking its first member joins the group of its parent's parent now.
    void joinGroup(Frame& f) {
        const Transform* above = f.parent ? f.parent->parent() : nullptr;
        Group& g = groups.find(above);
        if (g.frames.empty()) {
            g.epoch = 0;
            adopt(g, parentPose(above), nextEpoch++);
            g.busyAt = busyGroups.size();
            busyGroups.push_back(&g);
        }
        f.group = &g;
        f.groupAt = g.frames.size();
        g.frames.push_back(&f);
        f.poseAt = 0;
    }

    void leaveGroup(Frame& f) {
        Group& g = *f.group;
        if (f.groupLeaf) g.tree.remove(f.groupLeaf);
        f.groupLeaf = nullptr;
        g.frames.back()->groupAt = f.groupAt;
        g.frames[f.groupAt] = g.frames.back();
        g.frames.pop_back();
        f.group = nullptr;
        if (!g.frames.empty()) return;
        busyGroups.back()->busyAt = g.busyAt;
        busyGroups[g.busyAt] = busyGroups.back();
        busyGroups.pop_back();
        if (g.leaf) {
            tree.remove(g.leaf);
            g.leaf = nullptr;
            treeChanged = true;
        }
    }

    // Its box in the frame's space: where its shape's box is taken by its own turn in the frame
    // (a loose one: by the inverse of the frame's matrix).
    void drawLeaf(Frame& f, ColliderBody& body) {
        btDbvtVolume v;
        if (f.flat) {
            v = btDbvtVolume::FromCR(bt(body.inParent), 0);
        } else if (body.loose) {
            const Matrix4x4& inverse = inverseOf(f);
            const Matrix3 m = product(linearPart(inverse).data(), linearPart(Matrix4x4::rotate(body.looseRotation)).data());
            v = shapeBox(inverse.multiplyPoint3x4(body.loosePosition), m, body.shape->centre, body.shape->extents, 0);
        } else {
            const Matrix3 m = product(f.unturn, linearPart(Matrix4x4::rotate(body.localRotation)).data());
            v = shapeBox(body.inParent, m, body.shape->centre, body.shape->extents, f.spread);
        }
        f.boxes[body.slot] = v;
        if (!f.treed && f.members.size() > kListedMost) {
            f.treed = true;
            for (ColliderBody* member : f.members) {
                btDbvtVolume grown = f.boxes[member->slot];
                grown.Expand(btVector3(kLeafSlack, kLeafSlack, kLeafSlack));
                member->leaf = f.tree.insert(grown, member);
            }
        } else if (body.leaf) {
            f.tree.update(body.leaf, v, kLeafSlack);
        } else if (f.treed) {
            v.Expand(btVector3(kLeafSlack, kLeafSlack, kLeafSlack));
            body.leaf = f.tree.insert(v, &body);
        }
    }

    // Members' boxes are redrawn when the frame's scales or skew changed.
    void redraw(Frame& f) {
        if (!f.redraw) return;
        f.redraw = false;
        for (ColliderBody* body : f.members) drawLeaf(f, *body);
    }

    // A frame's box in its group's space: its members' box through its parent's own matrix,
    // which a turn of the group leaves alone.
    void drawFrame(Frame& f) {
        if (f.members.empty()) return;
        Group& g = *f.group;
        btDbvtVolume v;
        if (g.flat) {
            v = worldBox(f);
        } else if (current(f).flat) {
            const btDbvtVolume inWorld = worldBox(f);
            v = mapBox(inverseOf(g), inWorld.Mins(), inWorld.Maxs());
        } else {
            const btDbvtVolume members = membersBox(f);
            v = mapBox(f.local, members.Mins(), members.Maxs());
        }
        if (f.groupLeaf) {
            g.tree.update(f.groupLeaf, v, kLeafSlack);
        } else {
            v.Expand(btVector3(kLeafSlack, kLeafSlack, kLeafSlack));
            f.groupLeaf = g.tree.insert(v, &f);
        }
        staleGroup(g);
    }

    void drawGroup(Group& g) {
        if (g.frames.empty()) return;
        btDbvtVolume v;
        if (g.flat) {
            v = worldBox(*g.frames[0]);
            for (Frame* f : g.frames) Merge(v, worldBox(*f), v);
        } else {
            v = mapBox(g.world, g.tree.m_root->volume.Mins(), g.tree.m_root->volume.Maxs());
        }
        if (g.leaf) {
            if (tree.update(g.leaf, v, kSlack)) treeChanged = true;
        } else {
            v.Expand(btVector3(kSlack, kSlack, kSlack));
            g.leaf = tree.insert(v, &g);
            treeChanged = true;
        }
    }

    // Boxes changed since the last query are redrawn, frames first.
    void drawStale() {
        for (Frame* f : staleFrames) {
            f->stale = false;
            drawFrame(*f);
        }
        staleFrames.clear();
        for (Group* g : staleGroups) {
            g->stale = false;
            drawGroup(*g);
        }
        staleGroups.clear();
    }

    // Into the frame of its parent now, placed where it is now.
    void join(ColliderBody& body, const ParentPose& p) {
        Transform& t = *body.transform;
        Frame& f = frames.find(t.parent());
        if (f.members.empty()) {
            takeLocal(f, true);
            joinGroup(f);
            adopt(f, derivedPose(f));
            f.poseAt = f.group->epoch;
            f.busyAt = busy.size();
            busy.push_back(&f);
        }
        body.frame = &f;
        settle(body, p);
        body.slot = f.members.size();
        f.members.push_back(&body);
        f.boxes.push_back(btDbvtVolume::FromCR(bt(body.inParent), 0));
        redraw(f);
        drawLeaf(f, body);
        staleFrame(f);
        if (t.changeListener() == &changed) {
            auto* first = static_cast<ColliderBody*>(t.changeListenerCookie());
            body.nextOnTransform = first->nextOnTransform;
            first->nextOnTransform = &body;
        } else {
            body.nextOnTransform = nullptr;
            t.setChangeListener(&changed, &body);
        }
        // Loose until the next pass places it with its frame. Only the first body on a
        // transform is ever queued: it stands for all of them.
        if (body.loose) enqueue(*static_cast<ColliderBody*>(t.changeListenerCookie()));
    }

    void leave(ColliderBody& body) {
        Frame& f = *body.frame;
        if (body.leaf) f.tree.remove(body.leaf);
        body.leaf = nullptr;
        body.frame = nullptr;
        ColliderBody* last = f.members.back();
        f.members[body.slot] = last;
        f.boxes[body.slot] = f.boxes.back();
        last->slot = body.slot;
        f.members.pop_back();
        f.boxes.pop_back();
        if (f.members.empty()) {
            f.treed = false;
            busy.back()->busyAt = f.busyAt;
            busy[f.busyAt] = busy.back();
            busy.pop_back();
            leaveGroup(f);
        }
        // Off its transform's list; the next one on it takes the listener, and the queue place.
        Transform& t = *body.transform;
        auto* first = static_cast<ColliderBody*>(t.changeListenerCookie());
        if (first == &body) {
            t.setChangeListener(body.nextOnTransform ? &changed : nullptr, body.nextOnTransform);
        } else {
            ColliderBody* before = first;
            while (before->nextOnTransform != &body) before = before->nextOnTransform;
            before->nextOnTransform = body.nextOnTransform;
        }
        ColliderBody* heir = first == &body ? body.nextOnTransform : first;
        body.nextOnTransform = nullptr;
        if (body.queued) {
            body.queued = false;
            std::erase(queued, &body);
            if (heir) enqueue(*heir);
        }
    }

    // Brings a group to where its transform is now. Where that only turns it, its frames' scales
    // and skew stay as they were (see adopt): their placements follow when first needed.
    void sync(Group& g) {
        if (!g.parent) return;
        const bool wasFlat = g.flat;
        if (!adopt(g, parentPose(g.parent), nextEpoch++)) return;
        staleGroup(g);
        for (Frame* f : g.frames) {
            const bool turned = groupsTurnWhole && !wasFlat && !g.flat && g.even && f->checkedEven && !f->flat &&
                                !f->redraw && Vector3::scale(g.scale, f->localScale) == f->checkedScale;
            if (!turned) restage(*f);
        }
    }

    // Brings a frame to where its parent is now, and its members with it.
    void sync(Frame& f) {
        // Its scale as of the last pass: a turn since leaves it as it was.
        const Vector3 formerScale = f.scale;
        ++framesPlaced;
        adopt(f, derivedPose(f));
        f.poseAt = f.group->epoch;
        redraw(f);
        if (!(formerScale == f.scale))
            for (ColliderBody* body : f.members) touched.push_back(body);
        staleFrame(f);
    }

    // Brings a body whose transform changed to its values now, in its frame as of this pass.
    void resettle(ColliderBody& body) {
        Frame& f = current(*body.frame);
        const Transform& t = *body.transform;
        const Vector3 scale = worldScale(f.scale, t);
        if (body.shapeDirty || !(scale == body.scale)) {
            body.scale = scale;
            buildShape(body, scale, shapes);
        }
        settle(body, ParentPose{f.world, f.rotation, f.scale});
        drawLeaf(f, body);
        staleFrame(f);
    }

    void syncAll() {
        // The bodies whose transforms changed since the last pass: those under another parent now
        // leave their frames first, so that no frame is left to read a parent that may be gone.
        looking.swap(queued);
        for (ColliderBody* first : looking) {
            first->queued = false;
            for (ColliderBody *body = first, *next; body; body = next) {
                next = body->nextOnTransform;
                if (body->transform->parent() == body->frame->parent) {
                    touched.push_back(body);
                } else {
                    leave(*body);
                    reparented.push_back(body);
                }
            }
        }
        looking.clear();
        // Frames whose parent went under another one move to that one's group; those whose
        // parent's own values changed are placed again. Only then are groups read: a group's
        // transform may be gone once no frame's parent is under it.
        for (Frame* f : busy) {
            if (!f->parent) continue;
            // A parent whose stamp stayed has its values and its place in the tree as read.
            if (groupsTurnWhole && f->parent->localChange() == f->localSeen) continue;
            ++parentsRead;
            if (f->parent->parent() != f->group->parent)
                moving.push_back(f);
            else if (takeLocal(*f, false))
                restage(*f);
        }
        for (Frame* f : moving) {
            leaveGroup(*f);
            takeLocal(*f, true);
            joinGroup(*f);
            restage(*f);
        }
        moving.clear();
        for (Group* g : busyGroups) sync(*g);
        for (Frame* f : restaged) {
            f->restaged = false;
            if (!f->members.empty()) sync(*f);
        }
        restaged.clear();
        for (ColliderBody* body : touched)
            if (body->frame) resettle(*body);
        touched.clear();
        for (ColliderBody* body : reparented) join(*body, parentPose(body->transform->parent()));
        reparented.clear();
        drawStale();
        frames.dropEmpty(busy.size(), [](const Frame& f) { return f.members.empty(); });
        groups.dropEmpty(busyGroups.size(), [](const Group& g) { return g.frames.empty(); });
    }
};

void PhysicsWorld::Impl::changed(void* cookie) {
    PhysicsWorld::get().m_Impl->enqueue(*static_cast<ColliderBody*>(cookie));
}

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed, like the object world: colliders dying at process exit still find it.
    static PhysicsWorld* world = new PhysicsWorld();
    static ResetOnTestReset reset{"PhysicsWorld", [] { world->reset(); }};
    static FrameSystem pass{FramePoint::FixedStep, "physics", [] { world->runPass(); }};
    return *world;
}

PhysicsWorld::PhysicsWorld() : m_Impl(std::make_unique<Impl>()) {}

void PhysicsWorld::reset() {
    m_Impl->touching.clear();
    m_Impl->next.clear();
    m_Impl->exits.clear();
    m_Impl->enters.clear();
    m_Impl->shortcuts = true;
    m_Impl->groupsTurnWhole = true;
}

int PhysicsWorld::count() const { return m_Impl->live; }
void PhysicsWorld::setShortcuts(bool on) { m_Impl->shortcuts = on; }
long long PhysicsWorld::searches() const { return m_Impl->searches; }
void PhysicsWorld::setGroupsTurnWhole(bool on) { m_Impl->groupsTurnWhole = on; }
long long PhysicsWorld::framesPlaced() const { return m_Impl->framesPlaced; }
long long PhysicsWorld::parentsRead() const { return m_Impl->parentsRead; }

void PhysicsWorld::add(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body) {
        body = new ColliderBody();
        body->owner = &collider;
        body->transform = &collider.transform();
        collider.m_Body = body;
    }
    if (body->inWorld) return;
    const ParentPose p = parentPose(collider.transform().parent());
    const Vector3 scale = worldScale(p.scale, collider.transform());
    // A collider enabled again keeps the shape it had unless its settings or its scale changed
    // meanwhile: pooled objects go off and on all the time, and a hull takes allocations to build.
    if (body->shapeDirty || !body->shape || !(scale == body->scale)) {
        body->scale = scale;
        buildShape(*body, body->scale, m_Impl->shapes);
    }
    body->trigger = collider.isTrigger();
    m_Impl->join(*body, p);
    body->inWorld = true;
    body->sequence = m_Impl->nextSequence++;
    ++m_Impl->live;
    if (body->trigger) m_Impl->triggers.push_back(body);
}

void PhysicsWorld::remove(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return;
    m_Impl->leave(*body);
    body->inWorld = false;
    --m_Impl->live;
    if (body->trigger) std::erase(m_Impl->triggers, body);
}

void PhysicsWorld::release(Collider& collider) {
    remove(collider);
    delete collider.m_Body;
    collider.m_Body = nullptr;
}

void PhysicsWorld::rebuildShape(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body) return;
    if (!body->inWorld) {
        body->shapeDirty = true;
        return;
    }
    buildShape(*body, body->scale, m_Impl->shapes);
    // Placed where it is now, as when it joined.
    m_Impl->leave(*body);
    m_Impl->join(*body, parentPose(collider.transform().parent()));
}

void PhysicsWorld::triggerChanged(Collider& collider) {
    ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return;
    // Its pairs were formed under the old groups: leave and join again.
    remove(collider);
    add(collider);
}

Bounds PhysicsWorld::bounds(const Collider& collider) const {
    const ColliderBody* body = collider.m_Body;
    if (!body || !body->inWorld) return {};
    btVector3 lo, hi;
    body->shape->collision->getAabb(placement(*body), lo, hi);
    return Bounds::fromMinMax(fromBt(lo), fromBt(hi));
}

void PhysicsWorld::syncTransforms() { m_Impl->syncAll(); }

// ---------------------------------------------------------------------------------------------
// [SECTION] Touch tests

namespace {

// Whether two convex shapes touch: the distance between their cores (shapes without margins) is
// within their margins, or the cores overlap. No contact points are made, so a deep overlap
// costs no more than a near miss.
bool convexTouch(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
    btGjkEpaSolver2::sResults r;
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r))
        return r.distance <= a->getMargin() + b->getMargin() + 1e-6f;
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

// Tests a convex shape against the triangles of a mesh near it, in the mesh's own space.
struct TriangleTouch : btTriangleCallback {
    const btConvexShape* convex;
    btTransform convexInMesh;
    bool touching = false;
    void processTriangle(btVector3* v, int, int) override {
        if (touching) return;
        btTriangleShape triangle(v[0], v[1], v[2]);
        triangle.setMargin(0);
        btTransform identity;
        identity.setIdentity();
        touching = convexTouch(convex, convexInMesh, &triangle, identity);
    }
};

bool meshTouch(const btConcaveShape* mesh, const btTransform& tm, const btConvexShape* convex, const btTransform& tc) {
    TriangleTouch test;
    test.convex = convex;
    test.convexInMesh = tm.inverse() * tc;
    btVector3 lo, hi;
    convex->getAabb(test.convexInMesh, lo, hi);
    mesh->processAllTriangles(&test, lo, hi);
    return test.touching;
}

bool touch(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb) {
    const bool concaveA = a->isConcave(), concaveB = b->isConcave();
    if (!concaveA && !concaveB)
        return convexTouch(static_cast<const btConvexShape*>(a), ta, static_cast<const btConvexShape*>(b), tb);
    // Two triangle meshes have no inside to overlap in.
    if (concaveA && concaveB) return false;
    if (concaveA) return meshTouch(static_cast<const btConcaveShape*>(a), ta, static_cast<const btConvexShape*>(b), tb);
    return meshTouch(static_cast<const btConcaveShape*>(b), tb, static_cast<const btConvexShape*>(a), ta);
}

// Whether a sphere touches a solid hull, told from the hull's faces and edges where the answer is
// clear by `band`: 1 or 0, or -1 where only the general search can tell (near the touching
// distance). `centre` is in the hull's frame; `reach` is the distance from it to the hull at
// which the search counts a touch.
int sphereOnHull(const Shape& hull, const btVector3& centre, float reach, float band) {
    float top = -BT_LARGE_FLOAT;
    for (const Plane& face : hull.faces) {
        const float out = face.normal.dot(centre) - face.offset;
        // A face it is further out from than it reaches: the hull lies behind that plane.
        if (out > reach + band) return 0;
        top = std::max(top, out);
    }
    if (top <= -band) return 1;
    if (top <= 0) return reach > 2 * band ? 1 : -1;
    // Outside: the hull's nearest point is the foot on a face it stands over, or on an edge. The
    // answer is 1 as soon as one of them is nearer than the band, whatever the others give.
    float nearest = BT_LARGE_FLOAT;
    for (const Plane& face : hull.faces) {
        const float out = face.normal.dot(centre) - face.offset;
        if (out <= 0 || out * out >= nearest) continue;
        const btVector3 foot = centre - face.normal * out;
        bool over = true;
        for (const Plane& other : hull.faces)
            if (&other != &face && other.normal.dot(foot) - other.offset > 0) {
                over = false;
                break;
            }
        if (over) nearest = out * out;
    }
    if (std::sqrt(nearest) < reach - band) return 1;
    // The hull lies behind the plane `top` was measured from, so no edge is nearer than `top`,
    // less what rounding takes off an edge's measure (a far smaller share of the coordinates than
    // `room`). A foot within the band then leaves the answer to the general search whatever the
    // edges give, as a ball resting on a face does.
    const float size = maxAbs(fromBt(centre)) + maxAbs(hull.centre) + maxAbs(hull.extents);
    const float room = 1e-5f * (1 + size);
    if (std::sqrt(nearest) <= reach + band && top - room >= reach - band) return -1;
    for (const auto& [a, b] : hull.edges) {
        const btVector3 along = b - a;
        const float t = std::clamp(along.dot(centre - a) / along.length2(), 0.0f, 1.0f);
        nearest = std::min(nearest, (a + along * t - centre).length2());
        if (std::sqrt(nearest) < reach - band) return 1;
    }
    const float distance = std::sqrt(nearest);
    if (distance > reach + band) return 0;
    if (distance < reach - band) return 1;
    return -1;
}

// The general search stops within a ten-thousandth of the distance it measures, calls shapes
// under a ten-thousandth apart touching, and its placements round with their distance from the
// origin: answers this far from its own are left to it.
float searchBand(float reach, float far) { return 2e-4f + 2e-4f * reach + 1e-5f * far; }

bool isSphere(const Shape& s) { return s.collision->getShapeType() == SPHERE_SHAPE_PROXYTYPE; }

int sphereShortcut(const Shape& sphere, const btTransform& ts, const Shape& hull, const btTransform& th) {
    if (hull.faces.empty()) return -1;
    // As the general test sums them: a sphere is its centre grown by its margin.
    const float reach = sphere.collision->getMargin() + hull.collision->getMargin() + 1e-6f;
    const btVector3& centre = ts.getOrigin();
    const float far = maxAbs(fromBt(centre)) + maxAbs(hull.centre) + maxAbs(hull.extents) + reach;
    return sphereOnHull(hull, th.invXform(centre), reach, searchBand(reach, far));
}

// Pairs of a sphere and a solid hull are mostly settled from the hull's faces.
int shortcut(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
    if (isSphere(a)) return sphereShortcut(a, ta, b, tb);
    if (isSphere(b)) return sphereShortcut(b, tb, a, ta);
    return -1;
}

// Whether a sphere reaches the shape's box in the shape's own frame.
bool sphereNearShape(const btVector3& center, float radius, const btCollisionShape& shape, const btTransform& placed) {
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    shape.getAabb(identity, lo, hi);
    const btVector3 local = placed.invXform(center);
    btVector3 nearest = local;
    nearest.setMax(lo);
    nearest.setMin(hi);
    return (nearest - local).length2() <= radius * radius + 1e-6f;
}

// The leaves under `node` whose boxes meet `box`. The library's own walk allocates its stack on
// every call; this one keeps it on the call stack.
template <class Visit>
void visitLeaves(const btDbvtNode* node, const btDbvtVolume& box, Visit&& visit) {
    if (!node) return;
    std::array<const btDbvtNode*, 64> stack;
    size_t depth = 0;
    stack[depth++] = node;
    while (depth > 0) {
        const btDbvtNode* n = stack[--depth];
        if (!Intersect(n->volume, box)) continue;
        if (n->isleaf()) {
            visit(n);
        } else if (depth + 2 > stack.size()) {
            // Deeper than a fair tree ever grows: the rest by recursion.
            visitLeaves(n->childs[0], box, visit);
            visitLeaves(n->childs[1], box, visit);
        } else {
            stack[depth++] = n->childs[0];
            stack[depth++] = n->childs[1];
        }
    }
}

// The members whose boxes meet `box` (in the parent's space).
template <class Visit>
void visitMembers(const Frame& f, const btDbvtVolume& box, Visit&& visit) {
    if (f.treed) {
        visitLeaves(f.tree.m_root, box, [&](const btDbvtNode* leaf) { visit(static_cast<ColliderBody*>(leaf->data)); });
        return;
    }
    for (size_t i = 0; i < f.boxes.size(); ++i)
        if (Intersect(f.boxes[i], box)) visit(f.members[i]);
}

// The bodies whose boxes may meet a world box, filtered by group: the frames whose boxes meet it,
// then their members whose boxes meet it taken into the frame's space.
struct BoxGather {
    std::vector<ColliderBody*>* out;
    btDbvtVolume box;
    int mask;
    const ColliderBody* skip = nullptr;
    bool groupBoxes = true;

    void take(ColliderBody* body) {
        if (body != skip && !body->shape->empty && ((body->trigger ? kTrigger : kSolid) & mask)) out->push_back(body);
    }
    void Process(Frame& f) {
        if (current(f).flat) {
            for (ColliderBody* body : f.members)
                if (Intersect(box, worldBox(*body))) take(body);
            return;
        }
        visitMembers(f, mapBox(inverseOf(f), box.Mins(), box.Maxs()), [this](ColliderBody* body) { take(body); });
    }
    void Process(const btDbvtNode* node) {
        Group& g = *static_cast<Group*>(node->data);
        if (g.flat || !groupBoxes) {
            for (Frame* f : g.frames)
                if (Intersect(box, worldBox(*f))) Process(*f);
            return;
        }
        visitLeaves(g.tree.m_root, mapBox(inverseOf(g), box.Mins(), box.Maxs()),
                    [this](const btDbvtNode* leaf) { Process(*static_cast<Frame*>(leaf->data)); });
    }
    void run(const btDbvt& frames) {
        visitLeaves(frames.m_root, box, [this](const btDbvtNode* leaf) { Process(leaf); });
    }
};

}  // namespace

bool PhysicsWorld::Impl::touches(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
    const int settled = shortcuts ? shortcut(a, ta, b, tb) : -1;
    if (settled >= 0) return settled == 1;
    ++searches;
    return touch(a.collision.get(), ta, b.collision.get(), tb);
}

namespace {

uint64_t pairKey(const ColliderBody& a, const ColliderBody& b) {
    const uint64_t lo = std::min(a.sequence, b.sequence), hi = std::max(a.sequence, b.sequence);
    return (lo << 32) ^ hi;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Triggers

void PhysicsWorld::runPass() {
    Impl& m = *m_Impl;
    syncTransforms();
    // Boxes redrawn in place leave the tree lopsided over time; a little rebalancing each pass
    // that changed it.
    if (m.treeChanged) {
        m.tree.optimizeIncremental(1 + m.tree.m_leaves / 50);
        m.treeChanged = false;
    }

    // Pairs are found from the triggers' side: a few box queries instead of the broadphase
    // pairing every moving segment with its neighbours.
    m.next.clear();
    for (ColliderBody* trigger : m.triggers) {
        if (trigger->shape->empty) continue;
        const btTransform at = placement(*trigger);
        btVector3 lo, hi;
        trigger->shape->collision->getAabb(at, lo, hi);
        m.hits.clear();
        BoxGather gather;
        gather.out = &m.hits;
        gather.groupBoxes = m.groupsTurnWhole;
        gather.box = btDbvtVolume::FromMM(lo, hi);
        gather.mask = kSolid | kTrigger;
        gather.skip = trigger;
        gather.run(m.tree);
        for (ColliderBody* other : m.hits) {
            // Two triggers meet from both sides; the earlier one keeps the pair.
            if (other->owner->isTrigger() && other->sequence < trigger->sequence) continue;
            if (!m.touches(*trigger->shape, at, *other->shape, placement(*other)))
                continue;
            ColliderBody* a = trigger;
            ColliderBody* b = other;
            if (a->sequence > b->sequence) std::swap(a, b);
            m.next.push_back(Contact{pairKey(*a, *b), Handle<Collider>(a->owner), Handle<Collider>(b->owner)});
        }
    }
    std::sort(m.next.begin(), m.next.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });

    m.exits.clear();
    m.enters.clear();
    size_t i = 0, j = 0;
    while (i < m.touching.size() || j < m.next.size()) {
        if (j == m.next.size() || (i < m.touching.size() && m.touching[i].key < m.next[j].key)) {
            m.exits.push_back(m.touching[i++]);
        } else if (i == m.touching.size() || m.next[j].key < m.touching[i].key) {
            m.enters.push_back(m.next[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(m.touching, m.next);

    // Listeners may enable, disable or destroy colliders; nothing of the collision library is
    // walked from here on, and each side is tested before it is told.
    for (Contact& c : m.exits) {
        if (Collider* a = c.a.get()) a->m_Exited.emit(c.b.get());
        if (Collider* b = c.b.get()) b->m_Exited.emit(c.a.get());
    }
    for (Contact& c : m.enters) {
        Collider* a = c.a.get();
        Collider* b = c.b.get();
        if (!a || !b) continue;
        a->m_Entered.emit(b);
        if ((b = c.b.get()) && (a = c.a.get())) b->m_Entered.emit(a);
    }
    m.exits.clear();
    m.enters.clear();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Queries

int PhysicsWorld::overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results,
                                LayerMask layers, TriggerQuery triggers) {
    if (results.empty() || !(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) ||
        !std::isfinite(center.y) || !std::isfinite(center.z))
        return 0;
    Impl& m = *m_Impl;
    m.drawStale();
    static_cast<btSphereShape&>(*m.probe.collision).setUnscaledRadius(radius);
    btTransform at;
    at.setIdentity();
    at.setOrigin(bt(center));
    const btVector3 reach(radius, radius, radius);
    m.hits.clear();
    BoxGather gather;
    gather.out = &m.hits;
    gather.groupBoxes = m.groupsTurnWhole;
    gather.box = btDbvtVolume::FromMM(bt(center) - reach, bt(center) + reach);
    gather.mask = triggers == TriggerQuery::Collide ? (kSolid | kTrigger) : kSolid;
    gather.run(m.tree);
    std::sort(m.hits.begin(), m.hits.end(), [](const ColliderBody* a, const ColliderBody* b) { return a->sequence < b->sequence; });
    size_t n = 0;
    for (ColliderBody* body : m.hits) {
        if (n == results.size()) break;
        if (!layers.contains(body->transform->sceneObject().layer())) continue;
        const btTransform placed = placement(*body);
        // Turned segments' world boxes overlap their neighbours'; their own boxes do not.
        if (!sphereNearShape(bt(center), radius, *body->shape->collision, placed)) continue;
        if (m.touches(m.probe, at, *body->shape, placed))
            results[n++] = Handle<Collider>(body->owner);
    }
    return static_cast<int>(n);
}

}  // namespace detail

int Physics::overlapSphere(Vector3 center, float radius, std::span<Handle<Collider>> results, LayerMask layers,
                           TriggerQuery triggers) {
    return detail::PhysicsWorld::get().overlapSphere(center, radius, results, layers, triggers);
}

void Physics::syncTransforms() { detail::PhysicsWorld::get().syncTransforms(); }

int Physics::colliderCount() { return detail::PhysicsWorld::get().count(); }

void detail::runPhysicsPass() { detail::PhysicsWorld::get().runPass(); }

}  // namespace engine
