#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace engine {

// The frame loop's clocks, read anywhere on the main thread. Scaled time = real time x time
// scale. Inside a fixed step, deltaTime answers the fixed step and time the fixed time.
class Time {
public:
    static double time();
    static float deltaTime();
    static double unscaledTime();
    static float unscaledDeltaTime();
    static double fixedTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float seconds);
    // Frame time above this is cut before scaling, so one long stall cannot flood fixed steps.
    static float maximumDeltaTime();
    static void setMaximumDeltaTime(float seconds);
    // The most fixed steps one frame runs; beyond it the backlog is dropped.
    static int maximumFixedStepsPerFrame();
    static void setMaximumFixedStepsPerFrame(int steps);
    static float timeScale();
    // Negative values are taken as 0 (stops scaled time and fixed steps).
    static void setTimeScale(float scale);
    // Frames begun since start-up; 0 before the first frame.
    // The unscaled frame time smoothed over recent frames: each frame moves it a fifth of the way
    // towards that frame's time, the first frame seeds it; before the first frame it is the
    // unscaled frame time. A frame counts once, on its first read: the frame loop's host reads
    // it every frame.
    static double smoothDeltaTime();
    static int64_t frameCount();
    static int64_t fixedStepCount();
    static bool inFixedTimeStep();
    // Monotonic seconds of the installed clock since the application started.
    static double realtimeSinceStartup();

    // Wall clock from the installed clock (tests install a VirtualClock).
    static std::chrono::system_clock::time_point utcNow();
    static std::string localTimeZone();

    // The defaults of a fresh application.
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr int kDefaultMaximumFixedSteps = 25;
};

}  // namespace engine
