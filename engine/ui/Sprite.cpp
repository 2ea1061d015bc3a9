/*
 * Builds sprites as shared read-only objects, either from a shape and size or from a part of a
 * texture. Unusable sizes and rectangles are replaced by a default; a missing texture yields null.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/render/Texture.h"

namespace engine {

std::shared_ptr<const Sprite> Sprite::makeShape(std::string name, Shape shape, Vector2 size, Color color) {
    auto s = std::make_shared<Sprite>();
    // Written as negated comparisons so that not-a-number sizes fail as well as zero and negative
    // ones.
    if (!(size.x > 0) || !(size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        Log::warning("Sprite " + name + " needs a positive size; using 100 x 100");
        size = {100, 100};
    }
    s->name = std::move(name);
    s->shape = shape;
    s->size = size;
    s->color = color;
    return s;
}

std::shared_ptr<const Sprite> Sprite::fromTexture(std::string name, std::shared_ptr<Texture> texture, Rect rect) {
    if (!texture) {
        Log::warning("Sprite " + name + " has no texture");
        return nullptr;
    }
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    if (!(rect.width > 0) || !(rect.height > 0)) rect = {0, 0, w, h};
    Vector2 lo{std::clamp(rect.x, 0.0f, w), std::clamp(rect.y, 0.0f, h)};
    // Both corners are clamped, not the width: on a texture 64 wide, x 48 with width 32 gives 48
    // to 64, so the sprite is 16 wide.
    Vector2 hi{std::clamp(rect.xMax(), 0.0f, w), std::clamp(rect.yMax(), 0.0f, h)};
    if (!(hi.x > lo.x) || !(hi.y > lo.y)) {
        Log::warning("Sprite " + name + " lies outside its texture; using the whole texture");
        lo = {0, 0};
        hi = {w, h};
    }
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->texture = std::move(texture);
    s->textureRect = Rect::fromMinMax(lo, hi);
    s->size = s->textureRect.size();
    return s;
}

}  // namespace engine
