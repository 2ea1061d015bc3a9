#pragma once

namespace engine {
class SceneObject;
}
class LevelSelectPanel;
class SettingsPanel;
class UIController;

// The game scene's peripheral screens, built in code for the reference resolution of 1080 x 1920
// under a canvas object that has its canvas scaler. Each starts hidden.
class PeripheralScreens {
public:
    PeripheralScreens() = delete;

    // The settings screen with its language list and reset-data panel.
    static SettingsPanel* BuildSettingsPanel(engine::SceneObject* canvasObject);
    // The level select with its pages and the chosen level's information panel.
    static LevelSelectPanel* BuildLevelSelectPanel(engine::SceneObject* canvasObject);
    // The debug panel as the template the menu's debug button copies.
    static engine::SceneObject* BuildDebugPanelTemplate();
    // Builds the screens above under the hub and hands them to the hub and its menu, with the
    // scene's share service.
    static void Attach(UIController& hub, engine::SceneObject* hubObject);
};
