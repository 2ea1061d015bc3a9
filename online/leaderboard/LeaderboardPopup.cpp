/*
 * Runs the ranking screen with its daily, weekly and all-time tabs. The daily list is requested at
 * start, the other two on the first tap of their tab; each reply passes through OnDownloadFinished
 * into that tab's list and, if the player is in it, their own cell. A tap only stores the page and
 * raises a flag; the late update then eases the pager there, and the pager's change event moves
 * the tab bar.
 */
#include "online/leaderboard/LeaderboardPopup.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "online/leaderboard/LeaderboardManager.h"
#include "online/profile/EditProfileManager.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <exception>
#include <vector>

namespace Larkspan {

namespace {

// The template's buttons reach these by name.
const bool s_Methods = [] {
    // The strings are what the template stores, so renaming a method in C++ must leave its string
    // as it is.
    engine::ComponentTypes::method<LeaderboardPopup>("OnClickToday", &LeaderboardPopup::OnClickToday);
    engine::ComponentTypes::method<LeaderboardPopup>("OnClickWeek", &LeaderboardPopup::OnClickWeek);
    engine::ComponentTypes::method<LeaderboardPopup>("OnClickAllTime", &LeaderboardPopup::OnClickAllTime);
    engine::ComponentTypes::method<LeaderboardPopup>("OnExitButtonClick", &LeaderboardPopup::OnExitButtonClick);
    engine::ComponentTypes::method<LeaderboardCell>("OnClickPlayerProfile", &LeaderboardCell::OnClickPlayerProfile);
    return true;
}();

// May be null, so each caller tests the result before using it.
ILeaderboardScreenServices* Services() { return Installed<ILeaderboardScreenServices>::Get(); }

void SetTextColor(const engine::Handle<engine::Text>& text, const engine::Color& color) {
    if (engine::Text* t = text.get()) t->setColor(color);
}

}  // namespace

void LeaderboardPopup::onStart() {
    // Lets onEnable recolour the tabs from now on; before this it does nothing.
    started = true;
    Download_DailyData();
    SetDefaultData();
    // Until this saved flag is true the name popup is requested at each start, and
    // OnExitButtonClick refuses to close the screen.
    if (!SaveDataHelper::Instance().GetBool(HAS_FORCED_CHANGE_NAME, false))
        if (ILeaderboardScreenServices* services = Services()) services->ShowForceChangeNamePopup();
    if (engine::ScrollRect* pager = pageScrollView.get())
        pager->onValueChanged().connect(this, &LeaderboardPopup::OnPageValueChanged);
    ChangeTextColor();
}

void LeaderboardPopup::onEnable() {
    if (started) ChangeTextColor();
}

void LeaderboardPopup::onLateUpdate() { Update_PagePosition(); }

// Null when the type is none of the three or the tab's handle is empty; callers skip the update
// then.
engine::RecyclingListView* LeaderboardPopup::ListOf(LeaderboardType type) const {
    switch (type) {
        case LeaderboardType::Daily: return todayScrollView.get();
        case LeaderboardType::Weekly: return weekScrollView.get();
        case LeaderboardType::AllTime: return allTimeScrollView.get();
    }
    return nullptr;
}

LeaderboardCell* LeaderboardPopup::MyCellOf(LeaderboardType type) const {
    switch (type) {
        case LeaderboardType::Daily: return todayMyCell.get();
        case LeaderboardType::Weekly: return weekMyCell.get();
        case LeaderboardType::AllTime: return allTimeMyCell.get();
    }
    return nullptr;
}

// Fills the player's cell on all three tabs from local data, with 0 in place of a rank. A cell
// keeps this until a reply for its tab contains the player's own row.
void LeaderboardPopup::SetDefaultData() {
    const int best = Services() ? Services()->BestScore() : 0;
    EditProfileManager& profile = EditProfileManager::Instance();
    const LeaderboardData own(LeaderboardHelper::OwnPublicPlayerId(), 0, profile.ProfileGetPictureID(), best,
                              profile.ProfileGetPlayerName());
    for (LeaderboardType type : {LeaderboardType::Daily, LeaderboardType::Weekly, LeaderboardType::AllTime})
        if (LeaderboardCell* cell = MyCellOf(type)) cell->UpdateItemData(own);
}

// Pages are numbered 0 today, 1 week, 2 all time, the same order as the labels in ChangeTextColor.
// The pager itself does not move here; the flag makes Update_PagePosition bring it over during the
// following frames.
void LeaderboardPopup::SelectPage(int page) {
    currentPage = page;
    ChangeTextColor();
    isAutoCorrectPage = true;
}

void LeaderboardPopup::OnClickToday() { SelectPage(0); }

void LeaderboardPopup::OnClickWeek() {
    SelectPage(1);
    // The flag goes up when the request starts, not when the reply comes, so tapping again while
    // waiting sends no second request.
    if (!isWeekDownloaded) Download_WeeklyData();
}

void LeaderboardPopup::OnClickAllTime() {
    SelectPage(2);
    if (!isAllTimeDownloaded) Download_AllTimeData();
}

void LeaderboardPopup::Download_DailyData() { Download(LeaderboardType::Daily); }
void LeaderboardPopup::Download_WeeklyData() { Download(LeaderboardType::Weekly); }
void LeaderboardPopup::Download_AllTimeData() { Download(LeaderboardType::AllTime); }

void LeaderboardPopup::Download(LeaderboardType type) {
    if (engine::SceneObject* indicator = loading.get()) indicator->setActive(true);
    if (engine::RecyclingListView* list = ListOf(type)) list->clear();
    if (type == LeaderboardType::Weekly) isWeekDownloaded = true;
    if (type == LeaderboardType::AllTime) isAllTimeDownloaded = true;
    // The helper is a singleton that holds the callback until a reply comes, which may be after
    // this popup is gone. The handle then yields null and the reply is dropped, where a captured
    // raw pointer would dangle.
    engine::Handle<LeaderboardPopup> self(this);
    auto handler = [self, type](const LeaderboardDataList& list, const std::string&) {
        if (LeaderboardPopup* popup = self.get()) popup->OnDownloadFinished(type, list);
    };
    LeaderboardHelper& boards = LeaderboardHelper::Instance();
    const int stage = LeaderboardManager::StageNumber();
    switch (type) {
        case LeaderboardType::Daily: boards.DownloadDailyScores(handler, stage); break;
        case LeaderboardType::Weekly: boards.DownloadWeeklyScores(handler, stage); break;
        case LeaderboardType::AllTime: boards.DownloadAllTimeScores(handler, stage); break;
    }
}

void LeaderboardPopup::OnDownloadFinished(LeaderboardType type, const LeaderboardDataList& dataList) {
    // The sort is stable and ranks simply count up, so tied rows keep the server's order and still
    // get different ranks: scores 300, 500, 500 become 500, 500, 300 with ranks 1, 2, 3.
    const LeaderboardDataList rows = dataList.Descending();
    const std::string ownId = LeaderboardHelper::OwnPublicPlayerId();
    const int ownPicture = EditProfileManager::Instance().ProfileGetPictureID();
    std::vector<std::any> items;
    int rank = 1;
    for (const LeaderboardDataEntry& row : rows.dataList) {
        try {
            LeaderboardData data;
            data.rank = rank;
            data.profileIconId = GetMetaDataValue<int>(row, "picid", ownPicture);
            data.playerName = row.name;
            // Cells hold an int while the server's score has 64 bits. Clamping first makes
            // 3000000000 show as 2147483647 instead of wrapping to a negative number.
            data.score = static_cast<int>(std::clamp<std::int64_t>(row.score, INT32_MIN, INT32_MAX));
            data.udid = GetMetaDataValue<std::string>(row, "udid", "");
            // A row without an id is never taken for the player's. The own cell must be updated
            // before the move below empties data.
            if (!data.udid.empty() && data.udid == ownId)
                if (LeaderboardCell* own = MyCellOf(type)) own->UpdateItemData(data);
            items.emplace_back(std::move(data));
            // Advanced only once the row is stored, so a row that throws leaves no gap: if the
            // second of three fails, the third gets rank 2.
            ++rank;
        } catch (const std::exception& e) {
            // The failure may quote a row's value, which the server sent: its start only.
            LsDebug::LogError("Leaderboard Error: " + LsDebug::Reason(e));
        }
    }
    if (engine::RecyclingListView* list = ListOf(type)) list->addItems(std::move(items));
    if (engine::SceneObject* indicator = loading.get()) indicator->setActive(false);
}

void LeaderboardPopup::OnExitButtonClick() {
    if (!SaveDataHelper::Instance().GetBool(HAS_FORCED_CHANGE_NAME, false)) return;
    if (ILeaderboardScreenServices* services = Services()) services->CloseLeaderboard();
}

// All three labels are reset first, so the previous tab loses its highlight without having to be
// remembered. The range test guards the array index.
void LeaderboardPopup::ChangeTextColor() {
    const engine::Color white(1, 1, 1, 1);
    SetTextColor(todayText, white);
    SetTextColor(weekText, white);
    SetTextColor(allTimeText, white);
    const engine::Handle<engine::Text>* labels[] = {&todayText, &weekText, &allTimeText};
    if (currentPage >= 0 && currentPage < 3) SetTextColor(*labels[currentPage], selectColor);
}

void LeaderboardPopup::Update_PagePosition() {
    engine::ScrollRect* pager = pageScrollView.get();
    // With no selection pending the pager is left alone, so this does not pull against other
    // movement.
    if (!isAutoCorrectPage || !pager) return;
    // Three pages share the normalized range 0 to 1, so they sit at 0, 0.5 and 1. A different page
    // count needs another factor here.
    const float target = static_cast<float>(currentPage) * 0.5f;
    float position = pager->horizontalNormalizedPosition();
    if (position != target) {
        // Closes a share of the remaining distance that grows with frame time. At 0.02 s the share
        // is 0.2, so going from 0 to 0.5 passes 0.1 and then 0.18. The clamp makes a frame of 0.1
        // s or longer land on the target instead of overshooting.
        const float k = std::clamp(engine::Time::deltaTime() * 10.0f, 0.0f, 1.0f);
        position += (target - position) * k;
        pager->setHorizontalNormalizedPosition(position);
    }
    // Easing by a fraction may never hit the target exactly, so being within 0.001 ends the
    // movement.
    if (std::fabs(position - target) < 0.001f) isAutoCorrectPage = false;
}

// Places the bar between the two marker objects by the pager's horizontal position. With markers
// at x -200 and 200, a value of 0.5 puts it at 0. Its height is kept and its z is set to 0.
void LeaderboardPopup::OnPageValueChanged(engine::Vector2 value) {
    engine::SceneObject* bar = tabBar.get();
    engine::SceneObject* start = tabBarStart.get();
    engine::SceneObject* end = tabBarEnd.get();
    if (!bar || !start || !end) return;
    const engine::Vector3 from = start->transform().localPosition();
    const engine::Vector3 to = end->transform().localPosition();
    const engine::Vector3 at = bar->transform().localPosition();
    bar->transform().setLocalPosition({from.x + (to.x - from.x) * value.x, at.y, 0});
}

// Like the two handlers below, this changes no state and ignores the event data; it only logs the
// object's name.
void LeaderboardPage::onPointerDown(engine::PointerEventData&) {
    engine::Log::error("OnPointerDown was called for object " + sceneObject().name());
}

void LeaderboardPage::onPointerUp(engine::PointerEventData&) {
    engine::Log::error("OnPointerUp was called for object " + sceneObject().name());
}

void LeaderboardPage::onDrag(engine::PointerEventData&) { engine::Log::error("Dragging " + sceneObject().name()); }

}  // namespace Larkspan
