/*
 * Builds the meta-game's widgets from scene objects and returns raw pointers to what it made under
 * the given parent. Centred lays the base that Label, MakeButton and Mark start from, and ImageOn
 * adds the picture. Its order matters: ImageOn reads the size from the object's RectTransform, so
 * that must be in place first. Images and labels ignore taps, and MakeButton turns them on again
 * for its own image only.
 */
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/screens/ButtonBinding.h"

#include <memory>
#include <string>

// The few widget shapes the meta-game's screens are built from, in canvas units of 1080 x 1920.
namespace MetaWidgets {

// A rectangle centred on a point of its parent's centre.
inline engine::SceneObject* Centred(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                                    engine::Vector2 size) {
    engine::SceneObject* object = engine::SceneObject::create(name, parent);
    auto* rect = object->addComponent<engine::RectTransform>();
    // With both anchors on one point, the size delta is the full size and the position is an
    // offset from the parent's centre.
    rect->setAnchorMin({0.5f, 0.5f});
    rect->setAnchorMax({0.5f, 0.5f});
    rect->setPivot({0.5f, 0.5f});
    rect->setSizeDelta(size);
    rect->setAnchoredPosition(position);
    return object;
}

inline engine::SceneObject* Stretched(const std::string& name, engine::SceneObject* parent) {
    engine::SceneObject* object = engine::SceneObject::create(name, parent);
    auto* rect = object->addComponent<engine::RectTransform>();
    // Anchors on the parent's corners with no size delta make the object fill the parent and
    // follow its size.
    rect->setAnchorMin({0, 0});
    rect->setAnchorMax({1, 1});
    rect->setSizeDelta({0, 0});
    return object;
}

// A plain colour, or a rounded box or disc of the object's size; it lets taps through.
inline engine::Image* ImageOn(engine::SceneObject* object, engine::Color color,
                              engine::Sprite::Shape shape = engine::Sprite::Shape::Rectangle) {
    auto* image = object->addComponent<engine::Image>();
    image->setColor(color);
    if (shape != engine::Sprite::Shape::Rectangle) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = "shape";
        sprite->shape = shape;
        // Needs a RectTransform on the object. On a Stretched one the size delta is zero, so a
        // shaped sprite suits objects with a size of their own.
        sprite->size = object->getComponent<engine::RectTransform>()->sizeDelta();
        // The radius is 15 % of the height: a box 200 high gets corners of 30.
        sprite->cornerRadius = sprite->size.y * 0.15f;
        image->setSprite(sprite);
    }
    image->setRaycastTarget(false);
    return image;
}

inline engine::Text* Label(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                           engine::Vector2 size, int fontSize, engine::Color color, const std::string& text = {},
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
    auto* label = Centred(name, parent, position, size)->addComponent<engine::Text>();
    label->setText(text);
    label->setFontSize(fontSize);
    label->setColor(color);
    label->setAlignment(alignment);
    label->setHorizontalOverflow(engine::Text::HorizontalOverflow::Wrap);
    // A label lies over its button, so it must not catch the tap meant for the image below.
    label->setRaycastTarget(false);
    return label;
}

// A rounded button with its label; a click calls `method` on the target's components.
inline engine::Button* MakeButton(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                                  engine::Vector2 size, const std::string& text, engine::Color color,
                                  engine::SceneObject* target, const std::string& method) {
    engine::SceneObject* object = Centred(name, parent, position, size);
    engine::Image* image = ImageOn(object, color, engine::Sprite::Shape::RoundedRectangle);
    // ImageOn has just turned this off; without it the button's graphic would receive no taps.
    image->setRaycastTarget(true);
    auto* button = object->addComponent<engine::Button>();
    button->setTargetGraphic(image);
    // An empty text makes no label object at all, so callers cannot count on a "Label" child.
    if (!text.empty()) Label("Label", object, {0, 0}, size, 56, {1, 1, 1, 1}, text)->setFontStyle(engine::Text::FontStyle::Bold);
    // The method is bound by name, so renaming it on the target means changing the text passed
    // here.
    ButtonBinding::Bind(*button, *target, method);
    return button;
}

// A small coloured mark (a frame, a padlock, a dot).
inline engine::SceneObject* Mark(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                                 engine::Vector2 size, engine::Color color,
                                 engine::Sprite::Shape shape = engine::Sprite::Shape::RoundedRectangle) {
    // Returns the object, not its image, so a caller can show or hide the whole mark.
    engine::SceneObject* mark = Centred(name, parent, position, size);
    ImageOn(mark, color, shape);
    return mark;
}

}  // namespace MetaWidgets
