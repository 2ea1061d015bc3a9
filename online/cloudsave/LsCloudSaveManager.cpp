#include "online/cloudsave/LsCloudSaveManager.h"

#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/SceneObjectApi.h"

namespace Larkspan {

void LsCloudSaveManager::Initialize() {
    EventCenter::RegisterEvent<OnSaveFinishEvent>(this, &LsCloudSaveManager::OnSaveFinish);
}

void LsCloudSaveManager::OnSaveFinish(OnSaveFinishEvent&) { hasNewLocalData = true; }

void LsCloudSaveManager::UploadCloudSave(float delayTime) {
    GlobalContext* host = GlobalContext::Instance();
    if (host) SceneObjectApi::LsStopCoroutine(HostHandle(host), uploadDelayCoroutine, false);
    if (delayTime <= 0 || !host) return Upload();
    uploadDelayCoroutine = SceneObjectApi::LsStartCoroutine(HostHandle(host), DelayedUpload(delayTime));
}

engine::Routine LsCloudSaveManager::DelayedUpload(float delayTime) {
    co_await engine::waitSeconds(delayTime);
    Upload();
}

void LsCloudSaveManager::Upload() {
    // The store checks the account and logs why when it cannot upload.
    hasNewLocalData = false;
    SaveDataHelper::Instance().UploadCloudSave();
}

}  // namespace Larkspan
