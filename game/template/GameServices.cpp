/*
 * Connects the ads, analytics, localization and profile code to the game through small adapters.
 * Each adapter implements an interface from the Larkspan side and forwards to the game's own
 * controllers and managers, so that side needs no knowledge of them. InstallGameServices registers
 * one object of each kind, and has to run before anything looks these services up.
 */
#include "game/template/GameServices.h"

#include "ads/manager/IAdsGameServices.h"
#include "analytics/localytics/IGameAnalyticsFacts.h"
#include "framework/core/Installed.h"
#include "game/core/AddressableLoadManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/SettingsPanel.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "online/profile/EditProfileManager.h"
#include "plugins/localization/LocalizationHelper.h"

namespace Orchard {

namespace {

class AdsGameServices final : public Larkspan::IAdsGameServices {
public:
    void PauseAudio(bool paused) override { AudioController::PauseAudio(paused); }
    void TmpCloseSoundEffect() override { AudioController::TmpCloseSoundEffect(); }
    void TmpOpenSoundEffect() override { AudioController::TmpOpenSoundEffect(); }
    void PlayRandomMusic() override { AudioController::PlayRandomMusic(); }
    // The instance test comes first, so asking before a game controller exists answers false.
    bool IsGameStarted() override { return GameController::instance && GameController::instance->IsGameStarted(); }
    bool IsOpeningSupportChat() override { return SettingsPanel::IsOpeningParleybox(); }
};

// What the analytics facade's game start and end events say of the running game.
class GameAnalyticsFacts final : public Larkspan::IGameAnalyticsFacts {
public:
    int CurrentLevelId() override { return GameController::CurrentLevelId(); }
    std::string GameMode() override {
        switch (GameController::CurrentLevelMode()) {
            case LevelMode::Normal: return "normal";
            case LevelMode::Currency: return "bonus_level";
            case LevelMode::Challenge: return "daily_challenge";
            case LevelMode::LiveEvent: return "live_event";
        }
        // Reached only by a value outside the four modes above, which is then reported as a normal
        // level.
        return "normal";
    }
};

// The downloaded table is taken in as text, so the asset is let go at once.
class LocalizationAssetLoader final : public Larkspan::ILocalizationAssetLoader {
public:
    void LoadTextAsset(const std::string& key, std::function<void(const std::optional<std::string>&)> done) override {
        AddressableLoadManager::Instance().LoadTextAsset(key, [key, done](std::shared_ptr<const engine::TextAsset> asset) {
            // Stays empty when no asset arrived, so the receiver can tell a failed load from a
            // file with no text, which gives an empty string.
            std::optional<std::string> text;
            if (asset) text = asset->text;
            // The text has been copied by now, so done does not depend on the asset after its
            // release.
            AddressableLoadManager::Instance().ReleaseTextAsset(key);
            if (done) done(text);
        });
    }
};

// The player's picture on the boards is the equipped skin; 0 before the skins are loaded.
class ProfilePictureSource final : public Larkspan::IProfilePictureSource {
public:
    int CurrentUsedSkinIndex() const override {
        ProgressionManager* progression = ProgressionManager::Instance();
        return progression ? progression->CurrentUsedSkinIndex() : 0;
    }
};

}  // namespace

void InstallGameServices() {
    // Installed is handed plain pointers, so these objects must outlive the call. As function
    // statics they last until the process exits, and a repeated call installs the same ones again.
    static AdsGameServices ads;
    static LocalizationAssetLoader localization;
    static ProfilePictureSource picture;
    static GameAnalyticsFacts analytics;
    Larkspan::Installed<Larkspan::IProfilePictureSource>::Install(&picture);
    Larkspan::Installed<Larkspan::IAdsGameServices>::Install(&ads);
    Larkspan::Installed<Larkspan::IGameAnalyticsFacts>::Install(&analytics);
    Larkspan::Installed<Larkspan::ILocalizationAssetLoader>::Install(&localization);
}

}  // namespace Orchard
