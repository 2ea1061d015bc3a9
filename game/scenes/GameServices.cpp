/*
 * Adapters through which the Larkspan modules reach the game without including its headers. Each
 * class implements one Larkspan interface and holds no data: a call goes straight to a static
 * function or singleton, so an answer reflects the game at that moment. Singletons fetched as
 * pointers can be absent, and the adapters then return a neutral answer or skip the step.
 * InstallGameServices creates one object of each class and registers it under its interface, which
 * has to happen before a module asks for it.
 */
#include "game/scenes/GameServices.h"

#include "ads/manager/AdsManager.h"
#include "ads/manager/IAdsGameServices.h"
#include "analytics/localytics/IGameAnalyticsFacts.h"
#include "analytics/localytics/Localytics.h"
#include "engine/core/SceneObject.h"
#include "framework/core/EventCenter.h"
#include "framework/core/Installed.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/SettingsPanel.h"
#include "game/screens/UIController.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"
#include "online/crosspromo/ICrossPromoServices.h"
#include "online/leaderboard/LeaderboardCell.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/EditProfilePopup.h"
#include "plugins/localization/LocalizationHelper.h"
#include "plugins/utils/DeviceInfoUtility.h"
#include "plugins/utils/TrellisApi.h"

#include <cstdlib>

namespace Orchard {

namespace {

class AdsGameServices final : public Larkspan::IAdsGameServices {
public:
    void PauseAudio(bool paused) override { AudioController::PauseAudio(paused); }
    void TmpCloseSoundEffect() override { AudioController::TmpCloseSoundEffect(); }
    void TmpOpenSoundEffect() override { AudioController::TmpOpenSoundEffect(); }
    void PlayRandomMusic() override { AudioController::PlayRandomMusic(); }
    // The pointer is tested first, so this reads as false while there is no GameController.
    bool IsGameStarted() override { return GameController::instance && GameController::instance->IsGameStarted(); }
    bool IsOpeningSupportChat() override { return SettingsPanel::IsOpeningParleybox(); }
};

// What the analytics facade's game start and end events say of the running game.
class GameAnalyticsFacts final : public Larkspan::IGameAnalyticsFacts {
public:
    int CurrentLevelId() override { return GameController::CurrentLevelId(); }
    // These strings go out as analytics values, so rewording one splits its history in the
    // reports. Bonus levels, for instance, are LevelMode::Currency here but "bonus_level" there.
    std::string GameMode() override {
        switch (GameController::CurrentLevelMode()) {
            case LevelMode::Normal: return "normal";
            case LevelMode::Currency: return "bonus_level";
            case LevelMode::Challenge: return "daily_challenge";
            case LevelMode::LiveEvent: return "live_event";
        }
        // Reached only by a value outside the four cases. With no default label, a compiler that
        // checks switches over enums can point out a newly added mode.
        return "normal";
    }
    // 0 before the skins are loaded.
    int CurrentUsedSkinIndex() override {
        ProgressionManager* progression = ProgressionManager::Instance();
        return progression ? progression->CurrentUsedSkinIndex() : 0;
    }
    // Gathers the counters from three owners. Without a ball the tap and boost counts keep the
    // defaults of GameCounters, and without a GameController revived is false; the diamond gain is
    // read in either case.
    GameCounters RunningGame() override {
        GameCounters counters;
        if (PlayerController* ball = PlayerController::instance) {
            counters.tapCount = ball->TapCount();
            counters.boostCount = ball->BoostCount();
            counters.boostItemCount = ball->BoostItemCount();
        }
        counters.revived = GameController::instance && GameController::instance->revived;
        counters.diamondGained = GameCurrencyManager::CurrencyGainInGame();
        return counters;
    }
    std::optional<LiveEventStep> CurrentLiveEventStep() override {
        LiveEventManager* events = LiveEventManager::instance();
        const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
        // A non-null event also proves that the manager exists, since the event was fetched
        // through it; that is why events is used below without another test.
        if (!event) return std::nullopt;
        // Only the first number of each requirement is kept, and an empty one still adds an entry,
        // so targets stay lined up with their tasks: {5, 2}, {}, {8} gives 5, 0, 8.
        LiveEventStep step;
        step.eventId = event->eventId;
        step.eventName = event->eventName;
        step.taskNum = events->currentTaskNum;
        // A task without requirement numbers reads as a target of 0.
        for (const std::vector<int>& requirement : event->requirement) step.taskTargets.push_back(requirement.empty() ? 0 : requirement.front());
        step.keysCollected = events->keysCollectedThisLevel;
        step.keysSpawned = events->keysGenearatedThisLevel;
        return step;
    }
};

// The downloaded table is taken in as text, so the asset is let go at once.
class LocalizationAssetLoader final : public Larkspan::ILocalizationAssetLoader {
public:
    // The key and the callback are captured by value because the load may finish after this call
    // has returned and its arguments are gone.
    void LoadTextAsset(const std::string& key, std::function<void(const std::optional<std::string>&)> done) override {
        AddressableLoadManager::Instance().LoadTextAsset(key, [key, done](std::shared_ptr<const engine::TextAsset> asset) {
            // The text is copied out before the release, so done never depends on the asset
            // staying loaded. A failed load leaves it empty, and done is still called, with
            // nullopt.
            std::optional<std::string> text;
            if (asset) text = asset->text;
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

// The device bridges answer for the placements, the game for the tile's sound and its log.
class CrossPromoServices final : public Larkspan::ICrossPromoServices {
public:
    // GetDeviceType carries the plain number from one enum to the other, so both must give a
    // device the same value. The build checks this for Android; keep the other values in step by
    // hand.
    static_assert(static_cast<int>(Larkspan::DeviceInfoUtility::DeviceType::Android) == static_cast<int>(DeviceType::Android));
    DeviceType GetDeviceType() const override {
        return static_cast<DeviceType>(Larkspan::DeviceInfoUtility::Instance().GetDeviceType());
    }
    bool IsAppInstalled(const std::string& scheme) const override { return Larkspan::TrellisApi::Instance().IsAppInstalled(scheme); }
    bool IsOsVersionGreaterThanOrEqual(const std::string& version) const override {
        return Larkspan::DeviceInfoUtility::Instance().IsOsVersionGreaterThanOrEqual(version);
    }
    void PlayAcceptBtnSound() override { AudioController::PlayAcceptBtnSound(); }
    void LogCrossPromo(const std::string& state, const std::string& source) override {
        Localytics::Log_Cross_Promo(state, source);
    }
};

// The leaderboard screens reach the hub, the sounds, the banner and the skins through this.
class LeaderboardScreenServices final : public Larkspan::ILeaderboardScreenServices {
public:
    int BestScore() const override { return GameController::BestScore(); }
    std::shared_ptr<const engine::Sprite> SkinIcon(int skinId) const override {
        ProgressionManager* progression = ProgressionManager::Instance();
        return progression ? progression->GetSkinIcon(skinId) : nullptr;
    }
    void ShowForceChangeNamePopup() override {
        if (UIController* hub = UIController::instance()) hub->ShowForceChangeNamePopup();
    }
    // The close event goes out while the panel is still active, and the banner comes back after
    // the panel is hidden. Hub, panel and ads manager are each tested on their own, so a missing
    // one does not stop the remaining steps.
    void CloseLeaderboard() override {
        Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
        AudioController::TmpOpenSoundEffect();
        if (UIController* hub = UIController::instance())
            if (engine::SceneObject* panel = hub->ledearBoardPanel.get()) panel->setActive(false);
        if (AdsManager* ads = AdsManager::instance()) ads->StartShowingBannerAds();
    }
    void OpenEditProfile(std::function<void(const std::string&, int)> onChanged) override {
        UIController* hub = UIController::instance();
        engine::SceneObject* object = hub ? hub->EditProfilePopup.get() : nullptr;
        auto* popup = object ? object->getComponent<Larkspan::EditProfilePopup>() : nullptr;
        // Without the hub, the popup's object or its component nothing opens, and onChanged is
        // dropped without being called.
        if (!popup) return;
        // Asks for the place after the last sibling, so that the popup lies over the others: with
        // 5 children the last index is 4 and this passes 5.
        object->setSiblingIndex(object->parent() ? object->parent()->childCount() : 0);
        object->setActive(true);
        // Assigned after setActive, so code that runs during activation still sees the previous
        // callback. Each opening replaces the callback of the one before.
        popup->onProfileChangedCallback = [onChanged](const std::string& name, std::shared_ptr<const engine::Sprite>,
                                                      const std::string& id) {
            // The picture id arrives as text and the boards take a number: "12" becomes 12, while
            // text that does not start with a number becomes 0. The sprite is not passed on.
            if (onChanged) onChanged(name, std::atoi(id.c_str()));
        };
    }
};

}  // namespace

// The adapters are function-local statics: built on the first call and kept until the program
// exits, so the raw pointers handed to Installed stay valid while the game runs. A repeated call
// installs the same objects again.
void InstallGameServices() {
    static AdsGameServices ads;
    static LocalizationAssetLoader localization;
    static ProfilePictureSource picture;
    static GameAnalyticsFacts analytics;
    static CrossPromoServices crossPromo;
    static LeaderboardScreenServices leaderboards;
    Larkspan::Installed<Larkspan::ILeaderboardScreenServices>::Install(&leaderboards);
    Larkspan::Installed<Larkspan::ICrossPromoServices>::Install(&crossPromo);
    Larkspan::Installed<Larkspan::IProfilePictureSource>::Install(&picture);
    Larkspan::Installed<Larkspan::IAdsGameServices>::Install(&ads);
    Larkspan::Installed<Larkspan::IGameAnalyticsFacts>::Install(&analytics);
    Larkspan::Installed<Larkspan::ILocalizationAssetLoader>::Install(&localization);
}

}  // namespace Orchard
