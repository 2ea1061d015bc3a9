#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/value/Value.h"
#include "framework/util/ParseApi.h"
#include "online/leaderboard/LeaderboardHelper.h"

#include <functional>
#include <string>
#include <vector>

// One numbered level of the level select: locked past the highest level reached, marked while
// it is the current level.
class LevelSelectButton : public engine::Component {
public:
    void SetInfo(int num);
    // Adds the action to the button's click listeners, for as long as this button lives.
    void SetOnClickEvent(std::function<void()> action);

    engine::Handle<engine::Image> bgImg;
    engine::Handle<engine::SceneObject> LockIcon;
    engine::Handle<engine::Text> numText;
    engine::Handle<engine::Button> button;
    engine::Color normalColor = engine::Color(0.12f, 0.15f, 0.30f, 1.0f);
    engine::Color onGoingColor = engine::Color(0.18f, 0.78f, 0.42f, 1.0f);
    engine::Color lockedColor = engine::Color(0.30f, 0.31f, 0.38f, 1.0f);
};

// A slot of the level progress display; it only holds its images and number.
class LevelProgressionSlot : public engine::Component {
public:
    engine::Handle<engine::Image> Slot_Image_Base;
    engine::Handle<engine::Image> Slot_Diamond_Image;
    engine::Handle<engine::Image> Slot_Skin_Image;
    engine::Handle<engine::Image> Slot_Number_Base;
    engine::Handle<engine::Text> Slot_Number_Text;
};

// Replays any level up to the highest one reached: pages of 18 level buttons and, for a chosen
// level, its ring count, an estimated time, the player's best time and the three fastest times
// of the level's board; its enter button starts that level.
class LevelSelectPanel : public engine::Component {
public:
    static constexpr const char* TAG = "LevelSelectPanel";
    // Seconds an average player spends on one ring, for the estimated time.
    static constexpr float SECONDS_PER_RING = 0.13f;
    static constexpr int LEADERBOARD_ROWS = 3;
    // Longer times show as 0"00.
    static constexpr float MAX_SHOWN_SECONDS = 1.0e7f;

    void OnLevelBtnClick(int index);
    void OnEnterLevelClick();
    void OnClickCloseBtn();
    void OnNextPageClick();
    void OnPreViousPageClick();

    void RefreshPanel();
    void CheckSaveData();
    void DownloadLeaderBoardData();
    void OnDownloadFinished(const Larkspan::LeaderboardDataList& dataList);
    // Whole seconds, a double quote, then the hundredths as two digits: 12.345 gives 12"34.
    static std::string ConvertTimeString(float seconds);

    // The entry's metadata value under the key, or the default when it is absent or null.
    template <class T>
    static T GetMetaDataValue(const Larkspan::LeaderboardDataEntry& entry, const std::string& key, T defaultValue) {
        if (!entry.metaData) return defaultValue;
        const engine::Value* value = entry.metaData->find(key);
        if (!value || value->isNull() || value->isAbsent()) return defaultValue;
        return Larkspan::ParseApi::ParseObject<T>(*value);
    }

    engine::Handle<engine::SceneObject> contentParent;
    engine::Handle<engine::SceneObject> levelBtnTemplate;
    engine::Handle<engine::SceneObject> previousPageBtn;
    engine::Handle<engine::SceneObject> nextPageBtn;
    engine::Handle<engine::SceneObject> levelInfoPanel;
    engine::Handle<engine::Text> levelText;
    engine::Handle<engine::Text> stackNum;
    engine::Handle<engine::Text> averageTime;
    engine::Handle<engine::Text> bestTime;
    std::vector<engine::Handle<engine::Text>> timeDisplayText;
    engine::Handle<engine::SceneObject> leaderboardCanvas;
    engine::Handle<engine::SceneObject> noInternatHint;
    engine::Handle<engine::SceneObject> loadingObj;
    std::vector<engine::Handle<LevelSelectButton>> levelBtns;
    bool isInit = false;
    bool isInternetConnected = false;
    int pageBtnNum = 18;
    int currPage = 0;
    int selectedLevel = 1;

protected:
    void onCreate() override;
};
