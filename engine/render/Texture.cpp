/*
 * Stores a texture's pixels in one array, row after row from the bottom, and reads or writes them
 * by whole pixel or by texture coordinate. The pixel accessors pass both coordinates through wrap
 * before they index the array, and the samplers end in those accessors, so the wrap mode decides
 * for them too. Only whole-array writes bypass it, and they must match the size exactly.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<Texture> Texture::create(int width, int height, std::string name) {
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<Texture>(new Texture(width, height, std::move(name)));
}

std::shared_ptr<Texture> Texture::createRenderTarget(int width, int height, std::string name) {
    // create only raises sizes to 1, so the upper limit has to be applied here.
    auto target = create(std::clamp(width, 1, kMaxTargetSide), std::clamp(height, 1, kMaxTargetSide), std::move(name));
    target->m_RenderTarget = true;
    target->m_Wrap = TextureWrapMode::Clamp;
    std::fill(target->m_Pixels.begin(), target->m_Pixels.end(), Color32{0, 0, 0, 0});
    return target;
}

Texture::Texture(int width, int height, std::string name)
    : m_Width(std::max(width, 1)),
      m_Height(std::max(height, 1)),
      m_Name(std::move(name)),
      m_Pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), Color32{255, 255, 255, 255}) {}

int Texture::wrap(int i, int size) const {
    if (m_Wrap == TextureWrapMode::Clamp) return std::clamp(i, 0, size - 1);
    // The remainder keeps the sign of i: with size 4, -1 gives -1 and becomes 3, the last pixel.
    int r = i % size;
    return r < 0 ? r + size : r;
}

void Texture::setPixel(int x, int y, Color color) { setPixel32(x, y, Color32::from(color)); }

void Texture::setPixel32(int x, int y, Color32 color) {
    x = wrap(x, m_Width);
    y = wrap(y, m_Height);
    m_Pixels[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)] = color;
}

Color32 Texture::getPixel32(int x, int y) const {
    x = wrap(x, m_Width);
    y = wrap(y, m_Height);
    return m_Pixels[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)];
}

void Texture::setPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != m_Pixels.size()) return;
    std::copy(pixels.begin(), pixels.end(), m_Pixels.begin());
}

Color Texture::getPixelBilinear(float u, float v) const {
    // An infinite or NaN coordinate would make the fractions below NaN.
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
    // Pixel centres lie half a pixel in: at width 4, u = 0.5 gives x = 1.5, an even mix of pixels
    // 1 and 2.
    const float x = u * static_cast<float>(m_Width) - 0.5f;
    const float y = v * static_cast<float>(m_Height) - 0.5f;
    const float x0f = std::floor(x), y0f = std::floor(y);
    const float fx = x - x0f, fy = y - y0f;
    // Far outside coordinates stay inside int range; the wrap mode then places them.
    const int x0 = static_cast<int>(std::clamp(x0f, -1e6f, 1e6f));
    const int y0 = static_cast<int>(std::clamp(y0f, -1e6f, 1e6f));
    const Color c00 = getPixel(x0, y0), c10 = getPixel(x0 + 1, y0);
    const Color c01 = getPixel(x0, y0 + 1), c11 = getPixel(x0 + 1, y0 + 1);
    return Color::lerpUnclamped(Color::lerpUnclamped(c00, c10, fx), Color::lerpUnclamped(c01, c11, fx), fy);
}

Color Texture::sample(float u, float v) const {
    if (m_Filter == FilterMode::Bilinear) return getPixelBilinear(u, v);
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
    // Rounding down before the cast matters below zero: -0.25 must become -1, where a plain cast
    // gives 0.
    const int x = static_cast<int>(std::clamp(std::floor(u * static_cast<float>(m_Width)), -1e6f, 1e6f));
    const int y = static_cast<int>(std::clamp(std::floor(v * static_cast<float>(m_Height)), -1e6f, 1e6f));
    return getPixel(x, y);
}

}  // namespace engine
