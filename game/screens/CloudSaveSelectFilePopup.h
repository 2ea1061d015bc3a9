#pragma once

#include "engine/core/Component.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/save/SaveData.h"

#include <functional>

// The save conflict of the launch: the device's and the cloud's last-update times and unlocked
// skin counts, and the player's choice between them, which the popup applies itself.
class CloudSaveSelectFilePopup : public engine::Component {
public:
    static constexpr const char* PLUGIN_NAME = "com.larkspan.trellis.utils.Utilities";
    static constexpr int RESTART_DELAY_MILLISECONDS = 1500;
    using ChoiceCallback = std::function<void(bool)>;

    void SetData(engine::DateTime clientLastUpdateTime, const Larkspan::SaveData& cloudSave, ChoiceCallback choice);
    // The local save stays (and goes to the maker's cloud).
    void OnDeviceButtonClick();
    // The cloud copy replaces the local save.
    void OnCloudButtonClick();
    // During the launch check the same as the device choice.
    void OnCloseButtonClick();

    // Skins owned in that save, or in the local save store when none is given.
    static int GetSkinUnlockCount(const Larkspan::SaveData* save);
    static void RestartApplication();

    engine::Handle<engine::Text> deviceTimeText;
    engine::Handle<engine::Text> cloudTimeText;
    engine::Handle<engine::Text> deviceSkinText;
    engine::Handle<engine::Text> cloudSkinText;
    // The player's three choices; each copy of the template listens to its own.
    engine::Handle<engine::Button> deviceButton;
    engine::Handle<engine::Button> cloudButton;
    engine::Handle<engine::Button> closeButton;
    Larkspan::SaveData cloudSaveData;

protected:
    void onEnable() override;

private:
    void Report(bool choice);
    ChoiceCallback callback;
    bool buttonsConnected = false;
};
