#pragma once

namespace engine {
class SceneObject;
}
class MissionPanel;

// The daily missions popup built in code for 1080 x 1920: a dimmed screen, a box with the title,
// the mission rows, the claim-all button with its red dot and a close button. Built closed.
class MissionPanelScreen {
public:
    MissionPanelScreen() = delete;

    static MissionPanel* Build(engine::SceneObject* parent);
};
