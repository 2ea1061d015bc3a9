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

namespace {

constexpr double kPi = 3.14159265358979323846;

// Where a ray from a point of the unit square leaves it.
Vector2 leaveSquare(Vector2 from, double degrees) {
    double dx = std::cos(degrees * kPi / 180), dy = std::sin(degrees * kPi / 180);
    // Axis-parallel rays come out of the trigonometry a hair off the axis.
    if (std::fabs(dx) < 1e-9) dx = 0;
    if (std::fabs(dy) < 1e-9) dy = 0;
    double t = 1e9;
    if (dx > 0) t = std::min(t, (1 - from.x) / dx);
    if (dx < 0) t = std::min(t, -from.x / dx);
    if (dy > 0) t = std::min(t, (1 - from.y) / dy);
    if (dy < 0) t = std::min(t, -from.y / dy);
    return {static_cast<float>(from.x + dx * t), static_cast<float>(from.y + dy * t)};
}

// The fan of a radial fill in the unit square.
std::vector<Vector2> radialFan(Image::FillMethod method, int origin, bool clockwise, float amount) {
    const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};      // BottomLeft, TopLeft, TopRight, BottomRight
    const Vector2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // Bottom, Left, Top, Right
    // A corner or edge sweep starts along a side through its origin, the side from which its
    // direction turns it into the square; the middle's starts towards the origin's edge.
    Vector2 centre{0.5f, 0.5f};
    origin &= 3;
    double sweep = 360, start = -90 - 90.0 * origin;
    if (method == Image::FillMethod::Radial90) {
        centre = corners[origin];
        sweep = 90;
        start = 90 - 90.0 * origin - (clockwise ? 0 : 90);
    } else if (method == Image::FillMethod::Radial180) {
        centre = edges[origin];
        sweep = 180;
        start = 180 - 90.0 * origin - (clockwise ? 0 : 180);
    }
    const double turn = clockwise ? -1 : 1;
    const double span = sweep * amount;
    // The edge bends at the corners the sweep passes: each is a point of the fan.
    std::vector<double> at{0};
    for (Vector2 c : corners) {
        Vector2 d = c - centre;
        if (d.magnitude() < 1e-6f) continue;
        double offset = std::fmod((std::atan2(double{d.y}, double{d.x}) * 180 / kPi - start) * turn, 360.0);
        if (offset < 0) offset += 360;
        // A corner the sweep starts or ends on is already a point of the fan.
        if (offset > 1e-4 && offset < 360 - 1e-4 && offset < span - 1e-4) at.push_back(offset);
    }
    at.push_back(span);
    std::sort(at.begin(), at.end());
    std::vector<Vector2> fan{centre};
    for (double offset : at) fan.push_back(leaveSquare(centre, start + turn * offset));
    return fan;
}

}  // namespace

std::vector<Vector2> Image::filledFan() const {
    const bool radial = m_Type == Type::Filled && m_FillMethod != FillMethod::Horizontal && m_FillMethod != FillMethod::Vertical;
    const Rect r = radial ? drawnRect() : filledRect();
    if (r.width == 0 || r.height == 0 || (m_Type == Type::Filled && m_FillAmount <= 0)) return {};
    if (!radial) return {r.min(), {r.xMax(), r.y}, r.max(), {r.x, r.yMax()}};
    std::vector<Vector2> fan = radialFan(m_FillMethod, m_FillOrigin, m_FillClockwise, m_FillAmount);
    for (Vector2& p : fan) p = r.min() + Vector2::scale(p, r.size());
    return fan;
}

float Image::preferredWidth() const { return m_Sprite ? m_Sprite->size.x : 0; }
float Image::preferredHeight() const { return m_Sprite ? m_Sprite->size.y : 0; }

}  // namespace engine
