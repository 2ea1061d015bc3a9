#pragma once

#include <cstdint>

namespace engine::detail {

// The frame loop's time values; written by the application, read through Time.
struct TimeState {
    double time = 0;           // scaled, at the current frame
    double unscaledTime = 0;   // sum of clamped real frame times
    double fixedTime = 0;      // scaled time of the last fixed step
    double realStart = 0;      // clock reading when the application started
    double accumulator = 0;    // scaled time not yet covered by fixed steps
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    int maximumFixedSteps = 25;
    int64_t frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

TimeState& timeState();
void resetTime();

}  // namespace engine::detail
