#pragma once

namespace engine {

// How a tween moves from its start to its end: the eased share of the way at a share of the
// time. Back and elastic curves overshoot (leave 0..1) on the way.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// t is clamped to 0..1; every curve gives 0 at 0 and 1 at 1.
float ease(Ease curve, float t);

}  // namespace engine
