#pragma once

#include <memory>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Sprite.h"

namespace engine {

// Draws a sprite (or a plain rectangle of its colour when it has none) over its rectangle. A
// filled image shows only `fillAmount` of itself, cut along the fill method from its origin:
// progress bars and radial timers.
class Image : public Graphic, public LayoutSource {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Origins per method: horizontal Left/Right, vertical Bottom/Top; radial 90 the corner the
    // sweep turns about (BottomLeft, TopLeft, TopRight, BottomRight), radial 180 the edge it turns
    // about and radial 360 the edge it starts from (Bottom, Left, Top, Right), as its index.
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };

    const std::shared_ptr<const Sprite>& sprite() const { return m_Sprite; }
    void setSprite(std::shared_ptr<const Sprite> sprite);
    Type type() const { return m_Type; }
    void setType(Type type) { m_Type = type; }
    FillMethod fillMethod() const { return m_FillMethod; }
    void setFillMethod(FillMethod method) { m_FillMethod = method; }
    int fillOrigin() const { return m_FillOrigin; }
    // An origin the method does not have is taken as 0.
    void setFillOrigin(int origin);
    float fillAmount() const { return m_FillAmount; }
    // Clamped to 0..1; not a number is taken as 0.
    void setFillAmount(float amount);
    bool fillClockwise() const { return m_FillClockwise; }
    void setFillClockwise(bool clockwise) { m_FillClockwise = clockwise; }
    bool preserveAspect() const { return m_PreserveAspect; }
    void setPreserveAspect(bool preserve) { m_PreserveAspect = preserve; }

    // Sizes the rectangle to the sprite's pixel size.
    void setNativeSize();
    // The part of the rectangle the sprite covers: all of it, or the centred part with the
    // sprite's aspect when preserving it.
    Rect drawnRect() const;
    // For a horizontal or vertical fill, the filled part of drawnRect().
    Rect filledRect() const;
    // The filled part of drawnRect() as a triangle fan: triangles (p0, p[i], p[i + 1]) cover it.
    // A radial fill turns about p0 (its corner, edge or middle) from its origin's side in its
    // direction through its share of the sweep, with angles taken as if the rectangle were
    // square (45 degrees meets a corner). Other fills give the corners of filledRect(). Empty
    // when nothing is filled.
    std::vector<Vector2> filledFan() const;

    float preferredWidth() const override;
    float preferredHeight() const override;

private:
    std::shared_ptr<const Sprite> m_Sprite;
    Type m_Type = Type::Simple;
    FillMethod m_FillMethod = FillMethod::Radial360;
    int m_FillOrigin = 0;
    float m_FillAmount = 1;
    bool m_FillClockwise = true;
    bool m_PreserveAspect = false;
};

}  // namespace engine
