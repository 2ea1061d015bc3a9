/*
 * Holds the arithmetic of the animated counters and the routine that drives them frame by frame.
 */
#include "game/widgets/CountUp.h"

#include "engine/loop/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

int RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double rest = value - floor;
    double rounded = floor;
    // Works below zero too: -2.5 has floor -3 and rest 0.5, and the odd floor moves it up to -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0)) rounded = floor + 1;
    return static_cast<int>(rounded);
}

int SaturatedProduct(int a, int b) {
    // One factor is widened first, so the product itself cannot overflow before it is clamped.
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>(std::clamp<long long>(product, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

engine::Routine CountUpText(engine::Handle<engine::Text> text, int start, int final, float seconds) {
    float elapsed = 0;
    for (;;) {
        elapsed += engine::Time::deltaTime();
        // Leaving before the division means a duration of 0 shows `final` at once.
        if (elapsed >= seconds) break;
        if (engine::Text* t = text.get()) t->setText(std::to_string(RoundHalfEven(start + (final - start) * (elapsed / seconds))));
        co_await engine::nextFrame();
    }
    if (engine::Text* t = text.get()) t->setText(std::to_string(final));
}
