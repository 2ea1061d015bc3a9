#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyQuestConfig.h"

#include <memory>
#include <vector>

struct DailyQuestIcons {
    DailyMissionType type = DailyMissionType::CompleteLevels;
    std::shared_ptr<const engine::Sprite> icon;
};

// One row of the mission panel: type icon, text, progress bar and reward.
class QuestElement : public engine::Component {
public:
    void SetContent(const DailyMissionData* data, int index);
    void UpdateContent();
    void SetProgressUI(int progress, int requirement, MissionState state);

    engine::Handle<engine::Image> typeIcon;
    engine::Handle<engine::Image> progressBar;
    engine::Handle<engine::Image> rewardIcon;
    engine::Handle<engine::Text> questContent;
    engine::Handle<engine::Text> progressText;
    engine::Handle<engine::Text> rewardAmountText;
    DailyMissionData questData;
    int questIndex = 0;
};

// The daily missions popup: a row per mission and one button that claims every completed
// mission. Rows are built on the first opening in a scene and refreshed on later ones.
class MissionPanel : public engine::Component {
public:
    static MissionPanel* instance();

    void OnclickCloseBtn();
    void OnClaimBtnClick();
    std::shared_ptr<const engine::Sprite> GetTypeIcon(DailyMissionType type) const;
    std::shared_ptr<const engine::Sprite> GetFinishIcon() const { return finishIcon; }
    void InstantiateElements();
    void RefreshDailyQuestElements();
    void UpdateClaimBtn();
    void ClearElements();

    std::vector<DailyQuestIcons> missionIcons;
    std::shared_ptr<const engine::Sprite> finishIcon;
    engine::Handle<engine::SceneObject> elementPrefab;
    engine::Handle<engine::SceneObject> missionContentTrans;
    engine::Handle<engine::Button> claimBtn;
    engine::Handle<engine::SceneObject> claimRedDot;
    std::vector<engine::Handle<QuestElement>> dailyQuestElements;
    bool isInited = false;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
};
