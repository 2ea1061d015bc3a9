#include "engine/core/Math.h"

#include <algorithm>
#include <numbers>

namespace engine {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}

Quaternion Quaternion::angleAxis(float degrees, Vector3 axis) {
    float len = axis.magnitude();
    if (len == 0) return identity();
    axis = axis / len;
    float half = degrees * kDeg * 0.5f;
    float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y: the turns about the three unit axes as angleAxis makes them (an
    // axis of length exactly 1 needs no normalising), multiplied out.
    const float hy = yDeg * kDeg * 0.5f, hx = xDeg * kDeg * 0.5f, hz = zDeg * kDeg * 0.5f;
    const float sy = std::sin(hy), cy = std::cos(hy), sx = std::sin(hx), cx = std::cos(hx);
    const float sz = std::sin(hz), cz = std::cos(hz);
    if (std::isfinite(xDeg) && std::isfinite(yDeg) && std::isfinite(zDeg)) {
        // The axes' zero parts only add signed zeros to the products, which a nonzero term
        // absorbs exactly: where every leading term is nonzero, the short form is the product.
        const float px = cy * sx, py = sy * cx, pz = -(sy * sx), pw = cy * cx;
        const float xz = px * cz, xs = px * sz, ws = pw * sz, wc = pw * cz;
        if (px != 0 && py != 0 && pz != 0 && pw != 0 && xz != 0 && xs != 0 && ws != 0 && wc != 0)
            return {xz + py * sz, py * cz - xs, ws + pz * cz, wc - pz * sz};
    }
    const Quaternion aboutY{0.0f * sy, sy, 0.0f * sy, cy};
    const Quaternion aboutX{sx, 0.0f * sx, 0.0f * sx, cx};
    const Quaternion aboutZ{0.0f * sz, 0.0f * sz, sz, cz};
    return aboutY * aboutX * aboutZ;
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of euler(): R = Ry * Rx * Rz.
    float sinX = 2.0f * (w * x - y * z);
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex = std::asin(sinX);
    float ey, ez;
    if (std::fabs(sinX) < 0.9999f) {
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    }
    // asin and atan2 give at most pi, a little over 180 degrees, so a remainder by 360 would
    // change nothing: a negative angle only needs the turn added.
    auto wrap = [](float deg) { return deg < 0 ? deg + 360.0f : deg; };
    return {wrap(ex / kDeg), wrap(ey / kDeg), wrap(ez / kDeg)};
}

Vector2 Vector2::moveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 d = target - current;
    float distance = d.magnitude();
    if (distance == 0 || distance <= maxDistanceDelta) return target;
    return current + d * (maxDistanceDelta / distance);
}


Color Color::lerp(Color from, Color to, float t) { return lerpUnclamped(from, to, std::clamp(t, 0.0f, 1.0f)); }

void Color::rgbToHsv(Color c, float& h, float& s, float& v) {
    const float max = std::max({c.r, c.g, c.b}), min = std::min({c.r, c.g, c.b});
    const float d = max - min;
    v = max;
    s = max > 0 ? d / max : 0;
    if (d <= 0) {
        h = 0;
        return;
    }
    if (max == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
    else if (max == c.g)
        h = (c.b - c.r) / d + 2.0f;
    else
        h = (c.r - c.g) / d + 4.0f;
    h /= 6.0f;
}

Color Color::hsvToRgb(float h, float s, float v, bool hdr) {
    float turn = h - std::floor(h);
    if (!std::isfinite(turn)) turn = 0;
    const float h6 = turn * 6.0f;
    const int sector = std::min(static_cast<int>(h6), 5);
    const float f = h6 - static_cast<float>(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    Color out;
    switch (sector) {
        case 0: out = {v, t, p, 1}; break;
        case 1: out = {q, v, p, 1}; break;
        case 2: out = {p, v, t, 1}; break;
        case 3: out = {p, q, v, 1}; break;
        case 4: out = {t, p, v, 1}; break;
        default: out = {v, p, q, 1}; break;
    }
    if (!hdr) {
        out.r = std::clamp(out.r, 0.0f, 1.0f);
        out.g = std::clamp(out.g, 0.0f, 1.0f);
        out.b = std::clamp(out.b, 0.0f, 1.0f);
    }
    return out;
}

namespace {
uint8_t quantise(float channel) {
    if (std::isnan(channel)) return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<uint8_t>(std::nearbyint(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Color32 Color32::from(Color c) { return {quantise(c.r), quantise(c.g), quantise(c.b), quantise(c.a)}; }

float Quaternion::angle(Quaternion a, Quaternion b) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) / kDeg;
}

}  // namespace engine
