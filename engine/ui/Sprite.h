#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

// What an image shows: a plain shape made in code (the game ships no art), filled with a colour
// that the image's own colour multiplies. The size is in pixels; an image at its native size is
// that large in canvas units.
struct Sprite {
    enum class Shape { Rectangle, Ellipse, RoundedRectangle };

    std::string name;
    Vector2 size{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    Shape shape = Shape::Rectangle;
    Color color{1, 1, 1, 1};
    // Corner radius of a rounded rectangle, in pixels.
    float cornerRadius = 0;

    static std::shared_ptr<const Sprite> makeShape(std::string name, Shape shape, Vector2 size, Color color = {1, 1, 1, 1});
};

}  // namespace engine
