/*
 * Declares the component that serves as menu and HUD, with the scene references it works on. Level
 * set-up comes in through Init, the first tap through OnClickGameStart, and progress and time
 * through the Update methods; the click handlers open panels that mostly belong to the hub. The
 * public handles are the links to the scene, and the few plain values at the end hold the state
 * kept between calls. The static instance lets other code reach the current menu.
 */
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/meta/BoosterShop.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"

#include <memory>
#include <vector>

namespace Larkspan {
// Declared only, because a handle to it is all this header needs; the source file includes the
// full type.
class AndroidBackButton;
}  // namespace Larkspan

// The main menu of the game scene, and once the first touch has started the game, its HUD: level
// progress, score, gem counter, level timer, and in event games the task's progress. The hub
// forwards the level set-up and every broken ring to it and hides it behind end screens.
class GameMenu : public engine::Component {
public:
    // Names both the animator's parameter and the trigger set at game start, so the two can't
    // differ.
    static constexpr const char* GAME_START_TRIGGER = "IsGameStart";
    static constexpr const char* OUTRO_END = "OnOutroAnimationEnd";
    static constexpr float LIST_ANIMATION_SECONDS = 0.5f;

    // Null until a menu has been created and again after it is destroyed, so callers must check
    // it.
    static GameMenu* instance();
    // While set, the game controller's level timer stands still: the losing flow sets it, the
    // level timer and the ball's revive clear it.
    static bool isTimerPause;

    // The menu's animator: the closing animation on "IsGameStart", ending with OnOutroAnimationEnd.
    static std::shared_ptr<engine::AnimatorController> CreateController();

    // Must come before UpdateProgress, which needs the total. The score isn't used.
    void Init(int totalPlatforms, int score);
    void OnClickGameStart();
    void ShowHUD(bool active);
    // Takes the index of the ring reached, counted down: the total means an empty bar, 0 a full
    // one.
    void UpdateProgress(int platformIndex);
    void UpdateTimer(float time);
    void StartTimer();
    void HideMenuButton();
    void ShowTapToPlay();
    void EnableMenuButtons();
    void DisableMenuButtons();

    void OnLevelSelectButtonClick();
    void OnChallengeButtonClick();
    void OnSettingButtonClick();
    void OnShareButtonClick();
    void OnSkinButtonClick();
    void OnLeaderBoardButtonClick();
    void OnAchievementBtnClick();
    void OnCloseLeaderboard();
    void OnDebugButtonClick();
    void OnMenuListClick();
    // Takes one of each chosen booster from the save, so it may run only once per game.
    void ApplyBooster();
    void OnOutroAnimationEnd();

    void InstantiateLEBanner();
    void TryShowLiveEventBanner();
    void TryShowLiveEventProgressionPanel();
    void OnLiveEventButtonClick();
    void OnLiveEventEntranceButtonClicked();
    void UpdateLiveEventProgressBar();
    bool enableLiveEventEntrance() const;
    bool canShowLE() const;

    void OnSkinChanged();
    void CheckMissionRedDot();
    void UpdateLocalizedText();
    void SetCrossPromoInfo();
    void TryHideUIsForFirstLaunchPlayers();

    // Raises the event banner by 150 units when it is placed.
    bool isOldUi = false;
    // One flag here locks or unlocks the menu's buttons together.
    engine::Handle<engine::CanvasGroup> menuCanvasGroup;
    engine::Handle<engine::SceneObject> tapToPlayObject;
    bool enableTapToPlay = true;
    engine::Handle<engine::SceneObject> menuObject;
    engine::Handle<engine::Image> skinImage;
    engine::Handle<Larkspan::AndroidBackButton> androidBackButton;
    engine::Handle<engine::SceneObject> gameTitleObject;
    engine::Handle<engine::SceneObject> dailyChallengeButton;
    engine::Handle<engine::SceneObject> dailyChallengeNotificationObj;
    // Slides sideways by its own width, with x at 0 when open.
    engine::Handle<engine::RectTransform> upperBtnSet;
    engine::Handle<engine::RectTransform> mainBtnTrans;
    engine::Handle<engine::Image> mainBtnimage;
    std::shared_ptr<const engine::Sprite> whiteSprite;
    std::shared_ptr<const engine::Sprite> blueSprite;
    engine::Handle<engine::SceneObject> menuRedDot;
    engine::Handle<engine::SceneObject> achievementRedDot;
    // Off by default; the shop is then neither shown nor read at game start.
    bool enableBoosterShop = false;
    engine::Handle<BoosterShop> boosterShop;
    engine::Handle<BoosterIconController> boosterIconController;
    engine::Handle<engine::SceneObject> levelProgress;
    engine::Handle<engine::Text> currentLevelText;
    engine::Handle<engine::Text> nextLevelText;
    engine::Handle<engine::Image> levelProgressImage;
    engine::Handle<engine::SceneObject> scoreObject;
    engine::Handle<engine::SceneObject> diamond;
    engine::Handle<engine::SceneObject> debugButton;
    // Copied into debugObject on the first click of the debug button.
    engine::Handle<engine::SceneObject> debugPanelTemplate;
    engine::Handle<engine::SceneObject> TimerCanvas;
    engine::Handle<engine::Text> timer;
    engine::Handle<engine::SceneObject> liveEventInGameUIPanel;
    engine::Handle<engine::Text> liveEventProgressText;
    engine::Handle<engine::Slider> liveEventProgressBar;
    engine::Handle<engine::Image> liveEventTaskImage;
    engine::Handle<engine::SceneObject> LeSimpleButton;
    // Empty until the event's prefab has loaded, unless the scene already sets it.
    engine::Handle<engine::SceneObject> liveEventBanner;
    engine::Handle<engine::Button> liveEventButton;
    engine::Handle<engine::Image> liveEventBgImage;
    engine::Handle<engine::Image> liveEventCharacterImage;
    engine::Handle<engine::SceneObject> levelSelectPanel;
    engine::Handle<engine::Text> currLevelText;
    engine::Handle<engine::Text> levelTextShadow;
    engine::Handle<Larkspan::CrosspromoVideoPanel> crosspromo;
    // Hidden, like the next list, while both the current and the highest level are at most 1.
    std::vector<engine::Handle<engine::SceneObject>> firstLaunchHideMenuUIs;
    std::vector<engine::Handle<engine::SceneObject>> firstLaunchHideInGameUIs;
    engine::Handle<engine::SceneObject> debugObject;
    int totalPlatformsCount = 0;
    // Starts true because the list begins unfolded, so the first click closes it.
    bool isMenuOpen = true;
    // Keeps a second banner load from starting while one is pending.
    bool isLoadingBanner = false;
    // The running list animation, kept so that a new click can stop it; emptied when the animation
    // ends.
    engine::RoutineHandle listAnim;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    engine::Routine ListAnimation(bool closing);
    // Menu buttons do nothing while a game runs.
    bool GameRunning() const;
    // The panel must not be null. Muting is left to the caller because the challenge and setting
    // panels keep their sounds.
    void ShowPanel(engine::SceneObject* panel, bool muteSounds);
    void HideLiveEventEntrance();
    void RegisterEvents();
};
