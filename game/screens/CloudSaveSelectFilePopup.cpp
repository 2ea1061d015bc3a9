/*
 * Shows the two sides of a save conflict and applies the player's choice. SetData fills the texts
 * and keeps the cloud copy and the callback for a later click. The device choice uploads the local
 * save and the cloud choice overwrites it; both then go through Report, which runs the callback
 * and destroys the popup. Outside the launch check the cloud choice restarts the application
 * instead.
 */
#include "game/screens/CloudSaveSelectFilePopup.h"

#include "engine/android/JavaObject.h"
#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/core/SaveDataUpgrader.h"
#include "game/meta/ProgressionManager.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"

#include <exception>
#include <utility>

using Larkspan::SaveDataHelper;

void CloudSaveSelectFilePopup::onEnable() {
    // Connected here, not in the template: a copied button starts without listeners.
    if (buttonsConnected) return;
    // Stays set for the popup's life, so enabling it again adds no second listeners and one tap
    // runs its handler once.
    buttonsConnected = true;
    if (deviceButton) deviceButton->onClick().connect(this, &CloudSaveSelectFilePopup::OnDeviceButtonClick);
    if (cloudButton) cloudButton->onClick().connect(this, &CloudSaveSelectFilePopup::OnCloudButtonClick);
    if (closeButton) closeButton->onClick().connect(this, &CloudSaveSelectFilePopup::OnCloseButtonClick);
}

void CloudSaveSelectFilePopup::SetData(engine::DateTime clientLastUpdateTime, const Larkspan::SaveData& cloudSave,
                                       ChoiceCallback choice) {
    callback = std::move(choice);
    cloudSaveData = cloudSave;
    if (deviceTimeText) deviceTimeText->setText(clientLastUpdateTime.toString());
    if (cloudTimeText) cloudTimeText->setText(cloudSaveData.LastUpdateTime().toString());
    if (deviceSkinText) deviceSkinText->setText("Skins: " + std::to_string(GetSkinUnlockCount(nullptr)));
    if (cloudSkinText) cloudSkinText->setText("Skins: " + std::to_string(GetSkinUnlockCount(&cloudSaveData)));
}

// A skin whose key is absent counts as locked. With skins 1, 2 and 5 set up and true stored for 1
// and 5 alone, the count is 2.
int CloudSaveSelectFilePopup::GetSkinUnlockCount(const Larkspan::SaveData* save) {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return 0;
    int count = 0;
    for (const ProgressionSetting& skin : skins->OrderedProgressionSettings()) {
        std::string key = "SkinUnlockState" + std::to_string(skin.Id);
        bool owned = save ? save->GetBool(key, false) : SaveDataHelper::Instance().GetBool(key, false);
        count += owned ? 1 : 0;
    }
    return count;
}

// True means that a save was chosen, not which one; false comes from closing outside the launch
// check.
void CloudSaveSelectFilePopup::Report(bool choice) {
    sceneObject().setActive(false);
    // Moved out and cleared before the call, so a second Report finds nothing left to run.
    ChoiceCallback once = std::move(callback);
    callback = nullptr;
    if (once) once(choice);
    engine::Object::destroy(&sceneObject());
}

void CloudSaveSelectFilePopup::OnDeviceButtonClick() {
    SaveDataHelper::Instance().UploadCloudSave();
    Report(true);
}

void CloudSaveSelectFilePopup::OnCloseButtonClick() {
    if (Larkspan::GoogleCloudSaveManager::Instance().IsAppLaunchChecking()) return OnDeviceButtonClick();
    Report(false);
}

void CloudSaveSelectFilePopup::OnCloudButtonClick() {
    sceneObject().setActive(false);
    // The popup may be gone when the override finishes. The handle then tests empty and only the
    // report is skipped, not the steps on the store.
    engine::Handle<CloudSaveSelectFilePopup> self(this);
    SaveDataHelper::Instance().OverrideSaveData(cloudSaveData, [self] {
        if (!Larkspan::GoogleCloudSaveManager::Instance().IsAppLaunchChecking()) return RestartApplication();
        // The cloud copy goes through the same start steps as the save of a launch.
        SaveDataHelper& store = SaveDataHelper::Instance();
        store.InitSingleSaveKeys(PlayerPrefsProperties::SINGLE_SAVE_DATA_KEYS());
        store.CheckAndFixSaveData();
        SaveDataUpgrader& upgrader = SaveDataUpgrader::Instance();
        if (upgrader.NeedUpgradeData()) upgrader.UpgradeToLatestVersion();
        if (self) self->Report(true);
    });
}

void CloudSaveSelectFilePopup::RestartApplication() {
    try {
        engine::JavaClass plugin(PLUGIN_NAME);
        // Thrown into the catch below, so a missing class ends in the same log line as a failed
        // call.
        if (!plugin.valid()) throw std::runtime_error("no utilities plug-in");
        plugin.callStatic("doRestart", RESTART_DELAY_MILLISECONDS);
    } catch (const std::exception&) {
        Larkspan::LsDebug::LogError("CloudSavePanel.RestartApplication: Can not restart application.");
    }
}
