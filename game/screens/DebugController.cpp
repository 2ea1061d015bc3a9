/*
 * Runs the debug panel's buttons through handlers registered by name. Some handlers change stored
 * values or settings, and several of these then load the game scene again so that it starts with
 * the change. Others act on live objects such as the skin store, the tower or the ball, and skip
 * the work when the object is absent. Typed numbers go through one parser, and each handler
 * decides what a bad number means.
 */
#include "game/screens/DebugController.h"

#include "analytics/sdk/FirebaseHelper.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/text/Number.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/MissionPanel.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreNew.h"
#include "game/screens/UIController.h"
#include "game/template/SceneLoader.h"
#include "game/template/ShareController.h"
#include "game/tower/CameraFollow.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/PlayerController.h"
#include "online/logs/LsErrorLoggerHelper.h"
#include "plugins/alerts/NativeAlertView.h"
#include "plugins/localization/LocalizationHelper.h"

#include <optional>

namespace {

using Larkspan::SaveDataHelper;

// The panel's buttons reach these by name (the panel is a template copied into the menu).
const bool s_Methods = [] {
    using D = DebugController;
    // The strings are the link to the template: a method can be renamed as long as its string
    // stays, but changing a string cuts off a button that still uses the old one.
    engine::ComponentTypes::method<D>("OnShareUdidButtonClick", &D::OnShareUdidButtonClick);
    engine::ComponentTypes::method<D>("OnLanguageButtonClick", &D::OnLanguageButtonClick);
    engine::ComponentTypes::method<D>("OnLanguageChangeClick", &D::OnLanguageChangeClick);
    engine::ComponentTypes::method<D>("OnClickRefresh", &D::OnClickRefresh);
    engine::ComponentTypes::method<D>("OnClickShowRateMe", &D::OnClickShowRateMe);
    engine::ComponentTypes::method<D>("OnClickTestDiamondLevel", &D::OnClickTestDiamondLevel);
    engine::ComponentTypes::method<D>("OnRefreshDailyQuestClick", &D::OnRefreshDailyQuestClick);
    engine::ComponentTypes::method<D>("OnClickSetLevel", &D::OnClickSetLevel);
    engine::ComponentTypes::method<D>("OnClickSetCurrency", &D::OnClickSetCurrency);
    engine::ComponentTypes::method<D>("OnClickReadySkin", &D::OnClickReadySkin);
    engine::ComponentTypes::method<D>("OnClickReadyAllSkin", &D::OnClickReadyAllSkin);
    engine::ComponentTypes::method<D>("OnClickClearSave", &D::OnClickClearSave);
    engine::ComponentTypes::method<D>("OnClickTestFirebase", &D::OnClickTestFirebase);
    engine::ComponentTypes::method<D>("OnClickForceToCrash", &D::OnClickForceToCrash);
    engine::ComponentTypes::method<D>("OnClickForceError", &D::OnClickForceError);
    engine::ComponentTypes::method<D>("OnClickTestAdNetworks", &D::OnClickTestAdNetworks);
    engine::ComponentTypes::method<D>("OnClickTestCameraAngle", &D::OnClickTestCameraAngle);
    engine::ComponentTypes::method<D>("OnSetAllAchievementUnclaimedClick", &D::OnSetAllAchievementUnclaimedClick);
    engine::ComponentTypes::method<D>("OnDowngradeVersion", &D::OnDowngradeVersion);
    engine::ComponentTypes::method<D>("OnResetDailyChallengeClick", &D::OnResetDailyChallengeClick);
    engine::ComponentTypes::method<D>("OnSetPlayerInvincibleClick", &D::OnSetPlayerInvincibleClick);
    engine::ComponentTypes::method<D>("Hide", &D::Hide);
    return true;
}();

// The field's whole number; none for an empty field, letters or an out-of-range number.
std::optional<int> ParsedField(const engine::Handle<engine::InputField>& field) {
    // An absent field reads like bad input, so callers have a single failure to handle.
    const engine::InputField* input = field.get();
    if (!input) return std::nullopt;
    engine::Parsed<std::int32_t> parsed = engine::parseInt32(input->text());
    return parsed ? std::optional<int>(parsed.value) : std::nullopt;
}

// Handlers that change something call this last, so the scene that loads finds the new value.
void Reload() { Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade); }

}  // namespace

void DebugController::onEnable() { isEnable = true; }

void DebugController::onStart() {
    if (engine::Text* text = udidText.get()) text->setText("id:" + Larkspan::ApplicationInfo::Udid());
}

void DebugController::onDisable() { isEnable = false; }

void DebugController::Hide() { sceneObject().setActive(false); }

void DebugController::OnShareUdidButtonClick() { Orchard::ShareController::ShareMessage(Larkspan::ApplicationInfo::Udid()); }

void DebugController::OnLanguageButtonClick() {
    // Reads the panel's own flag, so a click flips it whatever state its parents are in.
    if (engine::SceneObject* panel = languagePanel.get()) panel->setActive(!panel->activeSelf());
}

void DebugController::OnLanguageChangeClick(const std::string& languageKey) {
    Larkspan::LocalizationHelper::SetCurrentLanguage(languageKey);
    Reload();
}

void DebugController::OnClickRefresh() { Reload(); }

void DebugController::OnClickShowRateMe() {
    if (UIController* hub = UIController::instance()) hub->ShowRateMePopup();
}

void DebugController::OnClickTestDiamondLevel() {
    // Hidden first, so the panel closes even when no currency level can be started.
    Hide();
    GameController* game = GameController::instance;
    Level* level = game && game->levelDatabase ? game->levelDatabase->GetCurrencyLevel(0) : nullptr;
    if (!level) return;
    // Reached only with a level in hand, so a missing game, database or level leaves the current
    // tower standing. The old platforms go and the currency flag is raised before the new level is
    // set.
    if (LevelController* tower = LevelController::instance) tower->ClearAllPlatform();
    GameController::SetIsCurrencyLevel(true);
    game->SetCurrencyLevel(level);
}

void DebugController::OnClickSetLevel() {
    const std::optional<int> level = ParsedField(levelInputField);
    // Anything but a positive whole number becomes level 1: "12" stores 12, while "0", "-3" and an
    // empty field store 1.
    SaveDataHelper::Instance().SetInt("User_Level", level && *level > 0 ? *level : 1);
    Reload();
}

void DebugController::OnClickSetCurrency() {
    // Bad input changes nothing here, unlike in the level field. Zero and negative amounts do
    // parse and are passed on as typed.
    if (const std::optional<int> amount = ParsedField(currencyInputField)) GameCurrencyManager::SetCurrencyAmount(*amount);
}

void DebugController::OnClickReadySkin() {
    if (const std::optional<int> id = ParsedField(skinInputField))
        if (ProgressionManager* skins = ProgressionManager::Instance()) {
            // Made ready, then unlocked; the store is refreshed after both, so it shows the final
            // state.
            skins->SkinReady(*id);
            skins->UnlockSkin(*id);
            RefreshSkinStore();
        }
    // Outside the condition, so the panel closes even when the id could not be read.
    Hide();
}

void DebugController::OnClickReadyAllSkin() {
    if (ProgressionManager* skins = ProgressionManager::Instance()) {
        skins->AllSkinReady();
        skins->AllSkinUnlock();
        RefreshSkinStore();
    }
    Hide();
}

void DebugController::RefreshSkinStore() {
    // At most one store is refreshed: the new one wins when both exist.
    if (SkinStore_new* store = SkinStore_new::instance)
        store->UpdateSkinStoreElements();
    else if (SkinStore* first = SkinStore::instance)
        first->UpdateSkinStoreElements();
}

void DebugController::OnRefreshDailyQuestClick() {
    DailyMissionManager::RefreshMissions();
    // The next opening builds the rows of the new set.
    if (MissionPanel* panel = MissionPanel::instance()) panel->isInited = false;
}

void DebugController::OnClickClearSave() {
    SaveDataHelper::Instance().DeleteAll();
    Reload();
}

void DebugController::OnClickTestFirebase() { Larkspan::FirebaseHelper::Instance().LogEvent(TEST_EVENT); }

void DebugController::OnClickForceToCrash() {
    // The same tag goes to both loggers, whereas OnClickForceError reaches the error logger alone.
    Larkspan::LsErrorLoggerHelper::Instance().Log(FORCE_TO_CRASH, "null");
    Larkspan::LsCrashLoggerBridge::AddTestLog(FORCE_TO_CRASH);
}

void DebugController::OnClickForceError() { Larkspan::LsErrorLoggerHelper::Instance().Log(FORCE_ERROR, "null"); }

void DebugController::OnClickTestAdNetworks() {
    if (UIController* hub = UIController::instance()) hub->ShowWarningPanel("NoAdAvailable", "", "", {}, "", {}, false);
}

void DebugController::OnClickTestCameraAngle() {
    engine::Camera* camera = engine::Camera::main();
    // Looked up on the main camera's own object; without a follow component there, the click does
    // nothing.
    CameraFollow* follow = camera ? camera->sceneObject().getComponent<CameraFollow>() : nullptr;
    if (!follow) return;
    follow->debugOn = !follow->debugOn;
    // Runs after the flip, so that it sees the new debugOn value.
    follow->Init();
}

void DebugController::OnSetAllAchievementUnclaimedClick() {
    // Only claimed achievements move, back to completed; one in another state keeps it.
    for (const auto& [key, state] : PlayerPrefsProperties::GetAchievementStateDictionary())
        if (state == MissionState::Claimed) PlayerPrefsProperties::SetAchievementState(key, MissionState::Completed);
}

void DebugController::OnDowngradeVersion() {
    SaveDataHelper& store = SaveDataHelper::Instance();
    // The version and the three booster counts are overwritten whatever they held, then saved at
    // once. No reload follows, so the running scene carries on.
    store.SetInt("SaveData_Version", DOWNGRADED_SAVE_VERSION);
    for (const char* booster : {"Invicible", "LongerTurbo", "SpeedUp"}) store.SetInt(booster, DOWNGRADED_BOOSTER_COUNT);
    store.Save();
}

void DebugController::OnResetDailyChallengeClick() { DailyChallengeManager::SetIsDailyChallengeCompleted(false); }

void DebugController::OnSetPlayerInvincibleClick() {
    // Only switches on: a second click leaves it true, and no handler here clears it.
    if (PlayerController* ball = PlayerController::instance) ball->isActiveInvincible = true;
}
