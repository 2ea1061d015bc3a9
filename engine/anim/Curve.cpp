/*
 * Evaluates and edits a curve held as keys in rising time order. The constructor, the factory
 * functions and moveKey all insert through addKey, which keeps the order strict. evaluate depends
 * on that twice: for its binary search and for dividing by the time between two neighbouring keys.
 * When the constructor gets two keys with the same time, the first one stays.
 */
#include "engine/anim/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    for (const Keyframe& k : keys) addKey(k);
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe(t0, v1)});
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe(t0, v0, 0, slope), Keyframe(t1, v1, slope, 0)});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe(t0, v1)});
    return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float value) {
    return AnimationCurve({Keyframe(t0, value), Keyframe(t1, value)});
}

float AnimationCurve::evaluate(float time) const {
    if (m_Keys.empty()) return 0;
    // NaN compares false with everything, so without its own test it would pass both bounds and
    // upper_bound would return the end, which is dereferenced below.
    if (std::isnan(time) || time <= m_Keys.front().time) return m_Keys.front().value;
    if (time >= m_Keys.back().time) return m_Keys.back().value;
    auto next = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    const float dt = k1.time - k0.time;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Slopes are per unit of time while s runs from 0 to 1, hence the factor dt. For linear(0, 0,
    // 2, 4) at time 1, dt is 2 and s is 0.5: 0 + 0.125*2*2 + 0.5*4 - 0.125*2*2 = 2.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

int AnimationCurve::addKey(Keyframe key) {
    if (!std::isfinite(key.time)) return -1;
    auto at = std::lower_bound(m_Keys.begin(), m_Keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (at != m_Keys.end() && at->time == key.time) return -1;
    const auto index = at - m_Keys.begin();
    m_Keys.insert(at, key);
    return static_cast<int>(index);
}

int AnimationCurve::moveKey(int index, Keyframe key) {
    if (index < 0 || index >= length()) return -1;
    for (int i = 0; i < length(); ++i)
        if (i != index && m_Keys[static_cast<size_t>(i)].time == key.time) return -1;
    m_Keys.erase(m_Keys.begin() + index);
    return addKey(key);
}

void AnimationCurve::removeKey(int index) {
    if (index < 0 || index >= length()) return;
    m_Keys.erase(m_Keys.begin() + index);
}

void AnimationCurve::smoothTangents(int index, float weight) {
    if (index < 0 || index >= length() || length() < 2) return;
    // At an end key the clamp picks the key itself, and with two or more keys the time difference
    // stays above zero.
    const Keyframe& before = m_Keys[static_cast<size_t>(std::max(index - 1, 0))];
    const Keyframe& after = m_Keys[static_cast<size_t>(std::min(index + 1, length() - 1))];
    const float slope = (after.value - before.value) / (after.time - before.time);
    Keyframe& k = m_Keys[static_cast<size_t>(index)];
    k.inTangent = k.outTangent = slope * (1 - weight);
}

}  // namespace engine
