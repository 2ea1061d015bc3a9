#pragma once

#include "engine/core/Math.h"

namespace engine {

// The drawable size in pixels. Headless there is no window, so the screen is a portrait phone of
// the reference resolution; a test sets another size on its platform (NullPlatform::setWindowSize).
class Screen {
public:
    static int width();
    static int height();
    static Vector2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }

    static constexpr int kHeadlessWidth = 1080;
    static constexpr int kHeadlessHeight = 1920;
};

}  // namespace engine
