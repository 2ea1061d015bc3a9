#include "engine/core/SceneObject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    m_Owner->setParent(parent ? &parent->sceneObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return m_Owner->childCount(); }

Transform* Transform::child(int index) const {
    SceneObject* c = m_Owner->child(index);
    return c ? &c->m_Transform : nullptr;
}

Quaternion Transform::rotation() const {
    const uint64_t at = changedAt();
    if (m_RotationAt != at) {
        const Transform* p = parent();
        m_Rotation = p ? p->rotation() * localRotation() : localRotation();
        m_RotationAt = at;
    }
    return m_Rotation;
}

Vector3 Transform::lossyScale() const {
    const uint64_t at = changedAt();
    if (m_ScaleAt != at) {
        const Transform* p = parent();
        m_LossyScale = p ? Vector3::scale(p->lossyScale(), m_LocalScale) : m_LocalScale;
        m_ScaleAt = at;
    }
    return m_LossyScale;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    const uint64_t at = changedAt();
    if (m_WorldAt != at) {
        const Transform* p = parent();
        m_World = p ? p->localToWorldMatrix() * localMatrix() : localMatrix();
        m_WorldAt = at;
    }
    return m_World;
}

Vector3 Transform::transformPoint(Vector3 local) const { return localToWorldMatrix().multiplyPoint3x4(local); }

namespace {

// Four float lanes, the last one spare. The levels of an inverse take a vector at a time; each
// lane does the very operations of the scalar arithmetic in the same order (the point less the
// position, Quaternion * Vector3 with the inverse turn, a division per axis), so the bits are
// those of the scalar code.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));

Lanes lanes(Vector3 v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
Lanes yzx(Lanes a) { return __builtin_shufflevector(a, a, 1, 2, 0, 3); }
Lanes zxy(Lanes a) { return __builtin_shufflevector(a, a, 2, 0, 1, 3); }

// One level down, ready to be applied: a transform's values as the lanes the arithmetic takes.
// The turn of a quaternion whose vector part is zero leaves a finite, nonzero point as it is (its
// terms are signed zeros, and adding a zero to a nonzero value is exact): such levels skip it for
// such points, which the top levels of a tower mostly are. A zero point component or one not
// finite takes the full arithmetic, where the zeros' signs matter. A division by 1 is exact, so a
// scale of 1 needs no care of its own; a scale of 0 maps to 0.
struct InverseLevel {
    Lanes position;
    // The inverse turn's vector part as the cross products take it, and w in every lane.
    Lanes turnYzx, turnZxy, w;
    Lanes scale;
    LaneMask zeroScale;
    bool keepsPlainPoints;
};

InverseLevel inverseLevel(Vector3 position, const Quaternion& rotation, Vector3 scale) {
    InverseLevel level;
    level.position = lanes(position);
    // rotation.inverse(): the vector part's signs flipped.
    const Lanes q{-rotation.x, -rotation.y, -rotation.z, 0.0f};
    level.turnYzx = yzx(q);
    level.turnZxy = zxy(q);
    level.w = Lanes{rotation.w, rotation.w, rotation.w, rotation.w};
    level.scale = Lanes{scale.x, scale.y, scale.z, 1.0f};
    level.zeroScale = level.scale == 0.0f;
    const uint32_t vectorBits = std::bit_cast<uint32_t>(rotation.x) | std::bit_cast<uint32_t>(rotation.y) |
                                std::bit_cast<uint32_t>(rotation.z);
    level.keepsPlainPoints = (vectorBits & 0x7fffffffu) == 0 && std::isfinite(rotation.w);
    return level;
}

Lanes intoLocal(Lanes inParent, const InverseLevel& level) {
    Lanes v = inParent - level.position;
    bool turns = !level.keepsPlainPoints;
    if (!turns) {
        const LaneMask magnitude = (LaneMask)v & 0x7fffffff;
        const LaneMask plain = (v != 0.0f) & ((Lanes)magnitude <= std::numeric_limits<float>::max());
        turns = !(plain[0] && plain[1] && plain[2]);
    }
    if (turns) {
        // rotation.inverse() * v, as Quaternion::operator*(Vector3) works it out: t is
        // cross(q, v) * 2, then v + t * w + cross(q, t).
        const Lanes t = (level.turnYzx * zxy(v) - level.turnZxy * yzx(v)) * 2.0f;
        v = v + t * level.w + (level.turnYzx * zxy(t) - level.turnZxy * yzx(t));
    }
    return (Lanes)((LaneMask)(v / level.scale) & ~level.zeroScale);
}

// The levels of the last transform a point was taken into, kept while nothing on its way to the
// root changes: the parts of one ring are moved one after another under the same parent.
constexpr int kKeptDepth = 16;
struct KeptInverse {
    const Transform* of = nullptr;
    uint64_t at = 0;
    int depth = 0;
    InverseLevel levels[kKeptDepth];  // root first
};
KeptInverse s_KeptInverse;

InverseLevel inverseLevel(const Transform& t) { return inverseLevel(t.localPosition(), t.localRotation(), t.localScale()); }

Vector3 applyKept(const KeptInverse& kept, Vector3 world) {
    Lanes v = lanes(world);
    for (int i = 0; i < kept.depth; ++i) v = intoLocal(v, kept.levels[i]);
    return {v[0], v[1], v[2]};
}

// Keeps the levels from the root down to `t` and takes the point through them. A chain deeper
// than they are kept takes the levels above the deepest kept ones first, then those. Out of line,
// so that the walk through kept levels stays short.
[[gnu::noinline]] Vector3 keepInverse(const Transform* t, uint64_t at, Vector3 world) {
    KeptInverse& kept = s_KeptInverse;
    kept.of = nullptr;
    const Transform* chain[kKeptDepth];
    int depth = 0;
    const Transform* top = t;
    for (; top && depth < kKeptDepth; top = top->parent()) chain[depth++] = top;
    if (top) {
        Lanes v = lanes(top->inverseTransformPoint(world));
        while (depth > 0) v = intoLocal(v, inverseLevel(*chain[--depth]));
        return {v[0], v[1], v[2]};
    }
    kept.of = t;
    kept.at = at;
    kept.depth = depth;
    for (int i = 0; i < depth; ++i) kept.levels[i] = inverseLevel(*chain[depth - 1 - i]);
    return applyKept(kept, world);
}

}  // namespace

Vector3 Transform::inverseTransformPoint(Vector3 world) const {
    // Level by level rather than through the inverse matrix, so a zero scale maps to 0 instead of
    // failing the whole inverse. A transform's change stamp is newer than any kept before it was
    // made, so a kept chain is never taken for another transform at the same address.
    const uint64_t at = changedAt();
    const KeptInverse& kept = s_KeptInverse;
    if (kept.of != this || kept.at != at) return keepInverse(this, at, world);
    return applyKept(kept, world);
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    if (!p) return m_LocalPosition;
    // What changedAt() would give, from the parent's newest change, which the parent's matrix
    // needs anyway.
    const uint64_t above = p->changedAt();
    if (m_WorldAt == std::max(m_ChangedAt, above)) return {m_World.at(0, 3), m_World.at(1, 3), m_World.at(2, 3)};
    // Only the translation column of parent x local, without making this object's matrix, which
    // a position set right after would throw away. Summed term by term in the product's order
    // (the local matrix's last row is 0 0 0 1), so it reads to the bit as the matrix would.
    const Matrix4x4& m = p->m_WorldAt == above ? p->m_World : p->localToWorldMatrix();
    const Vector3 l = m_LocalPosition;
    auto row = [&](int r) { return 0.0f + m.at(r, 0) * l.x + m.at(r, 1) * l.y + m.at(r, 2) * l.z + m.at(r, 3); };
    return {row(0), row(1), row(2)};
}

void Transform::setPosition(Vector3 world) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setPositionAndLocalEulerAngles(Vector3 world, Vector3 deg) {
    Transform* p = parent();
    m_LocalPosition = p ? p->inverseTransformPoint(world) : world;
    m_EulerAngles = deg;
    m_Angles = Angles::Pending;
    touch();
}

void Transform::setRotation(Quaternion world) {
    Transform* p = parent();
    setLocalRotation(p ? p->rotation().inverse() * world : world);
}

void Transform::rotate(Vector3 eulerDeg) { setLocalRotation(localRotation() * Quaternion::euler(eulerDeg)); }

void Transform::translate(Vector3 local) { setLocalPosition(m_LocalPosition + localRotation() * local); }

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

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer >= Layers::kCount) {
        Log::error("setLayer refused: layer " + std::to_string(layer) + " is not one of 0 to 31", name());
        return;
    }
    m_Layer = layer;
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_Children[static_cast<size_t>(index)];
}

int SceneObject::siblingIndex() const {
    if (!m_Parent) return 0;
    const auto& siblings = m_Parent->m_Children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void SceneObject::setSiblingIndex(int index) {
    if (!m_Parent) return;
    auto& siblings = m_Parent->m_Children;
    const int last = static_cast<int>(siblings.size()) - 1;
    const int to = std::clamp(index, 0, last);
    const int from = siblingIndex();
    if (from == to) return;
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + to, this);
    m_Transform.touch();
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

Scene SceneObject::scene() const { return isTemplate() ? Scene{} : Scene{m_SceneHandle}; }

bool SceneObject::isTemplate() const { return m_SceneHandle == World::kTemplateScene; }

SceneObject* SceneObject::createTemplate(std::string name) { return World::get().createTemplate(std::move(name)); }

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
