/*
 * Holds the placement of groups, frames and bodies and draws the boxes around them. A group takes
 * its transform's placement through adopt, which stamps it with an epoch; a frame whose poseAt
 * differs from that epoch has its placement worked out in current when something asks for it.
 * Bodies keep their offset and turn relative to the frame and are read through it, except loose
 * ones, which hold world values of their own. A frame's adopt also decides whether its members'
 * boxes still fit or must be redrawn.
 */
#include "engine/physics/PhysicsWorldPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/PhysicsWorldConversions.h"
#include "engine/physics/PhysicsWorldShapes.h"

namespace engine::detail::physics {

namespace {

// Room for rounding between a point in the world and the same point in a frame's space.
float roundingRoom(float size) { return 1e-4f * (1 + size); }

bool even(Vector3 s) { return s.x == s.y && s.y == s.z; }

template <class Posed>
bool samePose(const Posed& f, const ParentPose& p) {
    return f.world == p.world && f.rotation == p.rotation && f.scale == p.scale;
}

Vector3 worldPosition(const ColliderBody& body) {
    return body.loose ? body.loosePosition : current(*body.frame).world.multiplyPoint3x4(body.inParent);
}
Quaternion worldRotation(const ColliderBody& body) {
    return body.loose ? body.looseRotation : current(*body.frame).rotation * body.localRotation;
}

template <class Posed>
const Matrix4x4& inverseOfPose(Posed& f) {
    // Worked out on first use after a move. Code that writes world must also clear inverseFresh,
    // or the inverse of the old place is handed out.
    if (!f.inverseFresh) {
        f.inverse = f.world.inverse();
        f.inverseFresh = true;
    }
    return f.inverse;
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
    // The bound grows with the cube of the size, as the determinant does, so a small but even
    // scale still passes: at 0.01 on each axis the determinant is 1e-6 and the bound about 5e-15.
    // An all-zero matrix fails, since 0 is not above 0.
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-9f * scale * scale * scale)) return false;
    const float k = 1 / det;
    const float r[9] = {c0 * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
                        c1 * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
                        c2 * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k};
    // Written only on success and from a copy, so a failed call leaves `out` as it was.
    std::copy(r, r + 9, out);
    return true;
}

}  // namespace

ParentPose parentPose(const Transform* parent) {
    ParentPose p;
    if (!parent) return p;
    p.world = parent->localToWorldMatrix();
    p.rotation = parent->rotation();
    p.scale = parent->lossyScale();
    p.evenAbove = true;
    // Starts above the parent, whose own scale may be uneven without harm: a parent at (1, 2, 1)
    // under one at (2, 2, 2) still counts as even, but under one at (1, 2, 1) it does not.
    for (const Transform* n = parent->parent(); n && p.evenAbove; n = n->parent()) p.evenAbove = even(n->localScale());
    return p;
}

ParentPose derivedPose(const Frame& f) {
    ParentPose p;
    if (!f.parent) return p;
    const Group& g = *f.group;
    p.evenAbove = g.even;
    // With nothing above the parent, its own values are already its world values.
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

Frame& current(Frame& f) {
    // Either a group that moved or a reset poseAt from takeLocal brings the frame here. The
    // inverse must be dropped along with the old matrix.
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

bool takeLocal(Frame& f, bool fresh) {
    if (!f.parent) {
        f.local = Matrix4x4::identity();
        f.poseAt = 0;
        return fresh;
    }
    f.localSeen = f.parent->localChange();
    const Vector3 position = f.parent->localPosition(), scale = f.parent->localScale();
    const Quaternion rotation = f.parent->localRotation();
    // Compared byte for byte: 0 against -0 counts as a change, while an unchanged NaN does not
    // report one on every pass.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!fresh && same(position, f.localPosition) && same(rotation, f.localRotation) && same(scale, f.localScale))
        return false;
    f.localPosition = position;
    f.localRotation = rotation;
    f.localScale = scale;
    f.local = Matrix4x4::trs(position, rotation, scale);
    // The group's epoch may not have moved, so this is what makes current work the placement out
    // again.
    f.poseAt = 0;
    return true;
}

Vector3 worldScale(Vector3 parentScale, const Transform& t) { return absolute(Vector3::scale(parentScale, t.localScale())); }

btTransform placement(const ColliderBody& body) { return btTransform(bt(worldRotation(body)), bt(worldPosition(body))); }

// Goes through current first, because inverseFresh may still vouch for the inverse of a placement
// the group has since left.
const Matrix4x4& inverseOf(Frame& f) { return inverseOfPose(current(f)); }
const Matrix4x4& inverseOf(Group& g) { return inverseOfPose(g); }

void settle(ColliderBody& body, const ParentPose& p) {
    const Transform& t = *body.transform;
    body.localPosition = t.localPosition();
    body.localRotation = t.localRotation();
    body.localScale = t.localScale();
    // The collider's centre in the parent's space: position (1, 0, 0), no turn, scale (2, 2, 2)
    // and centre (0, 1, 0) give (1, 2, 0).
    body.inParent = body.localPosition + body.localRotation * Vector3::scale(body.localScale, body.center);
    // When the frame is not where `p` says the parent is, reading the body through it would
    // misplace it, so it keeps world values until settled again.
    body.loose = !samePose(current(*body.frame), p);
    if (body.loose) {
        body.loosePosition = p.world.multiplyPoint3x4(body.inParent);
        body.looseRotation = p.rotation * body.localRotation;
    }
}

Matrix3 linearPart(const Matrix4x4& m) {
    return {m.at(0, 0), m.at(0, 1), m.at(0, 2), m.at(1, 0), m.at(1, 1), m.at(1, 2), m.at(2, 0), m.at(2, 1), m.at(2, 2)};
}

Matrix3 product(const float* a, const float* b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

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
    // K is the parent's matrix with its turn taken off, leaving scale and skew. Turning alone does
    // not change it, which is why members' boxes can outlast a turn.
    const Matrix3 k = product(transposed(linearPart(Matrix4x4::rotate(p.rotation))).data(), linearPart(f.world).data());
    // Measured from the K last drawn with, not the one last looked at, so many small changes add
    // up until they force a redraw.
    float drift = 0;
    for (int i = 0; i < 9; ++i) drift += (k[i] - f.kept[i]) * (k[i] - f.kept[i]);
    // For an unscaled parent keptSize is about 1.732 and the limit 0.00173: stretching one axis to
    // 1.001 keeps the boxes, to 1.002 redraws them.
    if (f.flat || f.redraw || std::sqrt(drift) > kTurnFreeDrift * f.keptSize) {
        std::copy(k.begin(), k.end(), f.kept);
        f.keptSize = size(f.kept);
        // A failed invert leaves `unturn` untouched, so it belongs to this K only while `flat` is
        // false.
        f.flat = !invert(f.kept, f.unturn);
        // M - M0 = M0 (K0 - K) M: within the drift a box grows by at most this per unit of size.
        f.spread = f.flat ? 0 : 2 * kTurnFreeDrift * f.keptSize * size(f.unturn) * size(f.unturn);
        f.redraw = true;
    }
    return true;
}

btDbvtVolume mapBox(const Matrix4x4& m, const btVector3& lo, const btVector3& hi) {
    const Vector3 c = fromBt((lo + hi) * 0.5f), e = fromBt((hi - lo) * 0.5f);
    const Vector3 mc = m.multiplyPoint3x4(c);
    Vector3 me;
    // Absolute entries give the furthest reach of any corner along each axis: a quarter turn about
    // z takes half sizes (2, 1, 3) to (1, 2, 3).
    for (int r = 0; r < 3; ++r)
        (&me.x)[r] = std::fabs(m.at(r, 0)) * e.x + std::fabs(m.at(r, 1)) * e.y + std::fabs(m.at(r, 2)) * e.z;
    const float room = roundingRoom(maxAbs(mc) + maxAbs(me));
    me = me + Vector3{room, room, room};
    return btDbvtVolume::FromMM(bt(mc - me), bt(mc + me));
}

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

btDbvtVolume worldBox(const ColliderBody& body) {
    // Only the turn goes in, not the scale: the shape was built at its scale and measured that
    // way.
    return shapeBox(worldPosition(body), linearPart(Matrix4x4::rotate(worldRotation(body))), body.shape->centre,
                    body.shape->extents, 0);
}

btDbvtVolume membersBox(const Frame& f) {
    // Needs at least one member, in the tree or in the list.
    if (f.treed) return f.tree.m_root->volume;
    btDbvtVolume v = f.boxes[0];
    for (const btDbvtVolume& b : f.boxes) Merge(v, b, v);
    return v;
}

btDbvtVolume worldBox(Frame& f) {
    // Calling current here also refreshes the `world` used below. A flat frame has no usable
    // inverse, so its members are boxed in the world one by one.
    if (!current(f).flat) {
        const btDbvtVolume v = membersBox(f);
        return mapBox(f.world, v.Mins(), v.Maxs());
    }
    btDbvtVolume v = worldBox(*f.members[0]);
    for (ColliderBody* body : f.members) Merge(v, worldBox(*body), v);
    return v;
}

bool adopt(Group& g, const ParentPose& p, uint64_t epoch) {
    // Epoch 0 marks a group not placed yet, which must go through even if its placement equals the
    // values it started with.
    if (g.epoch != 0 && samePose(g, p)) return false;
    g.world = p.world;
    g.rotation = p.rotation;
    g.scale = p.scale;
    // Includes the group's parent's own scale, since that lies above the parents of the group's
    // frames.
    g.even = !g.parent || (p.evenAbove && even(g.parent->localScale()));
    g.inverseFresh = false;
    float unused[9];
    g.flat = !invert(linearPart(g.world).data(), unused);
    // The new epoch is what tells each of its frames, through current, that their placement is out
    // of date.
    g.epoch = epoch;
    return true;
}

}  // namespace engine::detail::physics
