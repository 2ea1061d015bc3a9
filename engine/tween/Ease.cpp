/*
 * Maps a share of time to an eased share of the way, with stateless float formulas. The quad to
 * elastic families are written once as an in curve; their out form is its point reflection, and
 * the in-out form joins two half-size copies. Both ends are settled before a curve is picked.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The usual overshoot of back curves (about 10 %).
constexpr float kBack = 1.70158f;

// Four parabolas that meet at height 1: n is d squared, so the first reaches 1 at t = 1 / d. Each
// later piece shifts t to its own centre; the second is lowest, 0.75, at 1.5 / d.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The in-out form of a curve from its in form.
template <class F>
float inOut(F in, float t) {
    // Needs in(1) to be 1, so that the halves meet at 0.5. For a square, t = 0.25 gives 0.125 and
    // t = 0.75 gives 0.875.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float power(float t, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

// The power alone would still be 2^-10, about 0.001, at 0.
float inExpo(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10); }
float inCirc(float t) { return 1 - std::sqrt(std::max(0.0f, 1 - t * t)); }
// Negative until t is about 0.63; at 0.5 it is about -0.09.
float inBack(float t) { return (kBack + 1) * t * t * t - kBack * t * t; }
float inElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return -std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
}
float inBounce(float t) { return 1 - outBounce(1 - t); }

}  // namespace

float ease(Ease curve, float t) {
    // Written as a negation so that NaN also ends here and gives 0.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    auto out = [t](auto in) { return 1 - in(1 - t); };
    switch (curve) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return out([](float x) { return x * x; });
        case Ease::InOutQuad: return inOut([](float x) { return x * x; }, t);
        case Ease::InCubic: return power(t, 3);
        case Ease::OutCubic: return out([](float x) { return power(x, 3); });
        case Ease::InOutCubic: return inOut([](float x) { return power(x, 3); }, t);
        case Ease::InQuart: return power(t, 4);
        case Ease::OutQuart: return out([](float x) { return power(x, 4); });
        case Ease::InOutQuart: return inOut([](float x) { return power(x, 4); }, t);
        case Ease::InQuint: return power(t, 5);
        case Ease::OutQuint: return out([](float x) { return power(x, 5); });
        case Ease::InOutQuint: return inOut([](float x) { return power(x, 5); }, t);
        case Ease::InExpo: return inExpo(t);
        case Ease::OutExpo: return out(inExpo);
        case Ease::InOutExpo: return inOut(inExpo, t);
        case Ease::InCirc: return inCirc(t);
        case Ease::OutCirc: return out(inCirc);
        case Ease::InOutCirc: return inOut(inCirc, t);
        case Ease::InBack: return inBack(t);
        case Ease::OutBack: return out(inBack);
        case Ease::InOutBack: return inOut(inBack, t);
        case Ease::InElastic: return inElastic(t);
        case Ease::OutElastic: return out(inElastic);
        case Ease::InOutElastic: return inOut(inElastic, t);
        case Ease::InBounce: return inBounce(t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce: return inOut(inBounce, t);
    }
    // Reached only by a value outside the enumerators, which then moves linearly.
    return t;
}

}  // namespace engine
