/*
 * Drives the main menu and turns it into the HUD when play begins. onStart sets which objects show
 * and then subscribes to events; Init fills the labels for a level and must run before
 * UpdateProgress, which divides by the ring total it stores. OnClickGameStart hides the menu,
 * starts the timer and spends the chosen boosters. Popups and menu buttons work together through
 * events: opening a panel posts one that locks the button group, and a close event unlocks it.
 * Scene objects are reached through handles that may be empty, so a scene lacking one skips that
 * step.
 */
#include "game/screens/GameMenu.h"

#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/text/Number.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/BoosterConfig.h"
#include "game/meta/BoosterShop.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventAssetLoader.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/widgets/ObjectAnimation.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/UIController.h"
#include "game/template/AudioController.h"
#include "game/tower/ComboTimer.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/PlayerController.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"
#include "online/server/ServerTimeHelper.h"
#include "plugins/backkey/AndroidBackButton.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace ScreenParts;

GameMenu* s_Instance = nullptr;
// Statics outlive a scene, so a test reset has to clear both the instance pointer and the pause
// flag, or one test's menu would leak into the next.
engine::ResetOnTestReset s_Reset{"GameMenu", [] {
                                     s_Instance = nullptr;
                                     GameMenu::isTimerPause = false;
                                 }};

// The menu's animation event and buttons reach these by name.
const bool s_Registered = [] {
    // Registered under the same constant that CreateController puts on the Outro state's event.
    // The other names are plain strings, so renaming one here also means renaming it wherever a
    // button refers to it.
    engine::ComponentTypes::method<GameMenu>(GameMenu::OUTRO_END, &GameMenu::OnOutroAnimationEnd);
    engine::ComponentTypes::method<GameMenu>("OnMenuListClick", &GameMenu::OnMenuListClick);
    engine::ComponentTypes::method<GameMenu>("OnShareButtonClick", &GameMenu::OnShareButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnLevelSelectButtonClick", &GameMenu::OnLevelSelectButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnChallengeButtonClick", &GameMenu::OnChallengeButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnSettingButtonClick", &GameMenu::OnSettingButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnSkinButtonClick", &GameMenu::OnSkinButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnLeaderBoardButtonClick", &GameMenu::OnLeaderBoardButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnAchievementBtnClick", &GameMenu::OnAchievementBtnClick);
    engine::ComponentTypes::method<GameMenu>("OnCloseLeaderboard", &GameMenu::OnCloseLeaderboard);
    engine::ComponentTypes::method<GameMenu>("OnDebugButtonClick", &GameMenu::OnDebugButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnLiveEventButtonClick", &GameMenu::OnLiveEventButtonClick);
    engine::ComponentTypes::method<GameMenu>("OnLiveEventEntranceButtonClicked", &GameMenu::OnLiveEventEntranceButtonClicked);
    return true;
}();

void PostPopupShow() { Larkspan::EventCenter::PostEvent<OnPopupShowEvent>(); }

// Null stands both for a missing manager and for no current event, so callers need a single check.
const LiveEvent* CurrentEvent() {
    LiveEventManager* events = LiveEventManager::instance();
    return events ? events->CurrentLiveEvent() : nullptr;
}

// A disc's figure ("100%" is wider than its disc at the HUD's size) shrunk until the box of its
// line stays inside the disc its rectangle is drawn as.
void FitInDisc(engine::Text* text) {
    if (!text) return;
    const auto* rect = text->getComponent<engine::RectTransform>();
    if (!rect) return;
    const engine::Rect box = engine::rectGeometry(*rect).local;
    const float radius = std::min(box.width, box.height) * 0.5f;
    constexpr int kSmallest = 12;
    // Half the width and half the height give the distance from the centre to a corner of the
    // line. In an 80 by 80 disc the radius is 40: a 70 by 50 line reaches about 43 and shrinks, a
    // 60 by 42 line reaches about 37 and stays. The loop ends at size 12 even if the line is still
    // too wide, so it can't run on.
    while (text->fontSize() > kSmallest && std::hypot(text->preferredWidth() * 0.5f, text->preferredHeight() * 0.5f) > radius)
        text->setFontSize(text->fontSize() - 1);
}

}  // namespace

bool GameMenu::isTimerPause = false;

GameMenu* GameMenu::instance() { return s_Instance; }

std::shared_ptr<engine::AnimatorController> GameMenu::CreateController() {
    (void)s_Registered;
    auto controller = engine::AnimatorController::create("GameMenu");
    controller->addParameter(GAME_START_TRIGGER, engine::AnimatorParameterType::Trigger);
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    controller->addState({.name = "Outro", .length = 0.3f, .events = {{1.0f, OUTRO_END}}});
    // This is the only transition, so nothing leads back from Outro to Idle: once the menu has
    // played its closing animation it stays closed for the life of this animator.
    controller->addTransition({.from = "Idle", .to = "Outro", .conditions = {{GAME_START_TRIGGER}}});
    return controller;
}

void GameMenu::onCreate() { s_Instance = this; }

// The pointer is cleared only if it still names this menu. If a newer menu has already taken it in
// onCreate, the late destruction of the old one must not wipe it.
void GameMenu::onDestroy() {
    Larkspan::EventCenter::UnregisterAll(this);
    if (s_Instance == this) s_Instance = nullptr;
}

// -- First frame -----------------------------------------------------------------------------

void GameMenu::onStart() {
    SetShown(debugButton, Larkspan::GlobalContext::Environment().IsDebugBuild());
    OnSkinChanged();
    CheckMissionRedDot();
    TryHideUIsForFirstLaunchPlayers();
    SetCrossPromoInfo();
    TryShowLiveEventBanner();
    UpdateLocalizedText();
    // Progress, score and timer belong to the HUD and start hidden; Init and OnClickGameStart show
    // them when the kind of level calls for it.
    SetShown(levelProgress, false);
    SetShown(scoreObject, false);
    SetShown(TimerCanvas, false);
    if (AdsManager::IsLED())
        if (engine::SceneObject* title = gameTitleObject.get())
            if (auto* pulse = title->getComponent<ObjectAnimation>()) pulse->setEnabled(false);
    const bool challengeOffered = !DailyChallengeManager::IsDailyChallengeCompleted() && !AdsManager::IsLED();
    SetShown(dailyChallengeButton, challengeOffered);
    SetShown(dailyChallengeNotificationObj, challengeOffered);
    if (Larkspan::AndroidBackButton* back = androidBackButton.get()) {
        back->isAutoCallButtonClickEvent = false;
        // The hub is looked up when the key is pressed, not captured here, so the callback holds
        // no pointer that could go stale. Quitting happens only from the panel's accept action.
        back->backButtonCallback = [] {
            if (UIController* hub = UIController::instance())
                hub->ShowWarningPanel("QuitAlertMessage", "QuitAlertTitle", "IDFA_Accept", [] { engine::Application::requestQuit(); },
                                      "RejectText", {}, true);
        };
    }
    // The shop appears once the number of completed levels reaches the configured one: with a
    // setting of 5 it is hidden at 4 completed levels and shown at 5. A save without the count
    // reads as 0.
    if (enableBoosterShop && boosterShop) {
        const int completed = Larkspan::SaveDataHelper::Instance().GetInt("LeveCompleteCount", 0);
        boosterShop->sceneObject().setActive(completed >= BoosterConfig::Instance().BoostEnableLevel());
    }
    // Subscribing comes last, so no handler runs through these events before the first state above
    // is set. onDestroy removes the subscriptions in one call.
    RegisterEvents();
}

void GameMenu::RegisterEvents() {
    using Larkspan::EventCenter;
    // Three events lock the buttons and two unlock them. The lock is one flag on the canvas group,
    // not a count, so a single close event unlocks the menu however many popups were announced.
    EventCenter::RegisterEvent<OnGameStartEvent>(this, &GameMenu::DisableMenuButtons);
    EventCenter::RegisterEvent<OnRvGameRequestEvent>(this, &GameMenu::DisableMenuButtons);
    EventCenter::RegisterEvent<OnPopupShowEvent>(this, &GameMenu::DisableMenuButtons);
    EventCenter::RegisterEvent<OnRvGameRVCloseEvent>(this, &GameMenu::EnableMenuButtons);
    EventCenter::RegisterEvent<OnPopupCloseEvent>(this, &GameMenu::EnableMenuButtons);
    EventCenter::RegisterEvent<LiveEventAddCountEvent>(this, &GameMenu::UpdateLiveEventProgressBar);
    EventCenter::RegisterEvent<OnSkinChangeEvent>(this, &GameMenu::OnSkinChanged);
    EventCenter::RegisterEvent<OnCheckMissionRedDot>(this, &GameMenu::CheckMissionRedDot);
    EventCenter::RegisterEvent<LiveEventEntranceUpdateEvent>(this, &GameMenu::TryShowLiveEventBanner);
    EventCenter::RegisterEvent<Larkspan::LocalizationUpdateEvent>(this, &GameMenu::UpdateLocalizedText);
}

void GameMenu::OnSkinChanged() {
    engine::Image* image = skinImage.get();
    ProgressionManager* skins = ProgressionManager::Instance();
    if (image && skins) image->setSprite(skins->GetSkinIcon(skins->CurrentUsedSkinIndex()));
}

// The achievement dot follows the unclaimed quests directly. The dot on the menu button shows only
// while the list is folded, since it stands in for the one inside; ListAnimation calls this after
// changing isMenuOpen.
void GameMenu::CheckMissionRedDot() {
    const bool unclaimed = DailyMissionManager::haveUnclaimedQuest();
    SetShown(achievementRedDot, unclaimed);
    SetShown(menuRedDot, unclaimed && !isMenuOpen);
}

// Only hides, and never shows anything again. Either level above 1 is enough to count the player
// as no beginner. OnClickGameStart repeats the call because it shows HUD objects that may be among
// those to be hidden.
void GameMenu::TryHideUIsForFirstLaunchPlayers() {
    if (PlayerPrefsProperties::UserCurrLevel() > 1 || PlayerPrefsProperties::UserHighestLevel() > 1) return;
    for (const auto& object : firstLaunchHideMenuUIs) SetShown(object, false);
    for (const auto& object : firstLaunchHideInGameUIs) SetShown(object, false);
}

void GameMenu::SetCrossPromoInfo() {
    Larkspan::CrosspromoVideoPanel* panel = crosspromo.get();
    if (!panel) return;
    if (FeatureSwitch("EnableCrossPromo", false) && engine::Internet::isReachable() && !AdsManager::IsLED()) {
        // The panel's object is made active before the promotion is started on it; when any of the
        // three conditions fails, the object is switched off instead.
        panel->sceneObject().setActive(true);
        panel->ActivateCrossPromo();
    } else {
        panel->sceneObject().setActive(false);
    }
}

void GameMenu::UpdateLocalizedText() {
    // The label and its shadow are two texts, so both must get the same string or they would drift
    // apart. With a translation of "LEVEL" and level 7, both read "LEVEL 7".
    const std::string line =
        Larkspan::LocalizationHelper::GetText("LEVEL_COMPLETE_LEVEL") + " " + std::to_string(PlayerPrefsProperties::UserCurrLevel());
    SetText(currLevelText, line);
    SetText(levelTextShadow, line);
}

// -- Level set-up and the HUD ----------------------------------------------------------------

void GameMenu::Init(int totalPlatforms, int score) {
    (void)score;
    // Kept as the divisor for UpdateProgress, which ignores calls while it is zero or less.
    totalPlatformsCount = totalPlatforms;
    GameController* game = GameController::instance;
    const bool challenge = game && game->IsDailyChallenge;
    const bool liveEvent = game && game->IsLiveEvent;
    // A daily challenge and a currency level have no place in the level sequence, so the two discs
    // show the ends of a percentage instead of this level and the next.
    if (challenge || GameController::IsCurrencyLevel()) {
        SetShown(levelProgress, true);
        SetText(currentLevelText, "0%");
        SetText(nextLevelText, "100%");
        // The texts are measured as they stand, so fitting has to come after they are set.
        FitInDisc(currentLevelText.get());
        FitInDisc(nextLevelText.get());
    } else {
        SetText(currentLevelText, std::to_string(GameController::UserLevel()));
        // A plain + 1 would overflow on the largest int, so the next level's number goes through
        // SaturatedAdd.
        SetText(nextLevelText, std::to_string(GameCurrencyManager::SaturatedAdd(GameController::UserLevel(), 1)));
    }
    if (challenge) SetShown(scoreObject, false);
    // This block comes after the general set-up because it overrides it: an event game hides the
    // level progress and shows the score for one game type only.
    if (liveEvent) {
        SetShown(levelProgress, false);
        const LiveEvent* event = CurrentEvent();
        const int task = LiveEventManager::instance() ? LiveEventManager::instance()->currentTaskNum : 0;
        SetShown(scoreObject, event && event->gameType == LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS);
        // The task number is checked against the list before it is used as an index. With three
        // requirement types, task 2 is looked up, while task 3 or -1 counts as not collecting and
        // hides the event panel.
        const bool collecting = event && task >= 0 && task < static_cast<int>(event->requirementTypes.size()) &&
                                event->requirementTypes[static_cast<std::size_t>(task)] == LiveEvent_RequirementType::COLLECTKEYS;
        SetShown(liveEventInGameUIPanel, collecting);
        SetShown(diamond, false);
        // The reward list has its own length and so its own range check. If the task lies outside
        // it, the image keeps the sprite it had.
        if (engine::Image* image = liveEventTaskImage.get(); image && event && ProgressionManager::Instance() && task >= 0 &&
                                                              task < static_cast<int>(event->reward.size()))
            image->setSprite(ProgressionManager::Instance()->GetSkinIcon(event->reward[static_cast<std::size_t>(task)]));
        // UpdateLiveEventProgressBar listens to this event, so posting it without a new key makes
        // the bar show the stored count from the start of the game.
        Larkspan::EventCenter::PostEvent<LiveEventAddCountEvent>();
    }
    if (engine::Image* fill = levelProgressImage.get()) fill->setFillAmount(0);
    ShowTapToPlay();
}

void GameMenu::OnClickGameStart() {
    GameController* game = GameController::instance;
    if (!game) return;
    // A tap that comes before the rings are ready only asks for them to be made ready. Nothing is
    // shown, hidden or spent, so the player can tap again.
    if (!game->ArePlatformsReady()) {
        game->TryEnsurePlatformsReady();
        return;
    }
    // The game controller decides whether the game has started; this method only follows. Without
    // this check the menu would vanish over a game that isn't running.
    if (!game->IsGameStarted()) return;
    engine::Log::info("On game Start");
    SetShown(diamond, true);
    // Currency levels get a hint and no timer; other levels start the timer here.
    if (GameController::IsCurrencyLevel()) {
        if (UIController* hub = UIController::instance()) hub->ShowHintPanel("DiamondHint");
    } else {
        StartTimer();
    }
    if (engine::Animator* animator = getComponent<engine::Animator>()) animator->setTrigger(GAME_START_TRIGGER);
    HideMenuButton();
    SetShown(levelProgress, true);
    SetShown(scoreObject, true);
    // Boosters are spent only after the checks above have passed, so a tap that started no game
    // costs none. The shop is hidden after its choices have been read.
    if (enableBoosterShop) {
        ApplyBooster();
        if (BoosterShop* shop = boosterShop.get()) shop->sceneObject().setActive(false);
    }
    TryHideUIsForFirstLaunchPlayers();
}

void GameMenu::StartTimer() {
    // The menu owns only the timer's display. The counting belongs to the game controller, and
    // UpdateTimer writes the time it is given.
    SetShown(TimerCanvas, true);
    if (GameController* game = GameController::instance) game->StartTimer();
}

void GameMenu::OnOutroAnimationEnd() {
    Larkspan::SaveDataHelper::Instance().SetBool("Skip_Main_Menu_Animation", false);
    // OnClickGameStart has already hidden these objects; hiding them again leaves the same state
    // if the animation ends after something showed them.
    HideMenuButton();
}

// With active set, a normal level shows all three objects, a daily challenge leaves out the score,
// and an event game shows the gem counter alone. With active false all three are hidden; the
// timer's canvas is left as it is.
void GameMenu::ShowHUD(bool active) {
    GameController* game = GameController::instance;
    const bool challenge = game && game->IsDailyChallenge;
    const bool liveEvent = game && game->IsLiveEvent;
    SetShown(levelProgress, active && !liveEvent);
    SetShown(scoreObject, active && !challenge && !liveEvent);
    SetShown(diamond, active);
}

void GameMenu::UpdateProgress(int platformIndex) {
    engine::Image* fill = levelProgressImage.get();
    if (!fill) return;
    // A level without rings has no progress to show.
    if (totalPlatformsCount <= 0) return;
    // The index counts down towards the bottom ring, so the bar fills as it falls: with 20 rings,
    // index 20 gives 0, index 5 gives 0.75 and index 0 gives 1. Without the casts, 5 / 20 would be
    // an integer 0.
    fill->setFillAmount(1.0f - static_cast<float>(platformIndex) / static_cast<float>(totalPlatformsCount));
}

void GameMenu::UpdateTimer(float time) { SetText(timer, engine::formatNumber(time, "00.00")); }

void GameMenu::HideMenuButton() {
    SetShown(menuObject, false);
    SetShown(gameTitleObject, false);
}

void GameMenu::ShowTapToPlay() {
    if (enableTapToPlay) SetShown(tapToPlayObject, true);
}

// Reached from the close events as well as by direct calls. Setting the flag twice does no harm,
// so callers needn't know the current state.
void GameMenu::EnableMenuButtons() {
    if (engine::CanvasGroup* group = menuCanvasGroup.get()) group->setInteractable(true);
}

void GameMenu::DisableMenuButtons() {
    if (engine::CanvasGroup* group = menuCanvasGroup.get()) group->setInteractable(false);
}

// -- Menu buttons ----------------------------------------------------------------------------

bool GameMenu::GameRunning() const { return GameController::instance && GameController::instance->IsGameStarted(); }

// The caller must pass a panel that exists, since it is used unchecked; every button handler tests
// it first. The popup event locks the menu buttons through DisableMenuButtons, so it may be posted
// only when a panel really opens. Sounds muted here stay muted until someone turns them on again,
// as OnCloseLeaderboard does.
void GameMenu::ShowPanel(engine::SceneObject* panel, bool muteSounds) {
    if (muteSounds) Orchard::AudioController::TmpCloseSoundEffect();
    PostPopupShow();
    panel->setActive(true);
}

void GameMenu::OnLevelSelectButtonClick() {
    engine::SceneObject* panel = levelSelectPanel.get();
    // A button whose panel the scene lacks opens nothing and locks nothing.
    if (GameRunning() || !panel) return;
    // The first-click mark is cleared only once the panel is sure to open, so a tap that did
    // nothing doesn't use it up.
    PlayerPrefsProperties::SetIsFirstClickLevelButton(false);
    Localytics::Log_InteractWithMenu("level_select");
    ShowPanel(panel, true);
}

void GameMenu::OnChallengeButtonClick() {
    UIController* hub = UIController::instance();
    // The panel belongs to the hub, not to this menu, so a missing hub is treated like a missing
    // panel. The skin, setting, leaderboard and achievement buttons follow the same pattern.
    engine::SceneObject* panel = hub ? hub->dailyChallengePanel.get() : nullptr;
    if (GameRunning() || !panel) return;
    ShowPanel(panel, false);
    // The tap prompt is hidden separately because the popup event only locks the menu's buttons
    // and hides nothing; ShowTapToPlay brings the prompt back.
    SetShown(tapToPlayObject, false);
}

void GameMenu::OnSettingButtonClick() {
    UIController* hub = UIController::instance();
    engine::SceneObject* panel = hub ? hub->settingPanel.get() : nullptr;
    if (GameRunning() || !panel) return;
    Localytics::Log_InteractWithMenu("Setting");
    ShowPanel(panel, false);
    SetShown(tapToPlayObject, false);
}

void GameMenu::OnShareButtonClick() {
    UIController* hub = UIController::instance();
    if (GameRunning() || !hub) return;
    // Sharing opens no panel from here, so ShowPanel can't be used; its event and its muting are
    // repeated by hand before the hub takes over.
    PostPopupShow();
    Orchard::AudioController::TmpCloseSoundEffect();
    Localytics::Log_Share();
    hub->Share(true, static_cast<float>(GameController::BestScore()));
}

void GameMenu::OnSkinButtonClick() {
    UIController* hub = UIController::instance();
    engine::SceneObject* panel = hub ? hub->skinStorePanel.get() : nullptr;
    if (GameRunning() || !panel) return;
    Localytics::Log_InteractWithMenu("Skin");
    ShowPanel(panel, true);
}

void GameMenu::OnLeaderBoardButtonClick() {
    UIController* hub = UIController::instance();
    engine::SceneObject* panel = hub ? hub->ledearBoardPanel.get() : nullptr;
    if (GameRunning() || !panel) return;
    Localytics::Log_InteractWithMenu("LeaderBoard");
    ShowPanel(panel, true);
}

void GameMenu::OnAchievementBtnClick() {
    UIController* hub = UIController::instance();
    engine::SceneObject* panel = hub ? hub->AchievementPanel.get() : nullptr;
    if (GameRunning() || !panel) return;
    Localytics::Log_InteractWithMenu("Achievement");
    ShowPanel(panel, true);
}

void GameMenu::OnCloseLeaderboard() {
    // Undoes the muting that ShowPanel did when the leaderboard opened. It comes before the hub
    // check, so the sounds return even without a hub.
    Orchard::AudioController::TmpOpenSoundEffect();
    if (UIController* hub = UIController::instance()) SetShown(hub->ledearBoardPanel, false);
}

void GameMenu::OnDebugButtonClick() {
    // Once created, the panel is kept and merely toggled, so whatever was typed into it is still
    // there the next time. Only the first click reaches the template below.
    if (engine::SceneObject* panel = debugObject.get()) {
        panel->setActive(!panel->activeSelf());
        return;
    }
    engine::SceneObject* debugTemplate = debugPanelTemplate.get();
    if (!debugTemplate) return;
    debugObject = engine::SceneObject::instantiate(*debugTemplate, &sceneObject());
    // Activated explicitly so that the panel shows even if the template it was copied from is
    // inactive.
    debugObject->setActive(true);
}

void GameMenu::OnMenuListClick() {
    // A running animation is stopped first, or two of them would write the same positions in each
    // frame. The direction is then taken from isMenuOpen, which the routine flips at its
    // beginning, so a click halfway through turns the list back.
    stopRoutine(listAnim);
    const bool closing = isMenuOpen;
    listAnim = startRoutine(ListAnimation(closing));
}

engine::Routine GameMenu::ListAnimation(bool closing) {
    if (engine::Image* image = mainBtnimage.get()) image->setSprite(closing ? whiteSprite : blueSprite);
    engine::RectTransform* list = upperBtnSet.get();
    engine::RectTransform* button = mainBtnTrans.get();
    // Starting from the present position and angle lets an interrupted animation turn round
    // without a jump. Closing moves the list left by its own width: a list 300 wide goes from 0 to
    // -300 and stands at -150 after half the time.
    const float startX = list ? list->transform().localPosition().x : 0.0f;
    const float targetX = closing && list ? -list->rect().width : 0.0f;
    const float startAngle = button ? button->transform().localEulerAngles().z : 0.0f;
    const float targetAngle = closing ? 180.0f : -180.0f;
    // Flipped before the red dot is updated, because CheckMissionRedDot shows the menu's dot only
    // when the list counts as closed. It also comes before the first wait, so a click during the
    // animation sees the new direction.
    isMenuOpen = !isMenuOpen;
    if (closing)
        CheckMissionRedDot();
    else
        SetShown(menuRedDot, false);
    // Time is added after each frame's wait, so the first pass draws the start position. With
    // frames of 0.2 seconds t takes the values 0, 0.4 and 0.8, and then the loop ends.
    for (float elapsed = 0; elapsed < LIST_ANIMATION_SECONDS; elapsed += engine::Time::deltaTime()) {
        const float t = std::clamp(elapsed / LIST_ANIMATION_SECONDS, 0.0f, 1.0f);
        if (list) {
            engine::Vector3 p = list->transform().localPosition();
            list->transform().setLocalPosition({startX + (targetX - startX) * t, p.y, p.z});
        }
        if (button) button->transform().setLocalEulerAngles({0, 0, startAngle + (targetAngle - startAngle) * t});
        co_await engine::nextFrame();
    }
    // The loop stops before t is sure to have reached 1, so the list is put exactly on its target;
    // otherwise a slow frame would leave it short.
    if (list) {
        engine::Vector3 p = list->transform().localPosition();
        list->transform().setLocalPosition({targetX, p.y, p.z});
    }
    // The button ends at 0 and not at targetAngle, so the next full run again begins at 0 and
    // makes one half turn. The sprite chosen above is what tells open from closed.
    if (button) button->transform().setLocalEulerAngles({0, 0, 0});
    listAnim = {};
}

void GameMenu::ApplyBooster() {
    BoosterShop* shop = boosterShop.get();
    if (!shop) return;
    // The shop's array is read by position: 0 is speed, 1 the longer turbo, 2 invincibility. The
    // order must match the one the shop fills it in.
    const bool speed = shop->boosterState[0];
    const bool turbo = shop->boosterState[1];
    const bool invincible = shop->boosterState[2];
    // One report covers all the boosters used in this game, and none is sent when nothing was
    // chosen.
    if (speed || turbo || invincible) Localytics::Log_UseBooster(speed, turbo, invincible);
    BoosterIconController* icons = boosterIconController.get();
    // Each chosen booster takes one from the stored count and then switches on its effect where
    // the target exists. Speed needs both the ball and the tower, so that the two change together.
    if (speed) {
        PlayerPrefsProperties::ChangeBoosterNum(BoosterType::SpeedUp, -1);
        if (PlayerController* ball = PlayerController::instance) ball->ActivateSpeedBoost();
        if (LevelController* tower = LevelController::instance) tower->ActivateSpeedBoost();
        if (icons) SetShown(icons->SpeedUp, true);
    }
    if (turbo) {
        PlayerPrefsProperties::ChangeBoosterNum(BoosterType::LongerTurbo, -1);
        if (ComboTimer* combo = ComboTimer::Instance) combo->ActivateLongTurboBoost();
        if (icons) SetShown(icons->turbo, true);
    }
    if (invincible) {
        PlayerPrefsProperties::ChangeBoosterNum(BoosterType::Invicible, -1);
        if (icons) icons->ActiveBooster(BoosterType::Invicible);
        if (ComboTimer* combo = ComboTimer::Instance) combo->ActivateInvicibleBoost();
    }
}

// -- Live-event entrance ---------------------------------------------------------------------

bool GameMenu::enableLiveEventEntrance() const {
    // Both the feature switch and the player's saved setting must be on. A save without the
    // setting counts as on, so the switch alone decides for a new player.
    return FeatureSwitch("EnableSimplifyUI", false) && Larkspan::SaveDataHelper::Instance().GetBool("SimplifyUi_On", true);
}

bool GameMenu::canShowLE() const {
    LiveEventManager* events = LiveEventManager::instance();
    // A current event must be open with tasks left, the player must have reached level 2, and the
    // feature must be switched on. A save without a level reads as 0 and so fails.
    return events && events->IsCurrentLiveEventOpened() && !events->allTasksCompleted &&
           Larkspan::SaveDataHelper::Instance().GetInt("User_Level", 0) >= 2 && FeatureSwitch("enableLiveEventButton", false);
}

void GameMenu::TryShowLiveEventBanner() {
    // The two entrances exclude each other: when the event may show, the simple button or the
    // banner appears, depending on the setting; when it may not, both are hidden. Calling this
    // again is harmless.
    const bool show = canShowLE();
    const bool simple = enableLiveEventEntrance();
    SetShown(LeSimpleButton, show && simple);
    SetShown(liveEventBanner, show && !simple);
}

void GameMenu::InstantiateLEBanner() {
    // An existing banner is only refreshed, so repeated calls don't stack copies under the menu.
    if (liveEventBanner) {
        TryShowLiveEventBanner();
        return;
    }
    // A load under way will place its own banner; starting another would give two.
    if (isLoadingBanner) return;
    isLoadingBanner = true;
    // The prefab may arrive after the menu is gone. The callback therefore holds a handle, which
    // then yields null, rather than this.
    engine::Handle<GameMenu> self(this);
    LiveEventAssetLoader::Instance().GetCurrentEventPrefab(LiveEventAssetType::BANNER, [self](engine::SceneObject* bannerTemplate) {
        GameMenu* menu = self.get();
        if (!menu || !bannerTemplate) return;
        engine::SceneObject* banner = engine::SceneObject::instantiate(*bannerTemplate, menu->menuObject.get());
        // Stored before TryShowLiveEventBanner runs, since that method decides about the banner
        // through this member.
        menu->liveEventBanner = banner;
        if (menu->isOldUi) {
            engine::Vector3 p = banner->transform().localPosition();
            banner->transform().setLocalPosition({p.x, p.y + 150, p.z});
        }
        menu->TryShowLiveEventBanner();
        menu->isLoadingBanner = false;
    });
}

void GameMenu::TryShowLiveEventProgressionPanel() {
    LiveEventManager* events = LiveEventManager::instance();
    // Opening by itself takes the same way as a click, so it is also reported as one and obeys the
    // same check for a running game.
    if (events && LiveEventManager::EnableLiveEventPopup() && events->IsCurrentLiveEventOpened() &&
        events->ShouldAutoOpenProgressionPanel())
        OnLiveEventButtonClick();
}

void GameMenu::OnLiveEventButtonClick() {
    if (GameRunning()) return;
    Localytics::Log_InteractWithMenu("Live_event");
    LiveEventManager* events = LiveEventManager::instance();
    UIController* hub = UIController::instance();
    // In popup mode the panel takes over and nothing is started here. The checks on the event, the
    // entry and the advert below serve only the mode in which this button starts the event
    // directly.
    if (LiveEventManager::EnableLiveEventPopup()) {
        if (hub) hub->ShowLiveEventPanel();
        SetShown(tapToPlayObject, false);
        return;
    }
    if (!events || !events->IsCurrentLiveEventOpened()) {
        HideLiveEventEntrance();
        return;
    }
    // Locked while the start is pending, so a second tap can't start the event twice. Both ways
    // out of this method give it back: the callback after a start, the last line after a refusal.
    if (engine::Button* button = liveEventButton.get()) button->setInteractable(false);
    AdsManager* ads = AdsManager::instance();
    // A free entry needs nothing more. A paid one needs the synchronised server time and an
    // available rewarded video, both together; with only one of them the player gets the warning.
    if (events->IsEntryFree() || (Larkspan::ServerTimeHelper::Instance().IsServerTimeSynced() && ads && ads->IsRVAvailable())) {
        engine::Handle<GameMenu> self(this);
        events->StartLiveEvent([self] {
            GameMenu* menu = self.get();
            if (engine::Button* button = menu ? menu->liveEventButton.get() : nullptr) button->setInteractable(true);
        });
        return;
    }
    if (hub) hub->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
    if (engine::Button* button = liveEventButton.get()) button->setInteractable(true);
}

// An event that closed while its entrance showed takes the entrance away (not the menu with it).
void GameMenu::HideLiveEventEntrance() {
    SetShown(LeSimpleButton, false);
    if (engine::Button* button = liveEventButton.get()) button->sceneObject().setActive(false);
}

void GameMenu::OnLiveEventEntranceButtonClicked() {
    LiveEventManager* events = LiveEventManager::instance();
    // The closed event is handled before asking whether a game runs, so an outdated entrance
    // disappears even during play. Only the panel has to wait for the menu.
    if (!events || !events->IsCurrentLiveEventOpened()) {
        HideLiveEventEntrance();
        return;
    }
    if (!GameRunning())
        if (UIController* hub = UIController::instance()) hub->ShowLiveEventPanel();
}

void GameMenu::UpdateLiveEventProgressBar() {
    LiveEventManager* events = LiveEventManager::instance();
    const LiveEvent* event = CurrentEvent();
    if (!events || !event) return;
    const int task = events->currentTaskNum;
    // A task outside the list, or one with no numbers, leaves the bar and text unchanged; front()
    // on an empty list would be undefined.
    if (task < 0 || task >= static_cast<int>(event->requirement.size()) || event->requirement[static_cast<std::size_t>(task)].empty())
        return;
    const int collected = PlayerPrefsProperties::GetLiveEventCollectedCount(task, event->eventId);
    const int required = event->requirement[static_cast<std::size_t>(task)].front();
    SetText(liveEventProgressText, std::to_string(collected) + "/" + std::to_string(required));
    // With 3 of 12 collected the text reads "3/12" and the bar stands at 0.25. A requirement of 0
    // sets the bar to 0 instead of dividing by it.
    if (engine::Slider* bar = liveEventProgressBar.get())
        bar->setValue(required > 0 ? static_cast<float>(collected) / static_cast<float>(required) : 0.0f);
}
