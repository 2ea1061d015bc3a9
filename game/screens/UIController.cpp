/*
 * Acts as the one hub through which the game scene shows and hides its screens, popups, toasts and
 * hints. Init hooks it to the game's start and platform events, which keep the menu and the score
 * line current until onDestroy unhooks them. Losing and winning first clear the HUD away, then
 * open the screen that suits the level mode. Live-event screens are loaded on demand, so their
 * set-up continues in callbacks. Work that outlasts a call, in routines and callbacks, finds the
 * hub again through a handle, since the hub can go with its scene meanwhile.
 */
#include "game/screens/UIController.h"

// Index of this file
// [SECTION] Creation, level set-up and the game's events
// [SECTION] Losing and winning screens
// [SECTION] Warning text, panels, toasts and hints
// [SECTION] Popups, live-event screens and the share card

#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventAssetLoader.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/LiveEventPopup.h"
#include "game/widgets/DynamicMatchScaler.h"
#include "game/screens/GameMenu.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/HintPanel.h"
#include "game/screens/RefundPopup.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/SharePanel.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/TransitionControl.h"
#include "game/screens/WarningPanel.h"
#include "game/screens/WinScreenBestTime.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "game/template/SceneLoader.h"
#include "game/tower/GameController.h"
#include "game/tower/Platform.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/rateme/RateMeHelper.h"

#include <string>

namespace {

using namespace ScreenParts;

UIController* s_Instance = nullptr;
// A test reset clears the pointer as well, so one test's hub is not seen by the next.
engine::ResetOnTestReset s_Reset{"UIController", [] { s_Instance = nullptr; }};

Larkspan::SaveDataHelper& Save() { return Larkspan::SaveDataHelper::Instance(); }

}  // namespace

// [SECTION] Creation, level set-up and the game's events ------------------------------------

UIController* UIController::instance() { return s_Instance; }

void UIController::onCreate() {
    s_Instance = this;
    if (DynamicMatchScaler* scaler = dynamicMatchScaler.get()) scaler->RefreshMatch();
}

// A refund left in the save is announced once. With 50 pending the popup gets 50, then the key is
// set to 0 and saved, so the next start finds nothing to show.
void UIController::onStart() {
    const int pendingRefund = Save().GetInt("PendingRefundAmount", 0);
    if (pendingRefund > 0) {
        ShowRefundPopup(pendingRefund);
        Save().SetInt("PendingRefundAmount", 0);
        Save().Save();
    }
}

void UIController::onDestroy() {
    // Both handlers registered in Init take this object as owner, and they must go before it does.
    Larkspan::EventCenter::UnregisterAll(this);
    m_ShareAfterName.disconnect();
    // The pointer is cleared only if it still names this hub. When another hub has already been
    // created, its onCreate has put itself there and must stay reachable.
    if (s_Instance == this) s_Instance = nullptr;
}

void UIController::onPause(bool paused) {
    // The upload is asked for on the way into the background, not on the return from it.
    if (paused) Larkspan::GoogleCloudSaveManager::Instance().UploadCloudSave(0);
}

void UIController::Init(int totalPlatforms, int score) {
    // Init can run again on the same hub. The flag keeps the handlers from being registered twice,
    // which could count one event double, while the menu and the score below are refreshed on each
    // call.
    if (!isRegisteredEvent) {
        isRegisteredEvent = true;
        Larkspan::EventCenter::RegisterEvent<OnGameStartEvent>(this, &UIController::OnGameStarted);
        Larkspan::EventCenter::RegisterEvent<::OnPlayerDestructPlatform>(this, &UIController::OnPlayerDestructPlatform);
    }
    if (::GameMenu* menu = gameMenu.get()) menu->Init(totalPlatforms, score);
    if (engine::Text* text = scoreText.get()) text->setText(std::to_string(score));
}

void UIController::OnGameStarted() {
    GameController* game = GameController::instance;
    // Without a game, or before its platforms are ready, the start event changes nothing here.
    if (!game || !game->ArePlatformsReady()) return;
    const LevelMode mode = GameController::CurrentLevelMode();
    if (game->IsDailyChallenge || game->IsLiveEvent)
        if (::GameMenu* menu = gameMenu.get()) menu->HideMenuButton();
    // Starts of challenge and live-event levels are left out of this log entry.
    if (mode != LevelMode::Challenge && mode != LevelMode::LiveEvent) Localytics::Log_GameStart();
}

void UIController::OnPlayerDestructPlatform(::OnPlayerDestructPlatform& eventData) {
    // The event may carry no platform. The progress then stays as it was, but the score line is
    // still rewritten from GameController.
    if (::GameMenu* menu = gameMenu.get(); menu && eventData.Platform) menu->UpdateProgress(eventData.Platform->platformIndex);
    if (engine::Text* text = scoreText.get()) text->setText(std::to_string(GameController::Score()));
}

void UIController::OnClickGameStart() {
    if (::GameMenu* menu = gameMenu.get()) menu->OnClickGameStart();
}

// [SECTION] Losing and winning screens ------------------------------------------------------

engine::Routine UIController::ShowGameOverPanel(LevelMode levelMode, bool showRevive, float delay) {
    SetShown(hintPanel.get(), false);
    // The hub may be destroyed during the wait below. After it the code works through the pointer
    // taken from this handle and no longer through its own members.
    engine::Handle<UIController> self(this);
    co_await engine::waitSeconds(delay);
    UIController* hub = self.get();
    if (!hub) co_return;
    SetShown(hub->scoreText.get(), false);
    if (::GameMenu* menu = hub->gameMenu.get()) menu->ShowHUD(false);
    SetShown(hub->popupTransparentLayer, true);
    if (levelMode == LevelMode::LiveEvent) {
        // The panel may have to be loaded first, so the set-up waits in a callback. It looks up
        // both the hub and the panel again, as either may be gone by then.
        hub->LoadLiveEventGameOverPanel([self, levelMode] {
            if (UIController* later = self.get())
                if (LiveEventGameOverPanel* panel = later->liveEventGameOverPanel.get()) panel->Init(levelMode, false);
        });
    } else if (GameOverScreen* screen = hub->gameOverScreen.get()) {
        screen->Init(levelMode, showRevive);
    }
}

// Undoes ShowGameOverPanel, as after a revive, for whichever of the two losing screens was opened.
// The hint panel is not brought back.
void UIController::DisableGameOverPanel() {
    if (::GameMenu* menu = gameMenu.get()) menu->ShowHUD(true);
    // The score line hidden with the HUD comes back with it.
    SetShown(scoreText.get(), true);
    SetShown(popupTransparentLayer, false);
    SetShown(gameOverScreen.get(), false);
    SetShown(liveEventGameOverPanel.get(), false);
}

void UIController::DisableReviveCoroutine() {
    if (GameOverScreen* screen = gameOverScreen.get()) screen->DisableReviveCoroutine();
}

// Shared first step of the full and the lite win screens: it clears the hint, the HUD and the
// score line and puts up the transparent layer.
void UIController::PrepareGameEndPanel() {
    SetShown(hintPanel.get(), false);
    SetShown(popupTransparentLayer, true);
    if (::GameMenu* menu = gameMenu.get()) menu->ShowHUD(false);
    SetShown(scoreText.get(), false);
}

void UIController::ShowWinPanel(LevelMode levelMode, const std::string& timer, const std::string& progress) {
    PrepareGameEndPanel();
    // A live-event win uses the event's own end panel, the same one as a loss; the second argument
    // of its Init is true here and false in ShowGameOverPanel.
    if (levelMode == LevelMode::LiveEvent) {
        engine::Handle<UIController> self(this);
        LoadLiveEventGameOverPanel([self, levelMode] {
            if (UIController* hub = self.get())
                if (LiveEventGameOverPanel* panel = hub->liveEventGameOverPanel.get()) panel->Init(levelMode, true);
        });
        return;
    }
    // The skin-unlocker screen comes first, and the best-time screen takes its place only when
    // there is none.
    if (WinScreen_skinUnlocker* screen = winScreen_skinUnlocker.get()) {
        // The best-time screen may still hold the lite card of this win; it gives way to the full screen.
        SetShown(winScreen_bestTime.get(), false);
        screen->sceneObject().setActive(true);
        screen->Init(levelMode, timer, progress);
    } else if (WinScreen_bestTime* best = winScreen_bestTime.get()) {
        best->sceneObject().setActive(true);
        best->Init(levelMode, timer, progress);
    }
}

// Each mode reads its own feature switch, and the second argument is the value passed along with
// it, true here. Live events answer false whatever the switches say.
bool UIController::IsLiteWinGameEndScreenEnabled(LevelMode levelMode) const {
    switch (levelMode) {
        case LevelMode::Normal:
        case LevelMode::Currency: return FeatureSwitch(ENABLE_LITE_WIN_GAME_END_SCREEN, true);
        case LevelMode::Challenge: return FeatureSwitch(ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN, true);
        case LevelMode::LiveEvent: return false;
    }
    // The switch has no default case, so this line answers for a value outside the listed modes.
    return false;
}

// Same choice by mode as IsLiteWinGameEndScreenEnabled, but with separate switches for the time
// after an ad, which pass false instead of true.
bool UIController::IsLiteWinGameEndScreenAfterAdEnabled(LevelMode levelMode) const {
    switch (levelMode) {
        case LevelMode::Normal:
        case LevelMode::Currency: return FeatureSwitch(ENABLE_LITE_WIN_GAME_END_SCREEN_AFTER_AD, false);
        case LevelMode::Challenge: return FeatureSwitch(ENABLE_LITE_DAILY_CHALLENGE_GAME_END_SCREEN_AFTER_AD, false);
        case LevelMode::LiveEvent: return false;
    }
    return false;
}

bool UIController::TryShowLiteWinPanel(LevelMode levelMode, float completionTime) {
    WinScreen_bestTime* screen = winScreen_bestTime.get();
    // Both conditions are tested before anything is hidden. A false result therefore leaves the
    // HUD as it was, and the caller still has to show another end screen.
    if (!screen || !IsLiteWinGameEndScreenEnabled(levelMode)) return false;
    PrepareGameEndPanel();
    screen->sceneObject().setActive(true);
    screen->InitLite(levelMode, completionTime);
    return true;
}

// Runs the callback at once when the panel exists, otherwise after the load. If the hub is gone by
// then or no template arrives, the callback is not run, so nothing essential should depend on it.
void UIController::LoadLiveEventGameOverPanel(std::function<void()> callback) {
    if (liveEventGameOverPanel) {
        if (callback) callback();
        return;
    }
    engine::Handle<UIController> self(this);
    LiveEventAssetLoader::Instance().GetCurrentEventPrefab(
        LiveEventAssetType::GAME_OVER, [self, callback = std::move(callback)](engine::SceneObject* panelTemplate) {
            UIController* hub = self.get();
            if (!hub || !panelTemplate) return;
            engine::SceneObject* panel = engine::SceneObject::instantiate(*panelTemplate, &hub->sceneObject());
            // The handle is stored before the callback runs, because the callbacks passed in here
            // read the panel from it.
            hub->liveEventGameOverPanel = panel->getComponent<LiveEventGameOverPanel>();
            if (callback) callback();
        });
}

void UIController::OnGameWin(std::function<void(int)> intCallback, std::function<void()> intCloseCallback) {
    (void)intCallback;
    (void)intCloseCallback;
    GameController* game = GameController::instance;
    const bool challengeOrEvent = game && (game->IsDailyChallenge || game->IsLiveEvent);
    // Only ordinary and currency levels are counted. On a first win both keys read 0 by default
    // and are stored as 1.
    if (!challengeOrEvent) {
        Save().SetInt("LeveCompleteCount", GameCurrencyManager::SaturatedAdd(Save().GetInt("LeveCompleteCount", 0), 1));
        Save().SetInt("LevelCompleteCountDaily", GameCurrencyManager::SaturatedAdd(Save().GetInt("LevelCompleteCountDaily", 0), 1));
        Larkspan::RateMeHelper& rateMe = Larkspan::RateMeHelper::Instance();
        // This win is added to the counter before ShouldShowRateMe is asked below, so the order of
        // the two calls matters.
        rateMe.AddRateMeCounter();
        // The popup reloads the scene when it closes; without one the level ends as any other.
        if (!GameController::IsCurrencyLevel() && rateMePopupTemplate && rateMe.ShouldShowRateMe()) {
            Save().SetInt("Rate_Me_Attempt", GameCurrencyManager::SaturatedAdd(Save().GetInt("Rate_Me_Attempt", 0), 1));
            ShowRateMePopup();
            // Leaving here keeps the scene load below from taking the popup away at once.
            return;
        }
    }
    Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade);
}

// [SECTION] Warning text, panels, toasts and hints ------------------------------------------

engine::Color UIController::ColorHueChanger(engine::Color color, float delta) {
    float h = 0, s = 0, v = 0;
    engine::Color::rgbToHsv(color, h, s, v);
    // Only the hue moves; saturation and value are kept. A hue of 0.10 with a delta of 0.05
    // becomes 0.15.
    engine::Color bright = engine::Color::hsvToRgb(h + delta, s, v, true);
    // The result is fully opaque whatever alpha the given colour had.
    bright.a = 1;
    return bright;
}

engine::Routine UIController::ShowWarningText(std::string text, engine::Color color, float colorDelta, int flashCount) {
    // One warning shows at a time; a request made during another is dropped, not queued. The text
    // is taken by value because the routine outlives the call that started it.
    if (warningLock) co_return;
    engine::Handle<UIController> self(this);
    const engine::Color bright = ColorHueChanger(color, colorDelta);
    warningLock = true;
    // The two text handles are copied into the routine, so the flashing loop needs no member of
    // the hub after a wait.
    engine::Handle<engine::Text> flashing = warningText;
    engine::Handle<engine::Text> backing = warningTextParent;
    if (engine::Text* t = backing.get()) {
        t->sceneObject().setActive(true);
        t->setText(text);
        t->setColor(color);
    }
    if (engine::Text* t = flashing.get()) {
        t->setText(text);
        t->setColor(bright);
    }
    // One round lasts half a second, 0.2 s in the given colour and 0.3 s in the shifted one. A
    // flashCount of 3 takes 1.5 s; with 0 the text is hidden again without any wait.
    for (int i = 0; i < flashCount; ++i) {
        if (engine::Text* t = flashing.get()) t->setColor(color);
        co_await engine::waitSeconds(0.2);
        if (engine::Text* t = flashing.get()) t->setColor(bright);
        co_await engine::waitSeconds(0.3);
    }
    if (engine::Text* t = backing.get()) t->sceneObject().setActive(false);
    // The lock is released last, and through the handle, since the hub may have been destroyed
    // while the text flashed.
    if (UIController* hub = self.get()) hub->warningLock = false;
}

void UIController::HideWarningText() {
    stopRoutine("ShowWarningText");
    // A stopped routine does not reach its own hiding step, so the backing text is hidden here.
    if (engine::Text* t = warningTextParent.get()) t->sceneObject().setActive(false);
    warningLock = true;
}

void UIController::ShowWarningPanel(const std::string& contentLocalizationKey, const std::string& titleLocalizationKey,
                                    const std::string& yesText, Action yesAction, const std::string& noText,
                                    Action noAction, bool enableNoButton) {
    // With no action and no second button there is nothing to decide, so the content goes out as a
    // toast; the title and the button texts are not used then.
    if (!yesAction && !noAction && !enableNoButton) {
        ShowToastMessage(contentLocalizationKey, WARNING_TOAST_SECONDS);
        return;
    }
    WarningPanel* panel = warningPanel.get();
    // Without a panel neither action is run, so callers get no answer at all.
    if (!panel) return;
    panel->sceneObject().setActive(true);
    panel->Init(contentLocalizationKey, titleLocalizationKey, yesText, std::move(yesAction), noText, std::move(noAction),
                enableNoButton);
}

void UIController::HideWarningPanel() { SetShown(warningPanel.get(), false); }

void UIController::ShowToastMessage(const std::string& contentLocalizationKey, float displayTime) {
    if (ToastMessagePanel* toast = toastMessagePanel.get()) toast->ShowToast(contentLocalizationKey, displayTime);
}

void UIController::ShowHintPanel(const std::string& localizationKey) {
    // The hint panel is made from its template on first use and reused afterwards; later calls
    // just give it a new text key.
    if (!hintPanel) {
        engine::SceneObject* panel = Instantiate(hintPanelTemplate, &sceneObject());
        if (!panel) return;
        hintPanel = panel->getComponent<HintPanel>();
    }
    if (HintPanel* hint = hintPanel.get()) hint->Init(localizationKey);
}

// [SECTION] Popups, live-event screens and the share card -----------------------------------

engine::SceneObject* UIController::Instantiate(const engine::Handle<engine::SceneObject>& popupTemplate, engine::SceneObject* parent) {
    engine::SceneObject* original = popupTemplate.get();
    // A template that is not set gives null, which callers have to check before they use the copy.
    if (!original) return nullptr;
    engine::SceneObject* copy = engine::SceneObject::instantiate(*original, parent);
    // The copy is switched on explicitly, so it does not matter whether the template itself is
    // kept inactive.
    copy->setActive(true);
    return copy;
}

void UIController::ShowRateMePopup() { Instantiate(rateMePopupTemplate, &sceneObject()); }

void UIController::ShowThankYouPopup() { Instantiate(thankYouPopupTemplate, &sceneObject()); }

void UIController::ShowForceChangeNamePopup() { Instantiate(forceChangeNamePopupTemplate, &sceneObject()); }

void UIController::ShowRefundPopup(int refundAmount) {
    engine::SceneObject* popup = Instantiate(refundPopupTemplate, &sceneObject());
    // The amount is passed on only if the popup was made and carries a RefundPopup.
    if (RefundPopup* refund = popup ? popup->getComponent<RefundPopup>() : nullptr) refund->OnSetRefundAmountText(refundAmount);
}

// Live-event panels and popups are placed under the menu, or under the hub itself when there is no
// menu.
engine::SceneObject* UIController::MenuParent() const {
    ::GameMenu* menu = gameMenu.get();
    return menu ? &menu->sceneObject() : &sceneObject();
}

void UIController::ShowLiveEventPanel() {
    GameController* game = GameController::instance;
    // The panel is not opened once the game has started, nor while AdsManager::IsLED() holds.
    if ((game && game->IsGameStarted()) || AdsManager::IsLED()) return;
    if (engine::SceneObject* panel = liveEventPanel.get()) {
        // An existing panel is not loaded again. Its visibility is worked out afresh, so this call
        // can also hide it.
        panel->setActive(LiveEventManager::EnableLiveEventPopup());
        return;
    }
    engine::Handle<UIController> self(this);
    LiveEventAssetLoader::Instance().GetCurrentEventPrefab(LiveEventAssetType::PANEL, [self](engine::SceneObject* panelTemplate) {
        UIController* hub = self.get();
        // Two calls may both start a load before the first one ends. The later answer then finds
        // liveEventPanel set and makes no second panel.
        if (!hub || !panelTemplate || hub->liveEventPanel) return;
        engine::SceneObject* panel = engine::SceneObject::instantiate(*panelTemplate, hub->MenuParent());
        hub->liveEventPanel = panel;
        panel->setActive(LiveEventManager::EnableLiveEventPopup());
    });
}

void UIController::ShowLiveEventPopup(int popupType) {
    if (AdsManager::IsLED()) return;
    engine::Handle<UIController> self(this);
    // Unlike the live-event panel, a popup is not remembered: each load that succeeds makes a new
    // one.
    LiveEventAssetLoader::Instance().GetCurrentEventPrefab(LiveEventAssetType::POP_UP, [self, popupType](engine::SceneObject* popupTemplate) {
        UIController* hub = self.get();
        if (!hub || !popupTemplate) return;
        engine::SceneObject* popup = engine::SceneObject::instantiate(*popupTemplate, hub->MenuParent());
        popup->setActive(true);
        if (LiveEventPopup* screen = popup->getComponent<LiveEventPopup>()) {
            // The type is set before SetupUI, so that the screen is built for the right kind of
            // popup.
            screen->popupType = static_cast<LiveEventPopup::PopupType>(popupType);
            screen->SetupUI();
        }
    });
}

// These three pass the popup type as an int, and ShowLiveEventPopup casts it back to the enum.
void UIController::ShowLiveEventPreEventPopup() { ShowLiveEventPopup(static_cast<int>(LiveEventPopup::PopupType::PreEvent)); }
void UIController::ShowLiveEventOngoingEventPopup() { ShowLiveEventPopup(static_cast<int>(LiveEventPopup::PopupType::OngoingEvent)); }
void UIController::ShowLiveEventHasFreeGamePopup() { ShowLiveEventPopup(static_cast<int>(LiveEventPopup::PopupType::FreeGame)); }

void UIController::Share(bool isHighScore, float vlaue) {
    // The card shows the player's name, so it opens directly only if the save says the name step
    // was done. Otherwise the name popup comes first and the card follows from its signal.
    if (Save().GetBool(Larkspan::ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false)) {
        if (SharePanel* panel = sharePanel.get()) panel->SetContent(isHighScore, vlaue);
        return;
    }
    ShowForceChangeNamePopup();
    // One share waits at a time, tied to this hub: the name popup drops it when it closes and the
    // hub when it goes with its scene, and the card is looked up alive when the name comes.
    engine::Handle<SharePanel> panel = sharePanel;
    // The lambda keeps its own copies of the kind and the value. A score of 1200 shared before the
    // name was chosen is still 1200 on the card afterwards.
    m_ShareAfterName = Larkspan::ForceChangeNamePopup::OnChangedName().connect(this, [panel, isHighScore, vlaue] {
        if (SharePanel* card = panel.get()) card->SetContent(isHighScore, vlaue);
    });
}

// Closing posts the popup event, hides the panel and then has the menu show its tap-to-play prompt
// again. The daily-challenge handler below follows the same order.
void UIController::OnCloseSettingMenu() {
    Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
    SetShown(settingPanel, false);
    if (::GameMenu* menu = gameMenu.get()) menu->ShowTapToPlay();
}

void UIController::OnCloseDailyChallengePanel() {
    Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
    SetShown(dailyChallengePanel, false);
    if (::GameMenu* menu = gameMenu.get()) menu->ShowTapToPlay();
}

// This handler leaves the panel's active state alone, unlike the two above; ShowLiveEventPanel
// sets it again on its next call.
void UIController::OnCloseLiveEventPanel() {
    Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
    if (::GameMenu* menu = gameMenu.get()) menu->ShowTapToPlay();
}
