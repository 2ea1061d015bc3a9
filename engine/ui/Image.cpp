#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::setSprite(std::shared_ptr<const Sprite> sprite) {
    if (sprite == m_Sprite) return;
    m_Sprite = std::move(sprite);
    layoutChanged();
}

void Image::setFillOrigin(int origin) {
    int count = 4;
    if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) count = 2;
    m_FillOrigin = origin >= 0 && origin < count ? origin : 0;
}

void Image::setFillAmount(float amount) {
    m_FillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::setNativeSize() {
    if (!m_Sprite) return;
    RectTransform& rt = rectTransform();
    rt.setAnchorMax(rt.anchorMin());
    rt.setSizeDelta(m_Sprite->size);
}

Rect Image::drawnRect() const {
    Rect r = localRect(rectTransform());
    if (!m_PreserveAspect || !m_Sprite || !(m_Sprite->size.y > 0) || !(r.height > 0)) return r;
    float spriteAspect = m_Sprite->size.x / m_Sprite->size.y;
    float rectAspect = r.width / r.height;
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
    }
    float w = r.height * spriteAspect;
    return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
}

Rect Image::filledRect() const {
    Rect r = drawnRect();
    if (m_Type != Type::Filled) return r;
    if (m_FillMethod == FillMethod::Horizontal) {
        float w = r.width * m_FillAmount;
        return {m_FillOrigin == 1 ? r.xMax() - w : r.x, r.y, w, r.height};
    }
    if (m_FillMethod == FillMethod::Vertical) {
        float h = r.height * m_FillAmount;
        return {r.x, m_FillOrigin == 1 ? r.yMax() - h : r.y, r.width, h};
    }
    return r;
}

float Image::preferredWidth() const { return m_Sprite ? m_Sprite->size.x : 0; }
float Image::preferredHeight() const { return m_Sprite ? m_Sprite->size.y : 0; }

}  // namespace engine
