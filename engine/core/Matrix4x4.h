#pragma once

#include "engine/core/Math.h"

namespace engine {

// A 4x4 float matrix acting on column vectors (p' = M p), stored column by column, so the
// translation sits in column 3. Transforms give their local-to-world matrices in this form;
// cameras build their projections with it.
struct Matrix4x4 {
    // m[column * 4 + row]
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 identity() { return {}; }
    static constexpr Matrix4x4 zero() {
        Matrix4x4 z;
        for (float& v : z.m) v = 0;
        return z;
    }
    static Matrix4x4 translate(Vector3 t);
    static Matrix4x4 scale(Vector3 s);
    static Matrix4x4 rotate(Quaternion q);
    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 trs(Vector3 t, Quaternion q, Vector3 s);
    // Maps the box (left..right, bottom..top, -near..-far) onto the cube -1..1, looking down -z.
    static Matrix4x4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees; looking down -z, depth mapped onto -1..1.
    static Matrix4x4 perspective(float fovDegrees, float aspect, float zNear, float zFar);

    constexpr float at(int row, int column) const { return m[column * 4 + row]; }
    constexpr float& at(int row, int column) { return m[column * 4 + row]; }
    Vector4 column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
    Vector4 row(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    // A point with the projective divide (for projections).
    Vector3 multiplyPoint(Vector3 p) const;
    // A point through the affine part alone: faster, and right for every transform matrix.
    Vector3 multiplyPoint3x4(Vector3 p) const;
    // A direction: no translation.
    Vector3 multiplyVector(Vector3 v) const;

    Matrix4x4 transpose() const;
    float determinant() const;
    // The zero matrix when this one cannot be inverted (a zero scale).
    Matrix4x4 inverse() const;
    // Whether it is the identity, exactly.
    bool isIdentity() const { return *this == identity(); }

    constexpr bool operator==(const Matrix4x4&) const = default;
};

}  // namespace engine
