#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

// A running tween, held weakly: once it has completed or been killed every call does nothing.
// Settings made right after creation apply from its first step.
class Tween {
public:
    Tween() = default;

    // OutQuad until set otherwise.
    Tween& setEase(Ease ease);
    // Runs on real time instead of scaled time (so a time scale of 0 does not hold it).
    Tween& setUnscaled(bool unscaled = true);
    // Seconds (on its own clock) before it starts.
    Tween& setDelay(float seconds);
    // Runs once when it completes (not when killed without completing); replaced by a later call.
    Tween& onComplete(std::function<void()> callback);
    // Killed without a word once the target is destroyed.
    Tween& setTarget(const Object* target);

    // With `complete`, jumps to the end value and runs the completion first.
    void kill(bool complete = false);
    bool active() const;
    explicit operator bool() const { return active(); }

private:
    friend class Tweens;
    explicit Tween(uint64_t id) : m_Id(id) {}
    uint64_t m_Id = 0;
};

// Tweens advance once a frame after the per-frame callbacks, by the scaled frame time (or the
// real one). The start value of a tween that reads its target is read when it starts.
class Tweens {
public:
    // `apply` gets every value from `from` to `to` over `duration` seconds; a duration of 0 or
    // less ends at `to` on the first step.
    static Tween value(float from, float to, float duration, std::function<void(float)> apply);
    // From what `get` reads when it starts to `to`.
    static Tween to(std::function<float()> get, std::function<void(float)> set, float to, float duration);
    // The alpha of anything with `alpha()` and `setAlpha(float)` (a canvas group); an engine
    // object is the tween's target, so its destruction kills the tween.
    template <class T>
    static Tween fade(T& target, float alpha, float duration) {
        Tween t = to([&target] { return static_cast<float>(target.alpha()); },
                     [&target](float a) { target.setAlpha(a); }, alpha, duration);
        if constexpr (std::is_base_of_v<Object, T>) t.setTarget(&target);
        return t;
    }

    // Every running tween, including ones created by completions while this runs.
    static void killAll(bool complete = false);
    // Tweens of one target; returns how many.
    static int kill(const Object* target, bool complete = false);
    static int activeCount();

private:
    static Tween make(std::function<float()> get, std::function<void(float)> set, float from, float to,
                      float duration);
};

}  // namespace engine
