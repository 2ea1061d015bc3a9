#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One on/off row of the settings screen: the button's sprite and the colour of its icon and name.
class SettingToggleGroupControl : public engine::Component {
public:
    void SetToggle(bool isOn);

    engine::Handle<engine::Image> toggleIcon;
    engine::Handle<engine::Image> toggleBtnImage;
    engine::Handle<engine::Text> nameText;
    std::shared_ptr<const engine::Sprite> onSprite;
    std::shared_ptr<const engine::Sprite> offSprite;
    engine::Color offColor = engine::Color(0.55f, 0.58f, 0.68f, 1.0f);
};

// The reset-data panel: its confirm button works only after a count-down of five real seconds,
// the one guard before every save file is deleted.
class DeleteDataPanel : public engine::Component {
public:
    static constexpr int COUNT_DOWN_SECONDS = 5;
    static constexpr float QUIT_DELAY_SECONDS = 1.0f;

    void OnConfirmClick();
    void OnCloseBtnClick();

    engine::Handle<engine::SceneObject> enableBtn;
    engine::Handle<engine::SceneObject> disableBtn;
    engine::Handle<engine::Text> timerText;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine CountDown();
    engine::RoutineHandle countDown;
};

// One language of the language list.
class LanguageCell : public engine::Component {
public:
    using Callback = std::function<void(const std::string& languageKey)>;

    const std::string& LanguageKey() const { return languageKey; }
    void Init(Callback callback);
    void UpdateSelectState();
    void OnClickSelect();

    engine::Color selectedBgColor = engine::Color(0.25f, 0.55f, 1.0f, 1.0f);
    engine::Color unSelectedBgColor = engine::Color(0.12f, 0.15f, 0.30f, 1.0f);
    engine::Color selectedTextColor = engine::Color::white();
    engine::Color unSelectedTextColor = engine::Color(0.75f, 0.78f, 0.88f, 1.0f);
    engine::Handle<engine::Image> bg;
    engine::Handle<engine::Image> selectedIcon;
    engine::Handle<engine::Text> languageText;
    std::string languageKey;
    Callback buttonCallback;
};

// The language list: a tap on another language switches every text to it.
class LanguagePanel : public engine::Component {
public:
    void Show();
    void OnClickCloseButton();

    std::vector<engine::Handle<LanguageCell>> languageCells;

protected:
    void onStart() override;

private:
    void OnLanguageChange(const std::string& languageKey);
    void RedrawCells();
};

// The settings screen of the game scene: sound, music, vibration and cloud-save rows, the
// language list, support by chat or mail, more games, the reset-data panel and the version line.
// Ten quick taps on the cloud-save row and one more open a hidden data reset.
class SettingsPanel : public engine::Component {
public:
    static constexpr float LOCK_SECONDS = 0.25f;
    static constexpr float RESET_TAP_WINDOW_SECONDS = 0.5f;
    static constexpr int RESET_TAPS_BEFORE_ALERT = 9;
    static constexpr float RESET_QUIT_DELAY_SECONDS = 2.0f;
    static constexpr float PARLEYBOX_FLAG_RESET_SECONDS = 1.0f;
    static constexpr float NO_MAIL_TOAST_SECONDS = 1.5f;
    static constexpr const char* VIBRATION_ON = "Vibration_On";
    static constexpr const char* SIMPLIFY_UI_ON = "SimplifyUi_On";
    static constexpr const char* MAIL_PLUGIN = "com.larkspan.engineplugins.mail.MailPlugin";
    static constexpr const char* MAIL_SUBJECT = "Coilfall Android Support";
    static constexpr const char* MORE_GAMES_PATH = "/moreGames2/moregames.php";
    static constexpr const char* MORE_GAMES_QUERY = "appName=com.quenby.coilgp&device=android";

    // True from the opening of the support chat until a second after it closes.
    static bool IsOpeningParleybox();

    void OnSoundToggleClick();
    void OnMusicToggleClick();
    void OnVibrationToggleClick();
    void OnLsCloudSaveToggleClick();
    void OnSimplifyUiToggleClick();
    void OnClickLangugaeButton();
    void OnCustomerButtonClick();
    void OnMoreGamesButtonClick();
    void OnResetDataClick();
    void OnCloseSettingPanel();

    void LockButtons();
    static std::string GetDeviceName();
    static std::string GetSystemVersion();
    // The support mail's body for this device.
    static std::string SupportMailBody();

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<SettingToggleGroupControl> soundStateToggle;
    engine::Handle<SettingToggleGroupControl> musicStateToggle;
    engine::Handle<SettingToggleGroupControl> vibrationStateToggle;
    engine::Handle<SettingToggleGroupControl> lsCloudSaveStateToggle;
    engine::Handle<SettingToggleGroupControl> simplifyUiToggle;
    engine::Handle<engine::SceneObject> lsCloudSaveVisibleObj;
    engine::Handle<engine::SceneObject> moreGamesObj;
    engine::Handle<engine::Text> versionCode;
    engine::Handle<engine::SceneObject> ResetDataPanel;
    engine::Handle<LanguagePanel> languagePanel;
    // Deployment values: where support mail goes and the host of the more-games page.
    std::string supportMailAddress = "support@larkspan.com";
    std::string moreGamesHost = "https://games.larkspan.com";

    bool isSoundActive = false;
    bool isMusicActive = false;
    bool isVibrationActive = false;
    bool isLsCloudSaveActive = false;
    bool isSimplifyUiActive = false;
    int resetCloudSaveCount = 0;
    float prevResetCloudSaveTime = 0;

protected:
    void onCreate() override;
    void onEnable() override;

private:
    void CountResetTap();
    void SendSupportMail();
    void OpenSupportChat();
    void ShowDefaultObjects();
    static void SetRow(const engine::Handle<SettingToggleGroupControl>& row, bool isOn);
};

// A template component that shows and hides its panel.
class SettingsWindow : public engine::Component {
public:
    bool IsOpened() const { return isOpened; }
    void SetState(bool opened);

    engine::Handle<engine::SceneObject> panel;
    bool isOpened = false;
};
