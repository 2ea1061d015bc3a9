/*
 * Paints a two-colour vertical gradient into a one-pixel-wide texture and shows it on a UI image,
 * unless a ready-made texture replaces it.
 */
#include "game/tower/GradientBackground.h"

#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"

void GradientBackground::onCreate() {
    if (engine::RawImage* image = backgroundImage.get()) image->setColor(engine::Color::white());
    backgroundTexture = engine::Texture::create(1, TEXTURE_HEIGHT, "GradientBackground");
    backgroundTexture->setWrapMode(engine::TextureWrapMode::Clamp);
    backgroundTexture->setFilterMode(engine::FilterMode::Bilinear);
    if (initOnCreate) SetColor(startColor, endColor);
}

void GradientBackground::SetColor(engine::Color color1, engine::Color color2) {
    // Before onCreate there is no texture, so the colours are dropped, not remembered.
    if (!backgroundTexture) return;
    // Dividing by the height minus one gives row 0 exactly color1 and the last row exactly color2.
    for (int y = 0; y < TEXTURE_HEIGHT; ++y)
        backgroundTexture->setPixel(0, y, engine::Color::lerp(color1, color2, static_cast<float>(y) / (TEXTURE_HEIGHT - 1)));
    backgroundTexture->apply();
    if (engine::RawImage* image = backgroundImage.get()) image->setTexture(backgroundTexture);
}

// The gradient texture is kept, so a later SetColor puts it back on the image.
void GradientBackground::SetTexture(std::shared_ptr<engine::Texture> texture) {
    if (engine::RawImage* image = backgroundImage.get()) image->setTexture(std::move(texture));
}
