#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"

namespace Larkspan {

struct OnSaveFinishEvent;

// The account cloud copy of the save at the maker's server: uploads the full save when asked, now
// or after a delay, once something new was written.
class LsCloudSaveManager : public Singleton<LsCloudSaveManager> {
public:
    void Initialize() override;
    // 0 or less uploads now; a pending delayed upload is replaced.
    void UploadCloudSave(float delayTime);
    bool HasNewLocalData() const { return hasNewLocalData; }

private:
    void OnSaveFinish(OnSaveFinishEvent& e);
    engine::Routine DelayedUpload(float delayTime);
    void Upload();

    bool hasNewLocalData = false;
    engine::RoutineHandle uploadDelayCoroutine;
};

}  // namespace Larkspan
