#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/widgets/ButtonBinding.h"
#include "game/widgets/ScreenWidgets.h"

#include <string>

// The meta-game's screens take the game's widgets with a look of their own: boxes whose corners
// round by 0.15 of their height, images that let taps through, texts that wrap in their box.
namespace MetaWidgets {

using ScreenWidgets::Centred;
using ScreenWidgets::Stretched;

// A plain colour, or a rounded box or disc of the object's size; it lets taps through.
inline engine::Image* ImageOn(engine::SceneObject* object, engine::Color color,
                              engine::Sprite::Shape shape = engine::Sprite::Shape::Rectangle) {
    const float radius = object->getComponent<engine::RectTransform>()->sizeDelta().y * 0.15f;
    engine::Image* image = ScreenWidgets::ImageOn(object, color, shape, radius);
    image->setRaycastTarget(false);
    return image;
}

inline engine::Text* Label(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                           engine::Vector2 size, int fontSize, engine::Color color, const std::string& text = {},
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
    return ScreenWidgets::WrappedLabel(name, parent, position, size, text, fontSize, color, alignment);
}

// A rounded button with its label; a click calls `method` on the target's components.
inline engine::Button* MakeButton(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                                  engine::Vector2 size, const std::string& text, engine::Color color,
                                  engine::SceneObject* target, const std::string& method) {
    engine::SceneObject* object = Centred(name, parent, position, size);
    engine::Image* image = ImageOn(object, color, engine::Sprite::Shape::RoundedRectangle);
    image->setRaycastTarget(true);
    auto* button = object->addComponent<engine::Button>();
    button->setTargetGraphic(image);
    if (!text.empty())
        Label("Label", object, {0, 0}, size, ScreenWidgets::kCardBody, ScreenWidgets::kWhite, text)
            ->setFontStyle(engine::Text::FontStyle::Bold);
    ButtonBinding::Bind(*button, *target, method);
    return button;
}

// A small coloured mark (a frame, a padlock, a dot).
inline engine::SceneObject* Mark(const std::string& name, engine::SceneObject* parent, engine::Vector2 position,
                                 engine::Vector2 size, engine::Color color,
                                 engine::Sprite::Shape shape = engine::Sprite::Shape::RoundedRectangle) {
    engine::SceneObject* mark = Centred(name, parent, position, size);
    ImageOn(mark, color, shape);
    return mark;
}

}  // namespace MetaWidgets
