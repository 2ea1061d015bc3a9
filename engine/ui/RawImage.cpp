#include "engine/ui/RawImage.h"

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Color RawImage::colorAt(Vector2 p) const {
    Color c = color() * tint();
    if (!m_Texture) return c;
    return c * m_Texture->sample(m_UvRect.x + p.x * m_UvRect.width, m_UvRect.y + p.y * m_UvRect.height);
}

void RawImage::setNativeSize() {
    if (!m_Texture) return;
    RectTransform& rt = rectTransform();
    rt.setAnchorMax(rt.anchorMin());
    rt.setSizeDelta({m_Texture->width() * m_UvRect.width, m_Texture->height() * m_UvRect.height});
}

float RawImage::preferredWidth() const { return m_Texture ? m_Texture->width() * m_UvRect.width : 0; }
float RawImage::preferredHeight() const { return m_Texture ? m_Texture->height() * m_UvRect.height : 0; }

}  // namespace engine
