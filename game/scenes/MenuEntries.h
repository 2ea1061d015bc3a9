#pragma once

namespace engine {
class SceneObject;
}
class DailyChallengePopup;
class UIController;

// The menu's ways into the daily challenge and the live event, with what they show on the HUD,
// built in code for the 1080 x 1920 canvas: the challenge button and its popup, the challenge's
// countdown and progress, the simple event entrance and the event task's progress in event games.
class MenuEntries {
public:
    MenuEntries() = delete;

    // The popup that offers the day's challenge, hidden; its toasts and its close go to the hub.
    static DailyChallengePopup* BuildDailyChallengePopup(engine::SceneObject* parent);
    // Builds the entries under the hub and hands them to the hub, its menu and the scene's
    // challenge and event managers.
    static void Attach(UIController& hub, engine::SceneObject* hubObject);
};
