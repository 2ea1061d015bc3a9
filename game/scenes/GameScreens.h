#pragma once

namespace engine {
class Image;
class SceneObject;
}
class UIController;

// The combo gauge's objects as the combo timer drives them.
struct ComboGaugeParts {
    engine::SceneObject* gauge = nullptr;
    engine::Image* fill = nullptr;
    engine::SceneObject* warning = nullptr;
};

// The generation of the meta-game's screens a game scene carries: "Game" holds the first skin
// store and the best-time win screen, "Game_newUI" the second store and the skin-unlocker win
// screen with its skin-progress bar.
enum class ScreensGeneration { First, Second };

// The game scene's screens, built in code for the reference resolution of 1080 x 1920 (portrait,
// the width matched on tall phones): the menu and HUD at the top and bottom edges around the
// tower, the losing and winning flows, the popups, toasts and the transition overlay, all under
// the hub on the given canvas object.
class GameScreens {
public:
    GameScreens() = delete;

    // Builds the hub and everything it holds under the canvas (which has its canvas scaler);
    // the objects wake in the order the screens expect.
    static UIController* Build(engine::SceneObject* canvasObject, ScreensGeneration generation = ScreensGeneration::First);

    // The combo gauge under the canvas, hidden: an upright bar at the left edge beside the tower
    // that fills from the bottom, with the glow that warns of the combo's end behind it.
    static ComboGaugeParts BuildComboGauge(engine::SceneObject* canvasObject);
};
