/*
 * Answers time queries from one shared TimeState, while real time, wall time and the zone are
 * asked of the installed Clock on each call. The setters keep unusable values out of that state,
 * either by ignoring them or by clamping them. Resetting measures real time from the clock
 * installed at that moment, so a replacement clock belongs before the reset.
 */
#include "engine/loop/Time.h"

#include <cmath>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Clock.h"
#include "engine/loop/TimeState.h"

namespace engine {

namespace {

// The running average and the number of the last frame counted into it.
struct Smoothing {
    int64_t frame = 0;
    double value = 0;
};

Smoothing& smoothing() {
    static Smoothing s;
    return s;
}

}  // namespace

namespace detail {

TimeState& timeState() {
    static TimeState state;
    static ResetOnTestReset reset{"Time", [] { resetTime(); }};
    return state;
}

void resetTime() {
    TimeState& s = timeState();
    s = TimeState{};
    smoothing() = Smoothing{};
    // Must follow the wipe above, which zeroes realStart. With the clock at 12 s,
    // realtimeSinceStartup() starts again from 0.
    s.realStart = Clock::current().realSeconds();
}

}  // namespace detail

using detail::timeState;

double Time::time() {
    auto& s = timeState();
    return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::deltaTime() {
    auto& s = timeState();
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
double Time::unscaledTime() { return timeState().unscaledTime; }
float Time::unscaledDeltaTime() { return timeState().unscaledDeltaTime; }
double Time::fixedTime() { return timeState().fixedTime; }
float Time::fixedDeltaTime() { return timeState().fixedDeltaTime; }
void Time::setFixedDeltaTime(float seconds) {
    // A zero or negative step would spin the accumulator forever.
    if (seconds > 0.0001f && std::isfinite(seconds)) timeState().fixedDeltaTime = seconds;
}
float Time::maximumDeltaTime() { return timeState().maximumDeltaTime; }
void Time::setMaximumDeltaTime(float seconds) {
    // A rejected value leaves the previous limit in place; NaN fails the comparison as well.
    if (seconds > 0 && std::isfinite(seconds)) timeState().maximumDeltaTime = seconds;
}
int Time::maximumFixedStepsPerFrame() { return timeState().maximumFixedSteps; }
void Time::setMaximumFixedStepsPerFrame(int steps) { timeState().maximumFixedSteps = steps < 1 ? 1 : steps; }
float Time::timeScale() { return timeState().timeScale; }
void Time::setTimeScale(float scale) {
    // Unlike the setters above, a bad value is not ignored: negative, NaN and infinite scales all
    // become 0.
    timeState().timeScale = (scale > 0 && std::isfinite(scale)) ? scale : 0.0f;
}
double Time::smoothDeltaTime() {
    const auto& t = timeState();
    Smoothing& s = smoothing();
    if (t.frameCount == 0) return t.unscaledDeltaTime;
    // Repeated reads within a frame return the same value, and frames in which nobody reads are
    // left out of the average.
    if (s.frame != t.frameCount) {
        s.frame = t.frameCount;
        const double dt = t.unscaledDeltaTime;
        // From 0.010 s, a 0.020 s frame gives 0.010 + 0.010 * 0.2 = 0.012 s. A stored 0 counts as
        // unseeded, so the next frame's time is taken whole.
        s.value = s.value > 0 ? s.value + (dt - s.value) * 0.2 : dt;
    }
    return s.value > 0 ? s.value : t.unscaledDeltaTime;
}
int64_t Time::frameCount() { return timeState().frameCount; }
int64_t Time::fixedStepCount() { return timeState().fixedStepCount; }
bool Time::inFixedTimeStep() { return timeState().inFixedStep; }
double Time::realtimeSinceStartup() { return Clock::current().realSeconds() - timeState().realStart; }
std::chrono::system_clock::time_point Time::utcNow() { return Clock::current().utcNow(); }
std::string Time::localTimeZone() { return Clock::current().timeZone(); }

}  // namespace engine
