#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
// What coordinates outside the texture read: the edge pixel (Clamp) or the texture again (Repeat).
enum class TextureWrapMode { Clamp, Repeat };

// An RGBA texture of bytes, pixel (0, 0) at the lower left. Changes made with the setters are
// the texture's own at once (the getters read them); apply() tells a drawing backend to take the
// new pixels, which it notices by the version.
// Shared: sprites, raw images and materials hold it; it lives while one of them does.
class Texture {
public:
    // A texture of width x height opaque white pixels; sizes below 1 are taken as 1.
    static std::shared_ptr<Texture> create(int width, int height, std::string name = {});
    // A texture a camera draws into (Camera::setTargetTexture) and a raw image shows: a drawing
    // backend keeps its picture on its side, so its own pixels stay clear (transparent black)
    // where nothing draws. Sides are held within 1..kMaxTargetSide.
    static constexpr int kMaxTargetSide = 4096;
    static std::shared_ptr<Texture> createRenderTarget(int width, int height, std::string name = {});
    bool isRenderTarget() const { return m_RenderTarget; }

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    const std::string& name() const { return m_Name; }
    void setName(std::string name) { m_Name = std::move(name); }

    FilterMode filterMode() const { return m_Filter; }
    void setFilterMode(FilterMode mode) { m_Filter = mode; }
    TextureWrapMode wrapMode() const { return m_Wrap; }
    void setWrapMode(TextureWrapMode mode) { m_Wrap = mode; }

    // Coordinates outside the texture go through the wrap mode (so a clamped texture writes
    // its edge pixel).
    void setPixel(int x, int y, Color color);
    void setPixel32(int x, int y, Color32 color);
    Color getPixel(int x, int y) const { return getPixel32(x, y).toColor(); }
    Color32 getPixel32(int x, int y) const;
    // Rows from the bottom, each left to right; ignored unless it holds width x height pixels.
    void setPixels32(std::span<const Color32> pixels);
    const std::vector<Color32>& pixels32() const { return m_Pixels; }

    // Bilinear sample at texture coordinates (0..1 across, pixel centres at (i + 0.5) / size),
    // through the wrap mode.
    Color getPixelBilinear(float u, float v) const;
    // What drawing shows at (u, v): the nearest pixel or the bilinear sample, by filter mode.
    Color sample(float u, float v) const;

    void apply() { ++m_Version; }
    // Raised by every apply.
    uint64_t version() const { return m_Version; }

private:
    Texture(int width, int height, std::string name);
    int wrap(int i, int size) const;

    int m_Width;
    int m_Height;
    std::string m_Name;
    std::vector<Color32> m_Pixels;
    FilterMode m_Filter = FilterMode::Bilinear;
    TextureWrapMode m_Wrap = TextureWrapMode::Repeat;
    uint64_t m_Version = 0;
    bool m_RenderTarget = false;
};

}  // namespace engine
