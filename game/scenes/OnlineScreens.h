#pragma once

namespace engine {
class SceneObject;
}
namespace Larkspan {
class CrosspromoVideoPanel;
class EditProfilePopup;
class LeaderboardPopup;
}  // namespace Larkspan
class AppUpdatePopup;
class UIController;

// The screens of the online services, built in code for the reference resolution of 1080 x 1920:
// the menu's leaderboard popup, the name editor its own rows open, the menu's cross-promotion
// tile and the app-update offers. Each starts hidden.
class OnlineScreens {
public:
    OnlineScreens() = delete;

    static Larkspan::LeaderboardPopup* BuildLeaderboardPopup(engine::SceneObject* parent);
    static Larkspan::EditProfilePopup* BuildEditProfilePopup(engine::SceneObject* parent);
    // The tile the menu shows the next promotion's video on, for the title screen's placement.
    static Larkspan::CrosspromoVideoPanel* BuildCrossPromoTile(engine::SceneObject* parent);
    // The template of an app-update offer: "later" and a close button only when the update is
    // optional, so a required one leaves nothing but the way to the store.
    static AppUpdatePopup* BuildAppUpdatePopupTemplate(engine::SceneObject* parent, bool required);
    // Builds them under the hub, hands them to the hub and its menu, and puts the leaderboard
    // button on the menu.
    static void Attach(UIController& hub, engine::SceneObject* hubObject);
};
