/*
 * Runs the settings screen with its toggle rows, language list, support contact and save reset.
 * Each toggle flips its state, redraws its row and passes the value to the service or save key
 * behind it; onCreate reads those same places to set the rows at the start. Two paths erase the
 * save, the reset-data panel with its countdown and a run of quick taps on the cloud-save toggle,
 * and both end in DeleteSaveDataAndQuit. Work that must go on without the panel, such as the
 * support chat's flag, lives in process-wide state and is timed on the global context.
 */
#include "game/screens/SettingsPanel.h"

#include "engine/android/JavaObject.h"
#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/GameEvents.h"
#include "game/screens/UIController.h"
#include "game/template/AudioController.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/cloudsave/LsCloudSaveManager.h"
#include "online/server/ServerTimeHelper.h"
#include "plugins/alerts/NativeAlertView.h"
#include "plugins/haptics/VibrationHelper.h"
#include "plugins/localization/LocalizationHelper.h"
#include "plugins/support/ParleyboxPlugin.h"

#include <exception>

namespace {

using Larkspan::HostHandle;
using Larkspan::SaveDataHelper;
using Orchard::AudioController;

// The buttons of the screens reach these by name.
const bool s_Methods = [] {
    engine::ComponentTypes::method<SettingsPanel>("OnSoundToggleClick", &SettingsPanel::OnSoundToggleClick);
    engine::ComponentTypes::method<SettingsPanel>("OnMusicToggleClick", &SettingsPanel::OnMusicToggleClick);
    engine::ComponentTypes::method<SettingsPanel>("OnVibrationToggleClick", &SettingsPanel::OnVibrationToggleClick);
    engine::ComponentTypes::method<SettingsPanel>("OnLsCloudSaveToggleClick", &SettingsPanel::OnLsCloudSaveToggleClick);
    engine::ComponentTypes::method<SettingsPanel>("OnSimplifyUiToggleClick", &SettingsPanel::OnSimplifyUiToggleClick);
    engine::ComponentTypes::method<SettingsPanel>("OnClickLangugaeButton", &SettingsPanel::OnClickLangugaeButton);
    engine::ComponentTypes::method<SettingsPanel>("OnCustomerButtonClick", &SettingsPanel::OnCustomerButtonClick);
    engine::ComponentTypes::method<SettingsPanel>("OnMoreGamesButtonClick", &SettingsPanel::OnMoreGamesButtonClick);
    engine::ComponentTypes::method<SettingsPanel>("OnResetDataClick", &SettingsPanel::OnResetDataClick);
    engine::ComponentTypes::method<SettingsPanel>("OnCloseSettingPanel", &SettingsPanel::OnCloseSettingPanel);
    engine::ComponentTypes::method<DeleteDataPanel>("OnConfirmClick", &DeleteDataPanel::OnConfirmClick);
    engine::ComponentTypes::method<DeleteDataPanel>("OnCloseBtnClick", &DeleteDataPanel::OnCloseBtnClick);
    engine::ComponentTypes::method<LanguagePanel>("OnClickCloseButton", &LanguagePanel::OnClickCloseButton);
    engine::ComponentTypes::method<LanguageCell>("OnClickSelect", &LanguageCell::OnClickSelect);
    return true;
}();

// Kept outside the panel so the flag and its pending reset outlive any one SettingsPanel.
struct ChatState {
    bool isOpeningParleybox = false;
    engine::RoutineHandle resetFlag;
};

ChatState& Chat() {
    static ChatState state;
    static engine::ResetOnTestReset reset{"SettingsPanel.IsOpeningParleybox", [] { state = ChatState{}; }};
    return state;
}

// A host for delayed callbacks that should not depend on a settings panel still being there.
HostHandle GlobalHost() { return HostHandle(Larkspan::GlobalContext::Instance()); }

void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.get()) o->setActive(shown);
}

// Every save file goes, the cloud copy is asked to take the emptied save, and the app quits.
void DeleteSaveDataAndQuit(const HostHandle& host, float quitDelaySeconds) {
    SaveDataHelper::DeleteSaveFile();
    Larkspan::GoogleCloudSaveManager::Instance().UploadCloudSave(0);
    Larkspan::SceneObjectApi::DelayCallback(host, quitDelaySeconds, [] { engine::Application::requestQuit(); }, true);
}

}  // namespace

// [SECTION] Rows ---------------------------------------------------------------------------

void SettingToggleGroupControl::SetToggle(bool isOn) {
    // The sprite marks on or off, while the icon and the name share one tint: white when on,
    // offColor when off.
    if (engine::Image* button = toggleBtnImage.get()) button->setSprite(isOn ? onSprite : offSprite);
    const engine::Color color = isOn ? engine::Color::white() : offColor;
    if (engine::Image* icon = toggleIcon.get()) icon->setColor(color);
    if (engine::Text* name = nameText.get()) name->setColor(color);
}

// [SECTION] Reset-data panel ---------------------------------------------------------------

void DeleteDataPanel::onEnable() {
    // Every opening starts locked again, with the confirm side hidden until the countdown ends.
    SetShown(enableBtn, false);
    SetShown(disableBtn, true);
    // Ends a countdown left from before, so two of them cannot write to the same timer text.
    stopRoutine(countDown);
    countDown = startRoutine(CountDown());
}

void DeleteDataPanel::onDisable() { stopRoutine(countDown); }

engine::Routine DeleteDataPanel::CountDown() {
    // A count of 3 would show 3, 2 and 1 for a second each, then 0 as the enabled button replaces
    // the disabled one.
    for (int left = COUNT_DOWN_SECONDS; left > 0; --left) {
        if (engine::Text* text = timerText.get()) text->setText(std::to_string(left));
        co_await engine::waitRealSeconds(1.0);
    }
    if (engine::Text* text = timerText.get()) text->setText("0");
    SetShown(enableBtn, true);
    SetShown(disableBtn, false);
    // The routine is about to finish, so its handle is cleared and later stopRoutine calls have
    // nothing old to act on.
    countDown = {};
}

// The quit is timed on this panel, unlike the tap-run reset, which uses the global context.
void DeleteDataPanel::OnConfirmClick() { DeleteSaveDataAndQuit(HostHandle(this), QUIT_DELAY_SECONDS); }

void DeleteDataPanel::OnCloseBtnClick() {
    stopRoutine(countDown);
    sceneObject().setActive(false);
}

// [SECTION] Languages ------------------------------------------------------------------------

void LanguageCell::Init(Callback callback) {
    buttonCallback = std::move(callback);
    // Draws the cell at once, so the current language is marked before any tap.
    UpdateSelectState();
}

void LanguageCell::UpdateSelectState() {
    // Selection is worked out from the current language and not stored in the cell, so redrawing
    // all cells after a change moves the mark from the old one to the new one.
    const bool selected = languageKey == Larkspan::LocalizationHelper::CurrentLanguage();
    if (engine::Image* background = bg.get()) background->setColor(selected ? selectedBgColor : unSelectedBgColor);
    if (engine::Text* text = languageText.get()) text->setColor(selected ? selectedTextColor : unSelectedTextColor);
    if (engine::Image* icon = selectedIcon.get()) icon->sceneObject().setActive(selected);
}

void LanguageCell::OnClickSelect() {
    // Tapping the language already in use changes nothing and posts no update event.
    if (languageKey == Larkspan::LocalizationHelper::CurrentLanguage()) return;
    // Calls a copy, so the function being run stays alive even if buttonCallback is replaced
    // meanwhile; an empty callback is skipped.
    if (Callback callback = buttonCallback) callback(languageKey);
}

void LanguagePanel::onStart() {
    // Each cell's callback holds a plain pointer to this panel, so the cells must not be tapped
    // after the panel is gone.
    for (const auto& handle : languageCells)
        if (LanguageCell* cell = handle.get())
            cell->Init([this](const std::string& languageKey) { OnLanguageChange(languageKey); });
}

void LanguagePanel::Show() { sceneObject().setActive(true); }

void LanguagePanel::OnClickCloseButton() { sceneObject().setActive(false); }

void LanguagePanel::OnLanguageChange(const std::string& languageKey) {
    // The language is set first because RedrawCells compares each cell with the current language,
    // and listeners of the event may read it as well.
    Larkspan::LocalizationHelper::SetCurrentLanguage(languageKey);
    Larkspan::EventCenter::PostEvent<Larkspan::LocalizationUpdateEvent>();
    RedrawCells();
}

void LanguagePanel::RedrawCells() {
    for (const auto& handle : languageCells)
        if (LanguageCell* cell = handle.get()) cell->UpdateSelectState();
}

// [SECTION] Settings screen ------------------------------------------------------------------

bool SettingsPanel::IsOpeningParleybox() { return Chat().isOpeningParleybox; }

void SettingsPanel::onCreate() {
    // A volume counts as on when it is exactly 1, one of the two values the toggles write; 0.5
    // would show as off.
    isSoundActive = AudioController::GetSoundVolume() == 1.0f;
    isMusicActive = AudioController::GetMusicVolume() == 1.0f;
    SaveDataHelper& store = SaveDataHelper::Instance();
    isSimplifyUiActive = store.GetBool(SIMPLIFY_UI_ON, true);
    // The saved choice goes into the helper as well as the row, because OnVibrationToggleClick
    // flips the helper's state and not the member. With nothing saved, vibration starts on.
    Larkspan::VibrationHelper::Instance().SetIsOn(store.GetBool(VIBRATION_ON, true));
    isVibrationActive = store.GetBool(VIBRATION_ON, true);
    isLsCloudSaveActive = Larkspan::GoogleCloudSaveManager::Instance().SettingOn();
    SetRow(soundStateToggle, isSoundActive);
    SetRow(musicStateToggle, isMusicActive);
    SetRow(vibrationStateToggle, isVibrationActive);
    SetRow(lsCloudSaveStateToggle, isLsCloudSaveActive);
    // The row keeps its state for the live-event entrance but is never shown.
    SetRow(simplifyUiToggle, isSimplifyUiActive);
    if (SettingToggleGroupControl* row = simplifyUiToggle.get()) row->sceneObject().setActive(false);
    SetShown(moreGamesObj, true);
    // Joins the version, the bundle version in brackets and the flight number: version 1.2.0,
    // bundle 45 and flight 3 read 1.2.0 (45) 3.
    if (engine::Text* text = versionCode.get())
        text->setText(Larkspan::ApplicationInfo::Version() + " (" + Larkspan::GlobalContext::Environment().bundleVersion +
                      ") " + std::to_string(Larkspan::GlobalContext::Flight().FlightNumber()));
}

void SettingsPanel::onEnable() {
    // Undoes the lock that OnCloseSettingPanel leaves behind; without it a reopened panel would
    // ignore taps.
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(true);
    ShowDefaultObjects();
}

void SettingsPanel::ShowDefaultObjects() {
    // Asked again on each enabling, so the cloud-save row follows the current availability and not
    // the one at creation.
    SetShown(lsCloudSaveVisibleObj, Larkspan::GoogleCloudSaveManager::Instance().EnableCloudSave());
    SetShown(moreGamesObj, true);
}

void SettingsPanel::SetRow(const engine::Handle<SettingToggleGroupControl>& row, bool isOn) {
    if (SettingToggleGroupControl* control = row.get()) control->SetToggle(isOn);
}

// Turns off the whole canvas group for LOCK_SECONDS, so a double tap cannot open a support
// contact, web page or reset panel twice. The callback holds the group by handle because it may be
// gone by then.
void SettingsPanel::LockButtons() {
    engine::CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->setInteractable(false);
    engine::Handle<engine::CanvasGroup> locked(group);
    Larkspan::SceneObjectApi::DelayCallback(HostHandle(this), LOCK_SECONDS, [locked] {
        if (engine::CanvasGroup* g = locked.get()) g->setInteractable(true);
    });
}

void SettingsPanel::OnSoundToggleClick() {
    isSoundActive = !isSoundActive;
    SetRow(soundStateToggle, isSoundActive);
    const float volume = isSoundActive ? 1.0f : 0.0f;
    AudioController::SetSoundVolume(volume);
    // Interface sounds have a volume of their own, which follows the sound toggle; music is left
    // alone.
    AudioController::SetUISoundVolume(volume);
}

void SettingsPanel::OnMusicToggleClick() {
    isMusicActive = !isMusicActive;
    SetRow(musicStateToggle, isMusicActive);
    AudioController::SetMusicVolume(isMusicActive ? 1.0f : 0.0f);
}

void SettingsPanel::OnVibrationToggleClick() {
    Larkspan::VibrationHelper& haptics = Larkspan::VibrationHelper::Instance();
    // The helper's own state decides: it is flipped first, then read back for the save key, the
    // member and the row, so the three agree with it.
    haptics.SetIsOn(!haptics.IsOn());
    SaveDataHelper::Instance().SetBool(VIBRATION_ON, haptics.IsOn());
    isVibrationActive = haptics.IsOn();
    SetRow(vibrationStateToggle, isVibrationActive);
    // Comes last, when the helper already holds the new state.
    haptics.Selection();
}

void SettingsPanel::OnSimplifyUiToggleClick() {
    isSimplifyUiActive = !isSimplifyUiActive;
    SetRow(simplifyUiToggle, isSimplifyUiActive);
    SaveDataHelper::Instance().SetBool(SIMPLIFY_UI_ON, isSimplifyUiActive);
    // The row itself is hidden; the event tells the live-event entrance to take up the saved
    // choice.
    Larkspan::EventCenter::PostEvent<LiveEventEntranceUpdateEvent>();
}

void SettingsPanel::OnLsCloudSaveToggleClick() {
    isLsCloudSaveActive = !isLsCloudSaveActive;
    Larkspan::GoogleCloudSaveManager::Instance().SetSettingOn(isLsCloudSaveActive);
    SetRow(lsCloudSaveStateToggle, isLsCloudSaveActive);
    // Every tap on this toggle also counts towards the reset alert, whichever way it switches.
    CountResetTap();
}

void SettingsPanel::CountResetTap() {
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    // The window runs from the previous tap, not from the first of the run, so a run may last as
    // long as no gap is too wide. A tap after a wider gap sets the count back to 0.
    if (now - prevResetCloudSaveTime <= RESET_TAP_WINDOW_SECONDS) {
        // Compares before adding, and for equality, so the alert shows once in a run. If the limit
        // were 5, the tap that opens the run sets 0, the second compares 0 and the seventh
        // compares 5 and shows the alert.
        if (resetCloudSaveCount++ == RESET_TAPS_BEFORE_ALERT) {
            // The 2 seconds in the message are plain text and do not follow
            // RESET_QUIT_DELAY_SECONDS, so change both together. The action captures nothing from
            // the panel and runs on the global context.
            Larkspan::NativeAlertView::Instance().ShowAlertView(
                "Coilfall", "Are you want to reset the game data?\nThe game will auto-close after 2 seconds.", "OK",
                [] { DeleteSaveDataAndQuit(GlobalHost(), RESET_QUIT_DELAY_SECONDS); }, "Cancel", nullptr);
        }
    } else {
        resetCloudSaveCount = 0;
    }
    prevResetCloudSaveTime = now;
}

void SettingsPanel::OnClickLangugaeButton() {
    if (LanguagePanel* panel = languagePanel.get()) panel->Show();
}

void SettingsPanel::OnCustomerButtonClick() {
    LockButtons();
    // The remote switch picks chat or mail, with mail as the default when no value is found.
    if (Larkspan::FlightHelper::GetValue<bool>("EnableFeatures", "parleybox", "value", false, false))
        OpenSupportChat();
    else
        SendSupportMail();
}

void SettingsPanel::OpenSupportChat() {
    AudioController::TmpCloseSoundEffect();
    ChatState& chat = Chat();
    // Cancels the flag reset still waiting from an earlier chat, which could otherwise clear the
    // flag while the new chat is open.
    Larkspan::SceneObjectApi::LsStopCoroutine(GlobalHost(), chat.resetFlag, false);
    chat.isOpeningParleybox = true;
    Larkspan::LsCloudSaveManager::Instance().UploadCloudSave(0);
    Larkspan::ParleyboxPlugin::OpenParleybox([] {
        AudioController::TmpOpenSoundEffect();
        // The flag stays set for PARLEYBOX_FLAG_RESET_SECONDS after the callback, and the handle
        // is kept so that opening another chat can cancel the reset. Neither callback touches the
        // panel, so both work without it.
        Chat().resetFlag = Larkspan::SceneObjectApi::DelayCallback(GlobalHost(), PARLEYBOX_FLAG_RESET_SECONDS,
                                                                   [] { Chat().isOpeningParleybox = false; });
    });
}

std::string SettingsPanel::SupportMailBody() {
    const std::string udid = Larkspan::ApplicationInfo::Udid();
    const std::string version = Larkspan::ApplicationInfo::Version();
    const std::string device = GetDeviceName();
    const std::string system = GetSystemVersion();
    // If the formatting yields no value, the body is still the line asking for the issue.
    return engine::formatComposite("UDID: {0}\nTechnical: {1} / {2} / {3}", {udid, version, device, system}).value_or("") +
           "\n\n(Please enter your issue here)";
}

void SettingsPanel::SendSupportMail() {
    // An exception from the Java call or from building the body is logged here and shows no toast.
    try {
        engine::JavaClass mail(MAIL_PLUGIN);
        const bool sent = mail.callStatic<bool>("sendMail", supportMailAddress, std::string(MAIL_SUBJECT), SupportMailBody());
        // A false result means no mail was sent, and the player sees the no-mail-app message if
        // the UI hub exists.
        if (!sent)
            if (UIController* hub = UIController::instance()) hub->ShowToastMessage("NoMailAppText", NO_MAIL_TOAST_SECONDS);
    } catch (const std::exception& e) {
        Larkspan::LsDebug::LogError("[SettingsPanel] " + Larkspan::ServerTimeHelper::Instance().ServerDateTime().toString() +
                                    " SettingsPanel.cpp:" + std::to_string(__LINE__) + " " + e.what());
    }
}

void SettingsPanel::OnMoreGamesButtonClick() {
    LockButtons();
    engine::Application::openUrl(moreGamesHost + MORE_GAMES_PATH + "?" + MORE_GAMES_QUERY);
}

void SettingsPanel::OnResetDataClick() {
    LockButtons();
    // Showing the panel is enough to start its countdown, which its own onEnable does.
    SetShown(ResetDataPanel, true);
}

void SettingsPanel::OnCloseSettingPanel() {
    // Blocks further taps while the hub closes the menu; onEnable switches the group back on.
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setInteractable(false);
    if (UIController* hub = UIController::instance()) hub->OnCloseSettingMenu();
}

std::string SettingsPanel::GetDeviceName() {
    const engine::AppIdentity& identity = engine::Application::identity();
    // Other platforms give an empty name, which leaves a blank between the slashes of the support
    // mail.
    return identity.platform == engine::Platform::Android ? identity.deviceModel : std::string();
}

std::string SettingsPanel::GetSystemVersion() {
    const engine::AppIdentity& identity = engine::Application::identity();
    if (identity.platform != engine::Platform::Android) return {};
    const std::string& system = identity.operatingSystem;
    // Keeps what stands before the first space and slash: Android OS 13 / API-33 becomes Android
    // OS 13. Without that mark, find gives npos and the whole string is returned.
    return system.substr(0, system.find(" /"));
}

// [SECTION] Template window ------------------------------------------------------------------

void SettingsWindow::SetState(bool opened) {
    // The state is recorded even when there is no panel object to show or hide.
    isOpened = opened;
    SetShown(panel, opened);
}
