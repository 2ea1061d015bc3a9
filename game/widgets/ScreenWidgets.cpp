/*
 * Builds the objects that screens are made of, from a bare rectangle up to a labelled button. The
 * makers stack: Rect creates an object and places it, Centred is Rect at the centre, and labels,
 * marks and buttons start from Centred and add their components. The rectangle has to come first,
 * because images read their size from it, and a button follows the image it takes as its target
 * graphic.
 */
#include "game/widgets/ScreenWidgets.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/widgets/ButtonBinding.h"

namespace ScreenWidgets {

namespace {

// A new object's rectangle, given its values before it joins the object. Set one by one on a
// live rectangle, each value would place the object and mark the layout again, which is most of
// the cost of a screen of widgets. What the object ends with is the same: on an active object
// the rectangle's creation places it and its enabling marks the layout; on one that is not
// active yet (nothing is created there) both are done here, as the setters would have done.
template <class Set>
engine::RectTransform* Placed(SceneObject* object, Set&& set) {
    auto made = std::make_unique<engine::RectTransform>();
    // The defaults are noted before `set` runs, to tell afterwards whether the anchors, pivot or
    // size changed. A new position alone asks for no rebuild below.
    const Vector2 anchorMin = made->anchorMin(), anchorMax = made->anchorMax(), pivot = made->pivot(),
                  size = made->sizeDelta();
    set(*made);
    // A setter given the value it holds changes nothing and marks nothing.
    const bool reshaped = !(anchorMin == made->anchorMin()) || !(anchorMax == made->anchorMax()) ||
                          !(pivot == made->pivot()) || !(size == made->sizeDelta());
    // The object takes ownership here and `made` is left empty, so only the returned pointer may
    // be used from now on.
    engine::RectTransform* rect = object->addComponent(std::move(made));
    if (rect && !object->activeInHierarchy()) {
        // Never placed yet, so this places it.
        rect->setAnchoredPosition(rect->anchoredPosition());
        if (reshaped) engine::LayoutRebuilder::markForRebuild(*object);
    }
    return rect;
}

}  // namespace

// The one anchor serves as both anchors and as the pivot, so the position is the distance between
// the same point of the parent and of the object. With anchor {0, 1} and position {20, -20} the
// top left corner lies 20 right of and 20 below the parent's.
SceneObject* Rect(const std::string& name, SceneObject* parent, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject* object = SceneObject::create(name, parent);
    Placed(object, [&](engine::RectTransform& rect) {
        rect.setAnchorMin(anchor);
        rect.setAnchorMax(anchor);
        rect.setPivot(anchor);
        rect.setSizeDelta(size);
        rect.setAnchoredPosition(position);
    });
    return object;
}

SceneObject* Centred(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size) {
    return Rect(name, parent, kCentre, position, size);
}

// Anchors on opposite corners with a size delta of 0 make the object as large as its parent, and
// it follows the parent's size. The size delta then says nothing about the real size, so a shape
// or radius worked out from it would be 0.
SceneObject* Stretch(SceneObject* object) {
    auto stretch = [](engine::RectTransform& rect) {
        rect.setAnchorMin({0, 0});
        rect.setAnchorMax({1, 1});
        rect.setSizeDelta({0, 0});
    };
    // Rectangles already placed below it are placed again by each change of this one.
    if (object->childCount() > 0)
        stretch(*object->addComponent<engine::RectTransform>());
    else
        Placed(object, stretch);
    return object;
}

SceneObject* Stretched(const std::string& name, SceneObject* parent) { return Stretch(SceneObject::create(name, parent)); }

std::shared_ptr<const engine::Sprite> Shape(engine::Sprite::Shape shape, Vector2 size, float radius) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "shape";
    sprite->shape = shape;
    sprite->size = size;
    sprite->cornerRadius = radius;
    return sprite;
}

// The object must already have its rectangle with the final size, since the shape takes its size
// from there once. A plain rectangle gets no sprite, and its radius is ignored.
engine::Image* ImageOn(SceneObject* object, Color color, engine::Sprite::Shape shape, float radius) {
    auto* image = object->addComponent<engine::Image>();
    image->setColor(color);
    const Vector2 size = object->getComponent<engine::RectTransform>()->sizeDelta();
    if (shape != engine::Sprite::Shape::Rectangle) image->setSprite(Shape(shape, size, radius));
    return image;
}

engine::Text* TextOn(SceneObject* object, const std::string& text, int size, Color color, bool bold, engine::TextAnchor alignment) {
    auto* label = object->addComponent<engine::Text>();
    label->setText(text);
    label->setFontSize(size);
    label->setColor(color);
    label->setAlignment(alignment);
    label->setFontStyle(bold ? engine::Text::FontStyle::Bold : engine::Text::FontStyle::Normal);
    // Text too long for its box runs over the edges instead of being cut, so the box serves only
    // to align it.
    label->setHorizontalOverflow(engine::Text::HorizontalOverflow::Overflow);
    label->setVerticalOverflow(engine::Text::VerticalOverflow::Overflow);
    // Lets a tap on the words reach the button underneath.
    label->setRaycastTarget(false);
    return label;
}

engine::Text* Label(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& text,
                    int fontSize, Color color, bool bold) {
    return TextOn(Centred(name, parent, position, size), text, fontSize, color, bold);
}

engine::Text* WrappedLabel(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& text,
                           int fontSize, Color color, engine::TextAnchor alignment) {
    auto* label = Centred(name, parent, position, size)->addComponent<engine::Text>();
    label->setText(text);
    label->setFontSize(fontSize);
    label->setColor(color);
    label->setAlignment(alignment);
    // Unlike TextOn, this breaks lines at the box's width and drops what does not fit its height,
    // so the box must be large enough for the text.
    label->setHorizontalOverflow(engine::Text::HorizontalOverflow::Wrap);
    label->setVerticalOverflow(engine::Text::VerticalOverflow::Truncate);
    label->setRaycastTarget(false);
    return label;
}

engine::Button* MakeButton(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& text,
                           Color color, SceneObject* target, const std::string& method, const std::string& argument) {
    SceneObject* object = Centred(name, parent, position, size);
    // A radius of half the height makes the ends half circles: a button 80 tall gets 40.
    auto* image = ImageOn(object, color, engine::Sprite::Shape::RoundedRectangle, size.y * 0.5f);
    auto* button = object->addComponent<engine::Button>();
    button->setTargetGraphic(image);
    // The label stretches over the button, so it keeps to the button's size if that changes later.
    if (!text.empty()) TextOn(Stretched("Label", object), text, kBody, kWhite, true);
    // Without a target the button is made with no binding, and the caller connects the click.
    if (target) ButtonBinding::Bind(*button, *target, method, argument);
    return button;
}

engine::Image* BoxOn(SceneObject* object, Color color, engine::Sprite::Shape shape) {
    // A box 100 tall gets corners of 15; the height must be set before this is called.
    const float radius = object->getComponent<engine::RectTransform>()->sizeDelta().y * 0.15f;
    engine::Image* image = ImageOn(object, color, shape, radius);
    image->setRaycastTarget(false);
    return image;
}

SceneObject* Mark(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, Color color,
                  engine::Sprite::Shape shape) {
    SceneObject* mark = Centred(name, parent, position, size);
    BoxOn(mark, color, shape);
    return mark;
}

engine::Button* CardButton(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size,
                           const std::string& text, Color color, SceneObject* target, const std::string& method) {
    SceneObject* object = Centred(name, parent, position, size);
    engine::Image* image = BoxOn(object, color, engine::Sprite::Shape::RoundedRectangle);
    // BoxOn has just turned taps off, and the button needs them on its image to be clicked.
    image->setRaycastTarget(true);
    auto* button = object->addComponent<engine::Button>();
    button->setTargetGraphic(image);
    if (!text.empty())
        WrappedLabel("Label", object, {0, 0}, size, text, kCardBody, kWhite)->setFontStyle(engine::Text::FontStyle::Bold);
    // The target is required here, while MakeButton accepts none.
    ButtonBinding::Bind(*button, *target, method);
    return button;
}

engine::Image* FieldCaret(engine::Text* text) {
    // The bar is a child of the text, 4 wide and as tall as the font size at this moment; a later
    // change of font size or colour does not reach it.
    SceneObject* bar = Centred("Caret", &text->sceneObject(), {0, 0}, {4, static_cast<float>(text->fontSize())});
    engine::Image* caret = ImageOn(bar, text->color());
    caret->setRaycastTarget(false);
    // It starts hidden, so the caller shows it by activating the image's object.
    bar->setActive(false);
    return caret;
}

}  // namespace ScreenWidgets
