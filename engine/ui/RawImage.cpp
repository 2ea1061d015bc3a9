/*
 * Multiplies a tint by a texture sampled through a rectangle of texture coordinates. The same
 * rectangle scales the texture's pixels into the preferred size, which is why the two setters
 * report a layout change.
 */
#include "engine/ui/RawImage.h"

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Color RawImage::colorAt(Vector2 p) const {
    Color c = color() * tint();
    if (!m_Texture) return c;
    return c * m_Texture->sample(m_UvRect.x + p.x * m_UvRect.width, m_UvRect.y + p.y * m_UvRect.height);
}

// The texture and the share of it shown are the size it gives.
void RawImage::setTexture(std::shared_ptr<Texture> texture) {
    if (texture == m_Texture) return;
    m_Texture = std::move(texture);
    layoutChanged();
}

void RawImage::setUvRect(Rect uv) {
    if (uv == m_UvRect) return;
    m_UvRect = uv;
    layoutChanged();
}

void RawImage::setNativeSize() {
    if (!m_Texture) return;
    RectTransform& rt = rectTransform();
    // With both anchors at one point the parent adds nothing to the size, so the size delta is the
    // whole size: 256 x 128 pixels at half width give 128 x 128.
    rt.setAnchorMax(rt.anchorMin());
    rt.setSizeDelta({m_Texture->width() * m_UvRect.width, m_Texture->height() * m_UvRect.height});
}

float RawImage::preferredWidth() const { return m_Texture ? m_Texture->width() * m_UvRect.width : 0; }
float RawImage::preferredHeight() const { return m_Texture ? m_Texture->height() * m_UvRect.height : 0; }

}  // namespace engine
