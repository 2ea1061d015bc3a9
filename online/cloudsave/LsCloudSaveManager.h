#pragma once

#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"
#include "framework/save/SaveData.h"

#include <functional>

namespace Larkspan {

struct OnFlightDownloadedEvent;
struct OnSaveFinishEvent;

// The account cloud copy of the save at the maker's server: uploads the full save when asked, now
// or after a delay, while the feature and the player's switch are on and the account is logged
// in; and a launch comparison of the server copy with the local save.
class LsCloudSaveManager : public Singleton<LsCloudSaveManager> {
public:
    static constexpr float DEFAULT_UPLOAD_DELAY_TIME = 3.0f;
    static constexpr const char* SETTING_KEY = "LsCloudSave_On";

    // (the server save, the local last-update time, the continuation that ends the comparison)
    using ConflictCallback = std::function<void(const SaveData& serverSave, engine::DateTime clientLastUpdateTime,
                                                std::function<void()> continuation)>;

    void Initialize() override;
    // 0 or less uploads now; a pending delayed upload is replaced.
    void UploadCloudSave(float delayTime);
    // A never-stamped local save takes a newer server copy silently; an older stamped one is the
    // conflict callback's to settle. finishCallback runs once the comparison has ended.
    void CheckCloudSave(ConflictCallback conflictCallback, std::function<void()> finishCallback);

    bool SettingOn() const { return settingOn; }
    void SetSettingOn(bool value);
    bool EnableLsCloudSave() const { return enableLsCloudSave; }
    void SetEnableLsCloudSave(bool value) { enableLsCloudSave = value; }
    bool HasNewClientData() const { return hasNewClientData; }

    // Before the first scene: the store stops stamping changes until a launch check has ended.
    static void BeforeSceneLoad();

private:
    void InitFlightTableData();
    void OnFlightDownloaded(OnFlightDownloadedEvent& e);
    void OnSaveFinish(OnSaveFinishEvent& e);
    void CheckLsCloudSave(const ConflictCallback& conflictCallback, std::function<void()> continuation);
    engine::Routine DelayedUpload(float delayTime);

    bool lsCloudSaveDefaultValue = true;
    engine::RoutineHandle lsUploadDelayCoroutine;
    engine::DateTime clientLastUpdateTime;
    engine::DateTime lsLastUpdateTime;
    bool hasNewClientData = false;
    bool enableLsCloudSave = false;
    bool settingOn = true;
};

}  // namespace Larkspan
