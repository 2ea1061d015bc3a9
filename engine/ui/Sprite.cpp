#include "engine/ui/Sprite.h"

#include <cmath>

#include "engine/log/Log.h"

namespace engine {

std::shared_ptr<const Sprite> Sprite::makeShape(std::string name, Shape shape, Vector2 size, Color color) {
    auto s = std::make_shared<Sprite>();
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

}  // namespace engine
