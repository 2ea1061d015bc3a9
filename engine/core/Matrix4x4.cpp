/*
 * Builds translation, scale, rotation and projection matrices and carries out the arithmetic on
 * them, from products and point transforms to the inverse. The builders start from a default
 * matrix, which is the identity, or from zero(), and then write just the entries that differ, so
 * the starting choice decides what the untouched entries hold. In a product the right-hand matrix
 * acts on a vector first, which is why T * R * S scales before it rotates. determinant and inverse
 * share one cofactor routine, and inverse divides its result by the determinant. Results are
 * returned by value and no state is kept between calls.
 */
#include "engine/core/Matrix4x4.h"

#include <cmath>
#include <numbers>

namespace engine {

Matrix4x4 Matrix4x4::translate(Vector3 t) {
    Matrix4x4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::scale(Vector3 s) {
    Matrix4x4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Expects a unit quaternion, since nothing here normalises it; another length would distort the
// axes. A quarter turn about z has z = w = 0.7071, which gives at(0, 0) = 0 and at(1, 0) = 1, so
// the x axis lands on y.
Matrix4x4 Matrix4x4::rotate(Quaternion q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - w * z);
    r.at(0, 2) = 2 * (x * z + w * y);
    r.at(1, 0) = 2 * (x * y + w * z);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - w * x);
    r.at(2, 0) = 2 * (x * z - w * y);
    r.at(2, 1) = 2 * (y * z + w * x);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

// Gives the same matrix as translate(t) * rotate(q) * scale(s) without the cost of two full
// products.
Matrix4x4 Matrix4x4::trs(Vector3 t, Quaternion q, Vector3 s) {
    // R * S scales the columns of R; the translation goes in column 3.
    Matrix4x4 r = rotate(q);
    const float k[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r.at(row, c) *= k[c];
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    // The bounds of each pair must differ, as their difference is a divisor. With left 0 and right
    // 800 the factor is 0.0025 and the offset -1, so x = 0 maps to -1 and x = 800 to 1.
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -2 / (zFar - zNear);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    // Dividing by 360 rather than 180 halves the angle while turning it into radians: 90 degrees
    // gives tan(45°) = 1, so f = 1.
    const float f = 1 / std::tan(fovDegrees * std::numbers::pi_v<float> / 360.0f);
    // Starts from zero because at(3, 3) must be 0 here; the identity's 1 would be added to w.
    Matrix4x4 r = zero();
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (zFar + zNear) / (zNear - zFar);
    r.at(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    // Makes w equal to -z, the distance in front of the camera, for the later divide. With near 1
    // and far 3, z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
    r.at(3, 2) = -1;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    // The sums accumulate in a separate matrix, so it must start at zero, and either operand may
    // also be the target of the assignment.
    Matrix4x4 r = zero();
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            // One factor serves a whole column of this matrix, so the inner loop walks adjacent
            // floats in the column-by-column storage.
            const float b = o.at(k, c);
            for (int row = 0; row < 4; ++row) r.at(row, c) += at(row, k) * b;
        }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    const Vector4 a = row(0), b = row(1), c = row(2), d = row(3);
    auto dot = [&](Vector4 r) { return r.x * v.x + r.y * v.y + r.z * v.z + r.w * v.w; };
    return {dot(a), dot(b), dot(c), dot(d)};
}

Vector3 Matrix4x4::multiplyPoint(Vector3 p) const {
    Vector4 h = *this * Vector4{p.x, p.y, p.z, 1};
    // A w of 0, as a perspective matrix gives for a point at z = 0, leaves the coordinates
    // undivided instead of making them infinite or NaN.
    const float w = h.w == 0 ? 1 : 1 / h.w;
    return {h.x * w, h.y * w, h.z * w};
}

// Row 3 is never read, so it must be 0, 0, 0, 1 for the result to match multiplyPoint; a
// perspective matrix would lose its divide.
Vector3 Matrix4x4::multiplyPoint3x4(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaving out column 3 drops the translation, but scale still applies, so a unit direction may
// come back with another length.
Vector3 Matrix4x4::multiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.at(row, c) = at(c, row);
    return r;
}

namespace {

// The cofactor expansion of the inverse: inv[i] = adjugate, det = m[0..3] . inv[0,4,8,12].
void adjugate(const float* a, float* inv) {
    // Each entry is a signed 3x3 minor, not yet divided by the determinant. `inv` must not overlap
    // `a`, because the inputs are still read after the first results are written. These first four
    // entries leave out a[0..3], which is what lets the determinant be expanded along those
    // elements.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
}

}  // namespace

float Matrix4x4::determinant() const {
    float inv[16];
    adjugate(m, inv);
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

Matrix4x4 Matrix4x4::inverse() const {
    Matrix4x4 r;
    adjugate(m, r.m);
    const float det = m[0] * r.m[0] + m[1] * r.m[4] + m[2] * r.m[8] + m[3] * r.m[12];
    // Covers a singular matrix as well as a determinant that overflowed or became NaN, before the
    // reciprocal is taken.
    if (det == 0 || !std::isfinite(det)) return zero();
    const float k = 1 / det;
    // Turns the adjugate into the inverse. A scale of (2, 3, 4) has r.m[0] = 3 * 4 * 1 = 12 and
    // det = 24, so the entry becomes 0.5, which undoes the 2.
    for (float& v : r.m) v *= k;
    return r;
}

}  // namespace engine
