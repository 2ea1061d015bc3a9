/*
 * Computes on 2D rectangles, held as a corner and a size, and on 3D boxes, held as a centre and
 * half-sizes. Sides and face diagonals are picked by flag bits: a mask is reduced to one bit at a
 * time, by lowest set bit or by random draw, and two lookup functions turn that bit into a pair of
 * end points. Random points on edges and faces are then interpolated between those end points. No
 * state is kept here between calls.
 */
#include "mantle/Static/AABBs.h"

#include <bit>
#include <cmath>
#include <stdexcept>

#include "engine/random/Random.h"
#include "mantle/Static/Floats.h"

namespace Larkspan::Mantle {

using engine::Vector2;
using engine::Vector3;

namespace {

Vector2 centre(const AABBs::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Y grows upwards, so Up is the side at y + height.
AABBs::Side sideOfBit(const AABBs::Rect& r, int32_t bit) {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    switch (bit) {
        case AABBs::Up: return {{x0, y1}, {x1, y1}};
        case AABBs::Right: return {{x1, y0}, {x1, y1}};
        case AABBs::Down: return {{x0, y0}, {x1, y0}};
        case AABBs::Left: return {{x0, y0}, {x0, y1}};
        // No bit or an unknown one collapses to the centre, so a random point on such a side is
        // the centre too.
        default: return {centre(r), centre(r)};
    }
}

// The two corners of a face share the coordinate of the axis it faces: both FaceUp points have y =
// hi.y. RandomPointOnFace depends on this.
AABBs::Diagonal diagonalOfBit(const AABBs::Box& b, int32_t bit) {
    const Vector3 lo = b.min(), hi = b.max();
    switch (bit) {
        case AABBs::FaceUp: return {{lo.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}};
        case AABBs::FaceRight: return {{hi.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
        case AABBs::FaceDown: return {{lo.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}};
        case AABBs::FaceLeft: return {{lo.x, lo.y, lo.z}, {lo.x, hi.y, hi.z}};
        case AABBs::Front: return {{lo.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}};
        case AABBs::Back: return {{lo.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}};
        default: return {b.center, b.center};
    }
}

int32_t lowestBit(int32_t bits) {
    // Unsigned negation wraps, so the most negative input is handled as well. For 12 (binary 1100)
    // the result is 4.
    const auto u = static_cast<uint32_t>(bits);
    return static_cast<int32_t>(u & (0u - u));
}

// One of the requested sides: the uniformly drawn one when it was requested, else one of the
// requested ones drawn among them.
int32_t drawBit(int32_t bits, int32_t sides) {
    if (bits == 0) return 0;
    if (std::popcount(static_cast<uint32_t>(bits)) == 1) return bits;
    // With four sides and bits 10 (Right and Left), a drawn index of 1 or 3 is accepted here; 0 or
    // 2 leads to the second draw.
    const int32_t drawn = 1 << engine::Random::range(0, sides);
    if ((bits & drawn) != 0) return drawn;
    int32_t k = engine::Random::range(0, std::popcount(static_cast<uint32_t>(bits)));
    // Each pass drops the lowest remaining bit: bits 10 with k = 1 passes over 2 and returns 8.
    // The loop has no end test of its own, so k must be below the number of set bits.
    for (int32_t rest = bits;; rest &= rest - 1) {
        if (k-- == 0) return lowestBit(rest);
    }
}

}  // namespace

AABBs::Box AABBs::To3D(const Rect& r, float thickness, float z) {
    // Boxes store half-sizes, hence the halving: thickness 1 at z 0 spans -0.5 to 0.5.
    return {{r.x + r.width / 2, r.y + r.height / 2, z}, {r.width / 2, r.height / 2, thickness / 2}};
}

AABBs::Rect AABBs::To2D(const Box& b) {
    return {b.center.x - b.extents.x, b.center.y - b.extents.y, 2 * b.extents.x, 2 * b.extents.y};
}

AABBs::Rect AABBs::FromMinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

// Corners (0,0,0) and (4,2,2) give centre (2,1,1) and extents (2,1,1).
AABBs::Box AABBs::FromMinMax(Vector3 min, Vector3 max) { return {(min + max) / 2, (max - min) / 2}; }

void AABBs::Expand(Rect& r, float up, float right, float down, float left) {
    // Only left and down move the corner; the size takes both amounts, so the opposite sides move
    // by right and up. For x 2 and width 3, left 1 and right 2 give x 1 and width 6.
    r.x -= left;
    r.y -= down;
    r.width += left + right;
    r.height += up + down;
}

void AABBs::Expand(Rect& r, float dx, float dy) {
    r.x -= dx / 2;
    r.y -= dy / 2;
    r.width += dx;
    r.height += dy;
}

void AABBs::Expand(Box& b, float up, float right, float down, float left, float front, float back) {
    // Front grows towards +z and back towards -z, matching the Front and Back faces.
    const Vector3 lo = b.min() - Vector3{left, down, back};
    const Vector3 hi = b.max() + Vector3{right, up, front};
    b.extents = (hi - lo) / 2;
    // Uses the extents just computed, so the order of these two lines matters.
    b.center = lo + b.extents;
}

// The amounts are totals per axis, split evenly between the two sides; the centre stays put.
void AABBs::Expand(Box& b, float dx, float dy, float dz) { b.extents += Vector3{dx, dy, dz} / 2; }

AABBs::Box AABBs::Expanded(const Box& b, float up, float right, float down, float left, float front, float back) {
    const Vector3 lo = b.min() - Vector3{left, down, back};
    const Vector3 hi = b.max() + Vector3{right, up, front};
    return {(lo + hi) / 2, (hi - lo) / 2};
}

bool AABBs::ApproximatelyZero(const Rect& r) {
    // Squaring drops the sign, so negative sizes are judged by magnitude; both sizes must be tiny.
    return r.width * r.width < Floats::Epsilon2 && r.height * r.height < Floats::Epsilon2;
}

bool AABBs::ApproximatelyZero(const Box& b) {
    const float s = Vector3::dot(b.extents, b.extents);
    // s is already a squared length, so the limit corresponds to an extents length of about 1e-6.
    return s * s < 1e-24f;
}

float AABBs::Area(const Rect& r) { return std::fabs(r.width * r.height); }

float AABBs::Volume(const Box& b) { return std::fabs((2 * b.extents.x) * (2 * b.extents.y) * (2 * b.extents.z)); }

AABBs::Rect AABBs::WithAbsArea(Rect r) {
    // The corner moves to the other end before the sign is turned: x 5 with width -3 becomes x 2
    // with width 3.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

AABBs::Box AABBs::WithAbsVolume(Box b) {
    // The centre is the midpoint whatever the signs, so it needs no correction.
    b.extents = {std::fabs(b.extents.x), std::fabs(b.extents.y), std::fabs(b.extents.z)};
    return b;
}

AABBs::Rect AABBs::FlipX(Rect r, float about) {
    // The old right side becomes the new left one: x 2 and width 3 mirrored about 10 give x 15, so
    // 2 to 5 maps to 15 to 18.
    r.x = 2 * about - (r.x + r.width);
    return r;
}

AABBs::Rect AABBs::FlipY(Rect r, float about) {
    r.y = 2 * about - (r.y + r.height);
    return r;
}

Vector2 AABBs::RandomPoint(const Rect& r) {
    const float r1 = engine::Random::value();
    const float r2 = engine::Random::value();
    return {r.x + r1 * r.width, r.y + r2 * r.height};
}

Vector3 AABBs::RandomPoint(const Box& b) {
    const float r1 = engine::Random::value();
    const float r2 = engine::Random::value();
    const float r3 = engine::Random::value();
    return b.min() + Vector3::scale(b.extents * 2, {r1, r2, r3});
}

// The mask is not limited to the four sides here: 16 alone yields the centre twice.
AABBs::Side AABBs::GetEdge(const Rect& r, int32_t edge) { return sideOfBit(r, lowestBit(edge)); }

int32_t AABBs::GetEdges(const Rect& r, std::span<Side> out, int32_t edges) {
    // Dropping foreign bits limits the loop to four rounds.
    int32_t bits = edges & All, n = 0;
    while (bits != 0) {
        if (static_cast<size_t>(n) >= out.size()) {
            throw std::out_of_range("outList array must be pre-sized. Use size=4 to be safe.");
        }
        const int32_t bit = lowestBit(bits);
        out[static_cast<size_t>(n++)] = sideOfBit(r, bit);
        bits &= ~bit;
    }
    return n;
}

AABBs::Side AABBs::RandomEdge(const Rect& r, int32_t edges) { return sideOfBit(r, drawBit(edges & All, 4)); }

Vector2 AABBs::RandomPointOnEdge(const Rect& r, int32_t edges) {
    const Side s = RandomEdge(r, edges);
    const float t = engine::Random::value();
    // One factor for both axes keeps the point on the segment.
    return s.first + (s.second - s.first) * t;
}

AABBs::Diagonal AABBs::GetFaceDiagonal(const Box& b, int32_t face) { return diagonalOfBit(b, lowestBit(face)); }

int32_t AABBs::GetFaceDiagonals(const Box& b, std::span<Diagonal> out, int32_t faces) {
    int32_t bits = faces & AllFaces, n = 0;
    while (bits != 0) {
        if (static_cast<size_t>(n) >= out.size()) {
            throw std::out_of_range("outList array must be pre-sized. Use size=6 to be safe.");
        }
        const int32_t bit = lowestBit(bits);
        out[static_cast<size_t>(n++)] = diagonalOfBit(b, bit);
        bits &= ~bit;
    }
    return n;
}

AABBs::Diagonal AABBs::RandomFaceDiagonal(const Box& b, int32_t faces) {
    return diagonalOfBit(b, drawBit(faces & AllFaces, 6));
}

Vector3 AABBs::RandomPointOnFace(const Box& b, int32_t faces) {
    const Diagonal d = RandomFaceDiagonal(b, faces);
    const float rx = engine::Random::value();
    const float ry = engine::Random::value();
    const float rz = engine::Random::value();
    // The diagonal is zero along the face's own axis, so a separate factor per axis spreads the
    // point over the whole face without leaving its plane.
    return d.first + Vector3::scale(d.second - d.first, {rx, ry, rz});
}

}  // namespace Larkspan::Mantle
