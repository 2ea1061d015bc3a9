#pragma once

namespace engine {
class SceneObject;
}
class UIController;

// The game scene's screens, built in code for the reference resolution of 1080 x 1920 (portrait,
// the width matched on tall phones): the menu and HUD at the top and bottom edges around the
// tower, the losing and winning flows, the popups, toasts and the transition overlay, all under
// the hub on the given canvas object.
class GameScreens {
public:
    GameScreens() = delete;

    // Builds the hub and everything it holds under the canvas (which has its canvas scaler);
    // the objects wake in the order the screens expect.
    static UIController* Build(engine::SceneObject* canvasObject);
};
