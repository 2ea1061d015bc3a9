#pragma once

#include "engine/core/Component.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <string>

// The tester's panel of debug builds: jumps to levels, sets the gem balance, unlocks skins,
// clears data, fakes an old save version and forces test events, errors and game states. Most
// actions reload the game scene so that the change shows.
class DebugController : public engine::Component {
public:
    static constexpr const char* FORCE_TO_CRASH = "[DEBUG]ForceToCrash";
    static constexpr const char* FORCE_ERROR = "[DEBUG]ForceError";
    static constexpr const char* TEST_EVENT = "Test_Event171";
    // The save version and booster counts a save of version 0.1.0 held.
    static constexpr int DOWNGRADED_SAVE_VERSION = 100;
    static constexpr int DOWNGRADED_BOOSTER_COUNT = 200;

    void OnShareUdidButtonClick();
    void OnLanguageButtonClick();
    void OnLanguageChangeClick(const std::string& languageKey);
    void OnClickRefresh();
    void OnClickShowRateMe();
    void OnClickTestDiamondLevel();
    void OnClickSetLevel();
    void OnClickSetCurrency();
    void OnClickReadySkin();
    void OnClickReadyAllSkin();
    void OnClickClearSave();
    void OnClickTestFirebase();
    void OnClickForceToCrash();
    void OnClickForceError();
    void OnClickTestAdNetworks();
    void OnClickTestCameraAngle();
    void OnRefreshDailyQuestClick();
    void OnSetAllAchievementUnclaimedClick();
    void OnDowngradeVersion();
    void OnResetDailyChallengeClick();
    void OnSetPlayerInvincibleClick();
    // The panel's own close button: the menu's debug button, under the panel, shows it again.
    void Hide();

    engine::Handle<engine::SceneObject> languagePanel;
    engine::Handle<engine::Text> udidText;
    engine::Handle<engine::InputField> levelInputField;
    engine::Handle<engine::InputField> currencyInputField;
    engine::Handle<engine::InputField> skinInputField;
    bool isEnable = false;

protected:
    void onEnable() override;
    void onStart() override;
    void onDisable() override;

private:
    // The skin store the scene holds shows the new skin states: the second one first.
    static void RefreshSkinStore();
};
