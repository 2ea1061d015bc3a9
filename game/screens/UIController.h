#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/event/Signal.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"
#include "game/tower/LevelMode.h"

#include <functional>
#include <string>

class GameMenu;
class GameOverScreen;
class WarningPanel;
class SharePanel;
class TransitionControl;
class ToastMessagePanel;
class WinScreen_skinUnlocker;
class WinScreen_bestTime;
class HintPanel;
class DynamicMatchScaler;
class LiveEventGameOverPanel;
struct OnPlayerDestructPlatform;

// The one UI hub of the game scene, rebuilt with the scene for every level. The game, the ball
// and the meta-game reach the screens only through it: the HUD's set-up, the losing and winning
// screens, warnings, toasts, hints and popups. A screen it does not hold is not shown.
class UIController : public engine::Component {
public:
    // Built by the scene's code, never a template copy; it holds a scoped connection.
    static constexpr bool kCopyable = false;

    static constexpr const char* ENABLE_LITE_WIN_GAME_END_SCREEN = "EnableLiteWinGameEndScreen";
    static constexpr const char* ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN = "EnableLiteDailyChallengeGameEndScreen";
    static constexpr const char* ENABLE_LITE_WIN_GAME_END_SCREEN_AFTER_AD = "EnableLiteWinGameEndScreenAfterAd";
    static constexpr const char* ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN_AFTER_AD =
        "EnableLiteDailyChallengeGameEndScreenAfterAd";
    static constexpr float WARNING_TOAST_SECONDS = 1.5f;

    using Action = std::function<void()>;

    // The live hub; the previous scene's hub is simply replaced.
    static UIController* instance();

    ::GameMenu* GameMenu() const { return gameMenu.get(); }
    ::TransitionControl* TransitionControl() const { return transitionControl.get(); }

    void Init(int totalPlatforms, int score);
    // A routine the caller starts on its own object.
    engine::Routine ShowGameOverPanel(LevelMode levelMode, bool showRevive, float delay);
    void DisableGameOverPanel();
    void ShowWinPanel(LevelMode levelMode, const std::string& timer, const std::string& progress);
    bool TryShowLiteWinPanel(LevelMode levelMode, float completionTime);
    bool IsLiteWinGameEndScreenEnabled(LevelMode levelMode) const;
    bool IsLiteWinGameEndScreenAfterAdEnabled(LevelMode levelMode) const;
    void PrepareGameEndPanel();
    void LoadLiveEventGameOverPanel(std::function<void()> callback);
    // The end of a won level: completion counters, the rate-me prompt or the next game.
    void OnGameWin(std::function<void(int)> intCallback = {}, std::function<void()> intCloseCallback = {});
    void DisableReviveCoroutine();

    // A routine the caller starts on its own object.
    engine::Routine ShowWarningText(std::string text, engine::Color color, float colorDelta, int flashCount);
    void HideWarningText();
    static engine::Color ColorHueChanger(engine::Color color, float delta);

    void ShowWarningPanel(const std::string& contentLocalizationKey, const std::string& titleLocalizationKey,
                          const std::string& yesText, Action yesAction, const std::string& noText, Action noAction,
                          bool enableNoButton);
    void HideWarningPanel();
    void ShowToastMessage(const std::string& contentLocalizationKey, float displayTime);
    void ShowHintPanel(const std::string& localizationKey);

    void ShowRateMePopup();
    void ShowThankYouPopup();
    void ShowForceChangeNamePopup();
    void ShowRefundPopup(int refundAmount);

    void ShowLiveEventPanel();
    void ShowLiveEventPreEventPopup();
    void ShowLiveEventOngoingEventPopup();
    void ShowLiveEventHasFreeGamePopup();

    // The share card, after the player has chosen a profile name when none was chosen yet.
    void Share(bool isHighScore, float vlaue);

    void OnCloseSettingMenu();
    void OnCloseDailyChallengePanel();
    void OnCloseLiveEventPanel();
    void OnClickGameStart();

    engine::Handle<DynamicMatchScaler> dynamicMatchScaler;
    engine::Handle<engine::Text> warningText;
    engine::Handle<engine::Text> warningTextParent;
    engine::Handle<engine::Text> scoreText;
    engine::Handle<engine::SceneObject> popupTransparentLayer;
    engine::Handle<engine::SceneObject> ledearBoardPanel;
    engine::Handle<engine::SceneObject> skinStorePanel;
    engine::Handle<engine::SceneObject> settingPanel;
    engine::Handle<engine::SceneObject> dailyChallengePanel;
    engine::Handle<engine::SceneObject> EditProfilePopup;
    engine::Handle<engine::SceneObject> AchievementPanel;
    engine::Handle<engine::SceneObject> liveEventPanel;
    engine::Handle<LiveEventGameOverPanel> liveEventGameOverPanel;
    engine::Handle<::GameMenu> gameMenu;
    engine::Handle<GameOverScreen> gameOverScreen;
    engine::Handle<WarningPanel> warningPanel;
    engine::Handle<SharePanel> sharePanel;
    engine::Handle<::TransitionControl> transitionControl;
    engine::Handle<ToastMessagePanel> toastMessagePanel;
    engine::Handle<WinScreen_skinUnlocker> winScreen_skinUnlocker;
    engine::Handle<WinScreen_bestTime> winScreen_bestTime;
    engine::Handle<engine::SceneObject> hintPanelTemplate;
    engine::Handle<engine::SceneObject> rateMePopupTemplate;
    engine::Handle<engine::SceneObject> thankYouPopupTemplate;
    engine::Handle<engine::SceneObject> forceChangeNamePopupTemplate;
    engine::Handle<engine::SceneObject> refundPopupTemplate;
    engine::Handle<HintPanel> hintPanel;
    bool warningLock = false;
    bool isRegisteredEvent = false;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void onPause(bool paused) override;

private:
    void OnGameStarted();
    void OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData);
    void ShowLiveEventPopup(int popupType);
    engine::SceneObject* MenuParent() const;
    engine::SceneObject* Instantiate(const engine::Handle<engine::SceneObject>& popupTemplate, engine::SceneObject* parent);

    // The share that waits for the player's name; gone with the hub.
    engine::ScopedConnection m_ShareAfterName;
};
