#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

#include <memory>

namespace engine {
class RawImage;
class Texture;
}  // namespace engine

// The screen background behind the tower: a vertical two-colour gradient in a 1 x 9 texture, or
// a picture, as the level's colour preset says.
class GradientBackground : public engine::Component {
public:
    static constexpr int TEXTURE_HEIGHT = 9;

    // color1 at the bottom pixel, color2 at the top one.
    void SetColor(engine::Color color1, engine::Color color2);
    void SetTexture(std::shared_ptr<engine::Texture> texture);

    engine::Handle<engine::RawImage> backgroundImage;
    engine::Color startColor = engine::Color::white();
    engine::Color endColor = engine::Color::white();
    bool initOnCreate = false;
    std::shared_ptr<engine::Texture> backgroundTexture;

protected:
    void onCreate() override;
};
