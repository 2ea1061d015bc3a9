#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "online/leaderboard/LeaderboardCell.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "framework/util/ParseApi.h"

#include <string>

namespace Larkspan {

enum class LeaderboardType : int { Daily = 0, Weekly = 1, AllTime = 2 };

// The menu's leaderboard: the main board on three pages (today, this week, all time), each a
// list with the player's own row pinned below it. Today is asked for when the popup first runs,
// the other pages on their first visit. Its objects come with the popup's template.
class LeaderboardPopup : public engine::Component {
public:
    static constexpr const char* HAS_FORCED_CHANGE_NAME = "Has_Forced_Change_Name";

    LeaderboardPopup() = default;
    LeaderboardPopup(const LeaderboardPopup& other) = default;

    void OnClickToday();
    void OnClickWeek();
    void OnClickAllTime();
    void Download_DailyData();
    void Download_WeeklyData();
    void Download_AllTimeData();
    void OnDownloadFinished(LeaderboardType type, const LeaderboardDataList& dataList);
    void OnExitButtonClick();
    void Show() { sceneObject().setActive(true); }
    void Hide() { sceneObject().setActive(false); }
    void SetDefaultData();
    void ChangeTextColor();
    void OnPageValueChanged(engine::Vector2 value);
    void Update_PagePosition();

    // The default when the row has no metadata, lacks the key or holds null there; a value that
    // does not convert raises, as ParseApi does.
    template <class T>
    static T GetMetaDataValue(const LeaderboardDataEntry& entry, const std::string& key, T defaultValue) {
        if (!entry.metaData) return defaultValue;
        const engine::Value* value = entry.metaData->find(key);
        if (!value || value->isNone()) return defaultValue;
        return ParseApi::ParseObject<T>(*value);
    }

    engine::Handle<engine::ScrollRect> pageScrollView;
    engine::Handle<engine::RecyclingListView> todayScrollView, weekScrollView, allTimeScrollView;
    engine::Handle<LeaderboardCell> todayMyCell, weekMyCell, allTimeMyCell;
    engine::Handle<engine::SceneObject> tabBar, tabBarStart, tabBarEnd;
    engine::Handle<engine::SceneObject> loading;
    engine::Color selectColor = engine::Color(1, 0.8f, 0.2f, 1);
    engine::Handle<engine::Text> todayText, weekText, allTimeText;
    bool isAutoCorrectPage = false;
    int currentPage = 0;
    bool isWeekDownloaded = false;
    bool isAllTimeDownloaded = false;

protected:
    void onStart() override;
    void onEnable() override;
    void onLateUpdate() override;

private:
    void Download(LeaderboardType type);
    void SelectPage(int page);
    engine::RecyclingListView* ListOf(LeaderboardType type) const;
    LeaderboardCell* MyCellOf(LeaderboardType type) const;

    bool started = false;
};

// A page of the pager; it only reports the pointer for debugging.
class LeaderboardPage : public engine::Component,
                        public engine::PointerDownHandler,
                        public engine::PointerUpHandler,
                        public engine::DragHandler {
public:
    void onPointerDown(engine::PointerEventData& event) override;
    void onPointerUp(engine::PointerEventData& event) override;
    void onDrag(engine::PointerEventData& event) override;
};

}  // namespace Larkspan
