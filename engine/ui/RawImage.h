#pragma once

#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

class Texture;

// Draws a texture over its rectangle, through a rectangle of texture coordinates (0..1 across,
// the whole texture by default): a backdrop gradient, a video frame. Without a texture it is a
// plain rectangle of its colour.
class RawImage : public Graphic, public LayoutSource {
public:
    const std::shared_ptr<Texture>& texture() const { return m_Texture; }
    void setTexture(std::shared_ptr<Texture> texture);
    Rect uvRect() const { return m_UvRect; }
    void setUvRect(Rect uv);

    // What the image shows at a point of its rectangle (0..1 across it), colour included.
    Color colorAt(Vector2 normalized) const;
    // Sizes the rectangle to the texture's pixels.
    void setNativeSize();

    float preferredWidth() const override;
    float preferredHeight() const override;

private:
    std::shared_ptr<Texture> m_Texture;
    Rect m_UvRect{0, 0, 1, 1};
};

}  // namespace engine
