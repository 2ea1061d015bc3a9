#include "game/meta/LevelProgressSkinUnlocker.h"

#include "framework/save/SaveDataHelper.h"

void LevelProgressSkinUnlocker::OnLevelClear(int progressAddAmount) {
    sceneObject().setActive(true);
    Larkspan::SaveDataHelper& save = Larkspan::SaveDataHelper::Instance();
    save.SetInt(PROGRESS_KEY, save.GetInt(PROGRESS_KEY, 0) + progressAddAmount);
}
