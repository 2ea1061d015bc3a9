#pragma once

#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"
#include "engine/sdk/GamesService.h"
#include "framework/save/SaveData.h"

#include <functional>
#include <memory>
#include <vector>

namespace Larkspan {

struct OnSaveFinishEvent;

// Mirrors the whole local save into the saved game "GameSave" of the games service, and at every
// launch compares that copy with the local save: a silent override, a conflict for the player to
// decide, or nothing.
class GoogleCloudSaveManager : public Singleton<GoogleCloudSaveManager> {
public:
    static constexpr const char* GAME_SAVE = "GameSave";
    static constexpr float DEFAULT_UPLOAD_DELAY_TIME = 3.0f;
    static constexpr const char* SETTING_KEY = "LsCloudSave_On";

    // (the cloud save, the local last-update time, the continuation that ends the launch check)
    using ConflictCallback =
        std::function<void(const SaveData& cloudSaveData, engine::DateTime clientLastUpdateTime, std::function<void()> resolve)>;

    void Initialize() override;
    // finishCallback runs exactly once; after a conflict only when the continuation is called.
    // Without a conflict callback a conflict keeps the local save.
    void CheckCloudSave(ConflictCallback conflictCallback, std::function<void()> finishCallback);
    // Only after the launch check, with new local data, online and signed in: now (0 or less) or
    // after the delay; a pending delayed upload is replaced.
    void UploadCloudSave(float delayTime);

    bool EnableCloudSave() const { return enableCloudSave; }
    bool SettingOn() const { return settingOn; }
    void SetSettingOn(bool value);
    bool IsAppLaunchChecking() const { return isAppLaunchChecking; }
    bool HasNewClientData() const { return hasNewClientData; }

    // Before the first scene: the store stops stamping changes until the launch check has ended.
    static void BeforeSceneLoad();

private:
    void InitFlightTableData();
    void OnSaveFinish(OnSaveFinishEvent& e);
    void Finish();
    void OpenAndCommit();
    static void Open(engine::GamesService::OpenCallback callback);
    engine::Routine DelayedUpload(float delayTime);

    ConflictCallback conflictCallback;
    std::vector<std::function<void()>> finishCallback;
    engine::RoutineHandle lsUploadDelayCoroutine;
    engine::DateTime clientLastUpdateTime;
    bool hasNewClientData = false;
    engine::SavedGameHandle cloudGame;
    bool enableCloudSave = false;
    bool cloudSaveDefaultValue = true;
    bool settingOn = true;
    bool isAppLaunchChecking = true;
};

}  // namespace Larkspan
