/*
 * Uploads the local save on request and, at launch, weighs the server's copy against it by
 * last-update time. Stamping of changes is switched off before the first scene and comes back on
 * when the launch check ends, so the check must be run and its continuation called. In between,
 * the downloaded save is ignored, silently taken over or handed to the conflict callback. A
 * finished local save raises hasNewClientData, and requesting an upload lowers it again.
 */
#include "online/cloudsave/LsCloudSaveManager.h"

#include "engine/http/WebRequest.h"
#include "engine/loop/Application.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "online/account/LsAuthentication.h"

#include <utility>

namespace Larkspan {

namespace {

// Runs before the first scene of every run, so a launch check compares the stamps as loaded.
engine::StartupHook s_BeforeSceneLoad{engine::StartupPhase::BeforeFirstScene, "LsCloudSaveManager",
                                      [] { LsCloudSaveManager::BeforeSceneLoad(); }, -10};

bool IsLogin() { return LsAuthentication::Instance().IsLogin(); }

}  // namespace

void LsCloudSaveManager::BeforeSceneLoad() { SaveDataHelper::Instance().SetEnableLastUpdateTime(false); }

void LsCloudSaveManager::Initialize() {
    InitFlightTableData();
    // The tables must be read first: their default decides the switch for a save that holds no
    // choice of the player yet.
    settingOn = SaveDataHelper::Instance().GetBool(SETTING_KEY, lsCloudSaveDefaultValue);
    EventCenter::RegisterEvent<OnFlightDownloadedEvent>(this, &LsCloudSaveManager::OnFlightDownloaded);
    EventCenter::RegisterEvent<OnSaveFinishEvent>(this, &LsCloudSaveManager::OnSaveFinish);
}

void LsCloudSaveManager::InitFlightTableData() {
    // Only the value 1 switches the feature on; 0, 2 or a missing row leave it off, while a
    // missing row for the player's default below counts as on.
    enableLsCloudSave =
        FlightHelper::GetValue<int>(FlightTables::ENABLE_FEATURES, "enableLsCloudSave", FlightColumns::VALUE, 0, true) == 1;
    lsCloudSaveDefaultValue =
        FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "lsCloudSaveDefaultValue", FlightColumns::VALUE, 1, true) == 1;
}

void LsCloudSaveManager::OnFlightDownloaded(OnFlightDownloadedEvent&) { InitFlightTableData(); }

void LsCloudSaveManager::OnSaveFinish(OnSaveFinishEvent&) { hasNewClientData = true; }

void LsCloudSaveManager::SetSettingOn(bool value) {
    settingOn = value;
    SaveDataHelper::Instance().SetBool(SETTING_KEY, value);
}

void LsCloudSaveManager::UploadCloudSave(float delayTime) {
    if (!enableLsCloudSave || !IsLogin() || !settingOn || !engine::Internet::isReachable() || !IsLogin()) return;
    GlobalContext* host = GlobalContext::Instance();
    // Without a host no coroutine can be started, so even a positive delay leads to an upload at
    // once.
    if (!host) {
        SaveDataHelper::Instance().UploadCloudSaveImmediate();
        hasNewClientData = false;
        return;
    }
    LsDebug::Log("CloudSaveManager.UploadCloudSave: start...");
    // Stopped before either branch, so an immediate upload also cancels a waiting one. Two calls
    // with a delay of 3, one second apart, give a single upload about 4 seconds after the first
    // call.
    SceneObjectApi::LsStopCoroutine(HostHandle(host), lsUploadDelayCoroutine);
    if (delayTime > 0) {
        lsUploadDelayCoroutine = SceneObjectApi::LsStartCoroutine(HostHandle(host), DelayedUpload(delayTime));
        return;
    }
    SaveDataHelper::Instance().UploadCloudSaveImmediate();
    hasNewClientData = false;
}

engine::Routine LsCloudSaveManager::DelayedUpload(float delayTime) {
    co_await engine::waitSeconds(delayTime);
    SaveDataHelper::Instance().UploadCloudSave();
    hasNewClientData = false;
}

void LsCloudSaveManager::CheckCloudSave(ConflictCallback conflictCallback, std::function<void()> finishCallback) {
    // Every way out of the check ends here. Stamping is back on before the caller continues, so
    // changes made by finishCallback are stamped again.
    auto finish = [finishCallback = std::move(finishCallback)] {
        SaveDataHelper::Instance().SetEnableLastUpdateTime(true);
        if (finishCallback) finishCallback();
    };
    if (!engine::Internet::isReachable()) return finish();
    // Taken before the download starts, because the reply is compared with this member and not
    // with a time read later.
    clientLastUpdateTime = SaveDataHelper::Instance().LastUpdateTimeBeforeLaunch();
    CheckLsCloudSave(conflictCallback, std::move(finish));
}

void LsCloudSaveManager::CheckLsCloudSave(const ConflictCallback& conflictCallback, std::function<void()> continuation) {
    if (!enableLsCloudSave || !IsLogin() || !settingOn) return continuation();
    SaveDataHelper::Instance().DownloadCloudSave(
        [this, conflictCallback, continuation](std::optional<SaveData> serverSave) {
            if (!serverSave) return continuation();
            lsLastUpdateTime = serverSave->LastUpdateTime();
            // Equal stamps count as up to date: with a local stamp of 12:00, a server copy of
            // 11:00 or 12:00 changes nothing, and one of 12:05 goes on below.
            if (!(clientLastUpdateTime < lsLastUpdateTime)) return continuation();
            // A local stamp in 1970 stands for a save that was never stamped, so there is no
            // progress to ask the player about.
            if (clientLastUpdateTime.year() == 1970) {
                LsDebug::Log("CloudSaveManager.CheckLsCloudSave: override local save data");
                // The launch continues only from the override's own callback, after the local time
                // has been read again from the replaced save.
                SaveDataHelper::Instance().OverrideSaveData(std::move(*serverSave), [this, continuation] {
                    clientLastUpdateTime = SaveDataHelper::Instance().LastUpdateTime();
                    continuation();
                });
                return;
            }
            if (!conflictCallback) {
                // Nobody can choose: the launch goes on with the device's save.
                LsDebug::LogError("CloudSaveManager.CheckLsCloudSave: a conflict without a handler; the local save stays");
                return continuation();
            }
            // The save is passed by reference to this reply's own parameter, so a handler that
            // waits for the player's choice must copy it before returning.
            conflictCallback(*serverSave, clientLastUpdateTime, continuation);
        });
}

}  // namespace Larkspan
