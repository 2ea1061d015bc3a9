/*
 * Keeps the local save and one Google Play saved game in step. At launch CheckCloudSave compares
 * time stamps and keeps the local save, replaces it or asks the conflict handler; Finish then runs
 * the stored steps and turns time stamping back on. Later, UploadCloudSave writes the full local
 * save to the cloud, at once or after a delay. It does nothing until the launch check is over and
 * a finished save has set hasNewClientData.
 */
#include "online/cloudsave/GoogleCloudSaveManager.h"

#include "engine/http/WebRequest.h"
#include "engine/loop/Application.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/SceneObjectApi.h"
#include "online/cloudsave/GooglePlayLogin.h"

#include <utility>

namespace Larkspan {

namespace {

// Runs before the first scene of every run, so the launch check compares the stamps as loaded.
engine::StartupHook s_BeforeSceneLoad{engine::StartupPhase::BeforeFirstScene, "GoogleCloudSaveManager",
                                      [] { GoogleCloudSaveManager::BeforeSceneLoad(); }, -10};

using engine::SavedGameRequestStatus;

}  // namespace

// Stamping stays off until Finish or the skipping branch of CheckCloudSave turns it on again, so
// every way out of the launch check has to reach one of them.
void GoogleCloudSaveManager::BeforeSceneLoad() { SaveDataHelper::Instance().SetEnableLastUpdateTime(false); }

void GoogleCloudSaveManager::Initialize() {
    // Must come first: it loads cloudSaveDefaultValue, the fallback for a player who has no stored
    // setting on the next line.
    InitFlightTableData();
    settingOn = SaveDataHelper::Instance().GetBool(SETTING_KEY, cloudSaveDefaultValue);
    EventCenter::RegisterEvent<OnSaveFinishEvent>(this, &GoogleCloudSaveManager::OnSaveFinish);
    // An update reloads both flight values but not settingOn, so a changed default takes effect
    // only at the next Initialize.
    EventCenter::RegisterEvent<OnFlightUpdateEvent>(
        EventCallback(this, &GoogleCloudSaveManager::InitFlightTableData));
}

void GoogleCloudSaveManager::InitFlightTableData() {
    enableCloudSave =
        FlightHelper::GetValue<bool>(FlightTables::ENABLE_FEATURES, "enableLsCloudSave", FlightColumns::VALUE, false, true);
    cloudSaveDefaultValue =
        FlightHelper::GetValue<bool>(FlightTables::GAME_CONFIG, "lsCloudSaveDefaultValue", FlightColumns::VALUE, true, true);
}

void GoogleCloudSaveManager::OnSaveFinish(OnSaveFinishEvent&) { hasNewClientData = true; }

void GoogleCloudSaveManager::SetSettingOn(bool value) {
    settingOn = value;
    SaveDataHelper::Instance().SetBool(SETTING_KEY, value);
}

// When two copies conflict, the one with the longer played time wins. That is the value
// OpenAndCommit writes with each upload, so the two must stay in agreement.
void GoogleCloudSaveManager::Open(engine::GamesService::OpenCallback callback) {
    engine::GamesService::openWithAutomaticConflictResolution(GAME_SAVE, engine::DataSource::ReadCacheOrNetwork,
                                                              engine::ConflictResolutionStrategy::UseLongestPlaytime,
                                                              std::move(callback));
}

void GoogleCloudSaveManager::CheckCloudSave(ConflictCallback conflict, std::function<void()> finish) {
    if (!enableCloudSave || !settingOn || !GooglePlayLogin::Instance().IsLogin()) {
        // No launch check in this process, so none of its uploads either.
        SaveDataHelper::Instance().SetEnableLastUpdateTime(true);
        if (finish) finish();
        return;
    }
    conflictCallback = std::move(conflict);
    // Queued ahead of the caller's step, so an upload started from that step is no longer held
    // back by the launch flag. A null finish may be queued, since Finish tests each step.
    finishCallback.push_back([this] { isAppLaunchChecking = false; });
    finishCallback.push_back(std::move(finish));
    clientLastUpdateTime = SaveDataHelper::Instance().LastUpdateTimeBeforeLaunch();
    Open([this](SavedGameRequestStatus status, engine::SavedGameHandle game) {
        if (status != SavedGameRequestStatus::Success || !game) {
            LsDebug::LogErrorFormat("Google Cloud Save Open Failed: {0}", {engine::statusName(status)});
            return Finish();
        }
        cloudGame = game;
        engine::GamesService::readBinaryData(game, [this](SavedGameRequestStatus readStatus, std::vector<std::uint8_t> bytes) {
            if (readStatus != SavedGameRequestStatus::Success) {
                LsDebug::LogErrorFormat("Google Cloud Save Read Failed: {0}", {engine::statusName(readStatus)});
                return Finish();
            }
            // No bytes means there is no cloud save to compare with, so the local one stays.
            if (bytes.empty()) return Finish();
            SaveData cloudSaveData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (!cloudSaveData.CanDeserialize()) {
                // Another copy's damage must not stop the launch or replace the local save.
                LsDebug::LogError("Google Cloud Save unreadable; the local save stays");
                return Finish();
            }
            engine::DateTime cloudTime = cloudSaveData.LastUpdateTime();
            // The cloud copy must be strictly newer; equal stamps keep the local save without
            // asking anyone.
            if (!(clientLastUpdateTime < cloudTime)) return Finish();
            // A local stamp in 1970 lets the cloud copy replace the local save without a question.
            // Finish waits for the override's callback, so the launch steps see the replaced data,
            // and the stamp is read again to match it.
            if (clientLastUpdateTime.year() == 1970) {
                LsDebug::Log("Google Cloud Save override local save data");
                SaveDataHelper::Instance().OverrideSaveData(std::move(cloudSaveData), [this] {
                    clientLastUpdateTime = SaveDataHelper::Instance().LastUpdateTime();
                    Finish();
                });
                return;
            }
            if (!conflictCallback) {
                // Nobody can choose: the launch goes on with the device's save.
                LsDebug::LogError("Google Cloud Save conflict without a handler; the local save stays");
                return Finish();
            }
            // The handler has to call the function it is given once the choice is made. Until then
            // the caller's finish step, the time stamping and uploads all wait.
            conflictCallback(cloudSaveData, clientLastUpdateTime, [this] { Finish(); });
        });
    });
}

void GoogleCloudSaveManager::Finish() {
    SaveDataHelper::Instance().SetEnableLastUpdateTime(true);
    // The list is moved out before it runs, because a step may start another check that adds to
    // finishCallback. A second call to Finish finds the list empty and runs nothing twice.
    auto chain = std::move(finishCallback);
    finishCallback.clear();
    for (auto& step : chain)
        if (step) step();
}

void GoogleCloudSaveManager::UploadCloudSave(float delayTime) {
    if (!enableCloudSave || !settingOn || isAppLaunchChecking || !hasNewClientData || !engine::Internet::isReachable() ||
        !GlobalContext::Instance() || !GooglePlayLogin::Instance().IsLogin())
        return;
    LsDebug::Log("GoogleCloudSaveManager.UploadCloudSave: start...");
    // Each accepted call cancels the waiting upload, so calls in quick succession with a delay of
    // 30 lead to one upload, 30 seconds after the last. A call without a delay replaces the
    // waiting one too.
    SceneObjectApi::LsStopCoroutine(HostHandle(GlobalContext::Instance()), lsUploadDelayCoroutine);
    if (delayTime <= 0) return OpenAndCommit();
    lsUploadDelayCoroutine =
        SceneObjectApi::LsStartCoroutine(HostHandle(GlobalContext::Instance()), DelayedUpload(delayTime));
}

engine::Routine GoogleCloudSaveManager::DelayedUpload(float delayTime) {
    co_await engine::waitSeconds(delayTime);
    OpenAndCommit();
}

void GoogleCloudSaveManager::OpenAndCommit() {
    Open([this](SavedGameRequestStatus status, engine::SavedGameHandle game) {
        if (status != SavedGameRequestStatus::Success || !game) {
            LsDebug::LogErrorFormat("Google Cloud Save Open Failed: {0}", {engine::statusName(status)});
            return;
        }
        cloudGame = game;
        engine::DateTime now = engine::DateTime::utcNow();
        // The analytics side keeps the install's first launch in the save store; a missing one
        // counts as now.
        engine::DateTime firstLaunch = SaveDataHelper::Instance().GetDateTime(SaveKeys::FIRST_LAUNCH_DATE_TIME, now);
        // The save is read once the game is open, not when the upload was asked for, so changes
        // made during the delay go along.
        std::string text = SaveDataHelper::Instance().GetFullSaveData().Serialize();
        engine::SavedGameMetadataUpdate update;
        // Played time is the number of seconds since the first launch, not time spent in the game:
        // two days after it the value is 172800, and without a stored first launch it is 0. An
        // older install therefore wins a conflict.
        update.withUpdatedPlayedTime((now - firstLaunch).totalSeconds()).withUpdatedDescription("Saved gameat " + now.toString());
        engine::GamesService::commitUpdate(
            game, update, std::vector<std::uint8_t>(text.begin(), text.end()),
            [this](SavedGameRequestStatus commitStatus, engine::SavedGameHandle committed) {
                // A failed open or commit leaves hasNewClientData set, so the next UploadCloudSave
                // call tries again without needing a new save.
                if (commitStatus != SavedGameRequestStatus::Success) {
                    LsDebug::LogErrorFormat("GoogleCloudManager Save Failed: {0}", {engine::statusName(commitStatus)});
                    return;
                }
                hasNewClientData = false;
                cloudGame = committed;
                LsDebug::Log("GoogleCloudManager Save Success");
            });
    });
}

}  // namespace Larkspan
