#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Texture;

// What an image shows: a named rectangle of a texture, or a plain shape made in code (the game
// ships no art) filled with a colour; the image's own colour multiplies either. The size is in
// pixels; an image at its native size is that large in canvas units.
struct Sprite {
    enum class Shape { Rectangle, Ellipse, RoundedRectangle };

    std::string name;
    Vector2 size{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    Shape shape = Shape::Rectangle;
    Color color{1, 1, 1, 1};
    // Corner radius of a rounded rectangle, in pixels.
    float cornerRadius = 0;
    // The texture and the part of it (in pixels, lower-left origin) the sprite shows; none for a
    // shape.
    std::shared_ptr<Texture> texture;
    Rect textureRect;

    static std::shared_ptr<const Sprite> makeShape(std::string name, Shape shape, Vector2 size, Color color = {1, 1, 1, 1});
    // A rectangle of the texture, clipped to it; the whole texture when the rectangle is empty.
    // None without a texture.
    static std::shared_ptr<const Sprite> fromTexture(std::string name, std::shared_ptr<Texture> texture, Rect rect = {});
};

}  // namespace engine
