#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
class SceneObject;
}  // namespace engine

// The shapes every screen of the game is built from, in canvas units of the 1080 x 1920
// reference screen: the palette, the type sizes, rectangles placed in their parent, images,
// labels and buttons.
namespace ScreenWidgets {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;

// The palette: a deep night blue for panels, a warm gold for gems and crowns, a fresh green for
// the actions that give something, a soft red for warnings.
inline const Color kPanel{0.07f, 0.09f, 0.20f, 0.92f};
inline const Color kDim{0.0f, 0.0f, 0.05f, 0.55f};
inline const Color kWhite{1, 1, 1, 1};
inline const Color kMuted{0.75f, 0.78f, 0.88f, 1};
inline const Color kGold{1.0f, 0.80f, 0.22f, 1};
inline const Color kGreen{0.18f, 0.78f, 0.42f, 1};
inline const Color kBlue{0.25f, 0.55f, 1.0f, 1};
inline const Color kRed{0.95f, 0.32f, 0.30f, 1};
inline const Color kGrey{0.35f, 0.37f, 0.45f, 1};
inline const Color kShadow{0.0f, 0.0f, 0.0f, 0.45f};
// The cards that stand over the game (settings, level select, debug): a darker dim behind a
// nearly opaque card, with rows a shade lighter.
inline const Color kCardDim{0.0f, 0.0f, 0.05f, 0.65f};
inline const Color kCard{0.07f, 0.09f, 0.20f, 0.96f};
inline const Color kRow{0.12f, 0.15f, 0.30f, 1.0f};

// Type sizes for a phone held upright: titles, figures, body, small print; the cards' lists are
// set a little smaller.
constexpr int kTitle = 96;
constexpr int kFigure = 150;
constexpr int kBody = 60;
constexpr int kSmall = 46;
constexpr int kCardTitle = 90;
constexpr int kCardBody = 56;
constexpr int kCardSmall = 40;

// A thumb is about 9 mm: 130 canvas units on a 1080-wide phone; buttons and rows get more.
constexpr float kButtonHeight = 160;
constexpr float kRowHeight = 150;

// Points of the parent (0..1 each way) a rectangle is placed from.
inline const Vector2 kCentre{0.5f, 0.5f};
inline const Vector2 kTop{0.5f, 1.0f};
inline const Vector2 kBottom{0.5f, 0.0f};
inline const Vector2 kLeft{0.0f, 0.5f};
inline const Vector2 kTopLeft{0.0f, 1.0f};
inline const Vector2 kTopRight{1.0f, 1.0f};
inline const Vector2 kBottomRight{1.0f, 0.0f};

// A rectangle whose anchor and pivot are the same point of its parent.
SceneObject* Rect(const std::string& name, SceneObject* parent, Vector2 anchor, Vector2 position, Vector2 size);
// A rectangle placed by its centre, relative to the centre of its parent.
SceneObject* Centred(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size);
// A rectangle over the whole of its parent, on a new object or on one made elsewhere (a template).
SceneObject* Stretched(const std::string& name, SceneObject* parent);
SceneObject* Stretch(SceneObject* object);

std::shared_ptr<const engine::Sprite> Shape(engine::Sprite::Shape shape, Vector2 size, float radius = 0);
// A plain colour over the object's rectangle, or a shape of its size.
engine::Image* ImageOn(SceneObject* object, Color color, engine::Sprite::Shape shape = engine::Sprite::Shape::Rectangle,
                       float radius = 0);

// A plain colour, or a box or disc of the object's size whose corners round by 0.15 of its
// height (the meta-game's look); it lets taps through.
engine::Image* BoxOn(SceneObject* object, Color color, engine::Sprite::Shape shape = engine::Sprite::Shape::Rectangle);
// A small coloured mark (a frame, a padlock, a dot) drawn as a box.
SceneObject* Mark(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, Color color,
                  engine::Sprite::Shape shape = engine::Sprite::Shape::RoundedRectangle);

// The caret of a text field: a thin bar of the text's colour inside the text's object, which
// the field places and shows while it is focused.
engine::Image* FieldCaret(engine::Text* text);

// A text that runs past its rectangle rather than wrap or cut; it lets taps through.
engine::Text* TextOn(SceneObject* object, const std::string& text, int size, Color color, bool bold = false,
                     engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);
engine::Text* Label(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& text,
                    int fontSize, Color color, bool bold = false);
// A text whose lines wrap inside its rectangle and are cut below it; it lets taps through.
engine::Text* WrappedLabel(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size,
                           const std::string& text, int fontSize, Color color,
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);

// A rounded button with its label; clicks call `method` on the target's components.
engine::Button* MakeButton(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size,
                           const std::string& text, Color color, SceneObject* target, const std::string& method,
                           const std::string& argument = {});

// A button drawn as a rounded box, its label wrapped inside it (the meta-game's stores and
// panels); clicks call `method` on the target's components.
engine::Button* CardButton(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size,
                           const std::string& text, Color color, SceneObject* target, const std::string& method);

}  // namespace ScreenWidgets
