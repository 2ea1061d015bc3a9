/*
 * Lets the player page through the levels, look at one level's times and start it. onCreate copies
 * a template button pageBtnNum times, and RefreshPanel relabels those same buttons for currPage,
 * so a click carries only a slot index that becomes a level number when it arrives. Choosing an
 * open level fills the info panel and, when online, asks for its leaderboard; entering it saves
 * selectedLevel and loads the game scene.
 */
#include "game/screens/LevelSelectPanel.h"

#include "analytics/localytics/Localytics.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/LsDebug.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/screens/UIController.h"
#include "game/template/AudioController.h"
#include "game/template/SceneLoader.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelDatabase.h"
#include "game/widgets/ScreenParts.h"
#include "online/leaderboard/LeaderboardManager.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Orchard::AudioController;

// Initialising this constant registers the click handlers; the strings are the keys and must match
// whatever looks them up.
const bool s_Methods = [] {
    engine::ComponentTypes::method<LevelSelectPanel>("OnEnterLevelClick", &LevelSelectPanel::OnEnterLevelClick);
    engine::ComponentTypes::method<LevelSelectPanel>("OnClickCloseBtn", &LevelSelectPanel::OnClickCloseBtn);
    engine::ComponentTypes::method<LevelSelectPanel>("OnNextPageClick", &LevelSelectPanel::OnNextPageClick);
    engine::ComponentTypes::method<LevelSelectPanel>("OnPreViousPageClick", &LevelSelectPanel::OnPreViousPageClick);
    return true;
}();

using ScreenParts::SetShown;
using ScreenParts::SetText;

// The level a slot of a page stands for, in 64 bits: a saved level near the int range's end
// puts the page's last slots past it.
std::int64_t SlotLevel(int page, int pageSize, int slot) {
    // Pages and slots count from 0, levels from 1: with 10 to a page, page 2 and slot 3 give 2 *
    // 10 + 3 + 1 = 24.
    return static_cast<std::int64_t>(page) * pageSize + slot + 1;
}

constexpr std::int64_t kLastLevel = std::numeric_limits<int>::max();

// Takes an index from 0, one less than the level number, and gives null without a game controller
// or database.
Level* LevelData(int levelIndex) {
    GameController* game = GameController::instance;
    if (!game || !game->levelDatabase) return nullptr;
    return game->levelDatabase->GetLevel(levelIndex);
}

}  // namespace

// [SECTION] Level button ---------------------------------------------------------------------

void LevelSelectButton::SetInfo(int num) {
    // Levels are open up to and including the highest one reached. A locked level keeps the locked
    // colour even if it is the current one.
    const int highest = PlayerPrefsProperties::UserHighestLevel();
    const bool open = num <= highest;
    SetText(numText, std::to_string(num));
    if (engine::Image* background = bgImg.get())
        background->setColor(!open ? lockedColor : num == PlayerPrefsProperties::UserCurrLevel() ? onGoingColor : normalColor);
    if (engine::Button* b = button.get()) b->setInteractable(open);
    SetShown(LockIcon, !open);
}

void LevelSelectButton::SetOnClickEvent(std::function<void()> action) {
    // The wrapper lets an empty action be set: a click then does nothing, where calling an empty
    // function would throw.
    if (engine::Button* b = button.get()) b->onClick().connect(this, [action = std::move(action)] {
            if (action) action();
        });
}

// [SECTION] Panel ----------------------------------------------------------------------------

void LevelSelectPanel::onCreate() {
    if (isInit) return;
    // Comes before the buttons are labelled, since it can raise the highest level that decides
    // which of them are open.
    CheckSaveData();
    // Opens on the page of the current level: with 10 to a page, level 11 gives (11 - 1) / 10 = 1,
    // the second page. A saved level of 0 or below is held to page 0.
    currPage = static_cast<int>(std::max<std::int64_t>(0, (static_cast<std::int64_t>(PlayerPrefsProperties::UserCurrLevel()) - 1) / pageBtnNum));
    engine::SceneObject* parent = contentParent.get();
    engine::SceneObject* buttonTemplate = levelBtnTemplate.get();
    if (parent && buttonTemplate) {
        for (int i = 0; i < pageBtnNum; ++i) {
            engine::SceneObject* copy = engine::SceneObject::instantiate(*buttonTemplate, parent);
            copy->setActive(true);
            LevelSelectButton* button = copy->getComponent<LevelSelectButton>();
            if (!button) continue;
            levelBtns.push_back(engine::Handle<LevelSelectButton>(button));
            // The slot is captured, not the level, because the same button stands for another
            // level after a page turn.
            engine::Handle<LevelSelectPanel> self(this);
            button->SetOnClickEvent([self, i] {
                if (LevelSelectPanel* panel = self.get()) panel->OnLevelBtnClick(i);
            });
        }
    }
    isInternetConnected = engine::Internet::isReachable();
    SetShown(levelInfoPanel, false);
    SetShown(loadingObj, false);
    RefreshPanel();
    isInit = true;
}

void LevelSelectPanel::CheckSaveData() {
    // A highest level of 1 or less is lifted to the current one: with a current level of 7 it
    // becomes 7, and levels 1 to 7 open. A larger saved value is left alone.
    if (PlayerPrefsProperties::UserHighestLevel() <= 1)
        PlayerPrefsProperties::SetUserHighestLevel(PlayerPrefsProperties::UserCurrLevel());
}

void LevelSelectPanel::RefreshPanel() {
    SetShown(previousPageBtn, currPage != 0);
    // The next page is offered only when its first level is open: with 10 to a page, page 0 needs
    // a highest level of at least 11.
    SetShown(nextPageBtn, SlotLevel(currPage + 1, pageBtnNum, 0) <= PlayerPrefsProperties::UserHighestLevel());
    for (std::size_t i = 0; i < levelBtns.size(); ++i)
        if (LevelSelectButton* button = levelBtns[i].get()) {
            // Slots past the last level there can be stay empty.
            const std::int64_t level = SlotLevel(currPage, pageBtnNum, static_cast<int>(i));
            button->sceneObject().setActive(level <= kLastLevel);
            if (level <= kLastLevel) button->SetInfo(static_cast<int>(level));
        }
}

void LevelSelectPanel::OnNextPageClick() {
    if (SlotLevel(currPage + 1, pageBtnNum, 0) > kLastLevel) return;
    ++currPage;
    RefreshPanel();
}

void LevelSelectPanel::OnPreViousPageClick() {
    // Expects currPage above 0, which RefreshPanel arranges by hiding the previous button on the
    // first page.
    --currPage;
    RefreshPanel();
}

std::string LevelSelectPanel::ConvertTimeString(float seconds) {
    // A best time comes from the save: one that is no number, or too large for the text, reads
    // as none rather than an undefined conversion.
    if (!std::isfinite(seconds) || std::fabs(seconds) > MAX_SHOWN_SECONDS) seconds = 0;
    const int whole = static_cast<int>(seconds);
    // 12.34 reads 12"34, and 5.07 reads 5"07 through the padding below. The small addition lifts
    // values that a float stores slightly low: 0.29 is held as about 0.28999999 and would
    // otherwise be cut to 28.
    const int hundredths = static_cast<int>((static_cast<double>(seconds) + 0.000001) * 100) % 100;
    std::string digits = std::to_string(hundredths < 0 ? -hundredths : hundredths);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return std::to_string(whole) + "\"" + (hundredths < 0 ? "-" : "") + digits;
}

void LevelSelectPanel::OnLevelBtnClick(int index) {
    const std::int64_t slotLevel = SlotLevel(currPage, pageBtnNum, index);
    if (slotLevel > kLastLevel) return;
    selectedLevel = static_cast<int>(slotLevel);
    if (selectedLevel > PlayerPrefsProperties::UserHighestLevel()) {
        Larkspan::LsDebug::LogError(TAG, "selected level > user highest level!");
        return;
    }
    Level* level = LevelData(selectedLevel - 1);
    if (!level) {
        Larkspan::LsDebug::LogErrorFormat(TAG, "null level data! Selected level: {0}", selectedLevel);
        return;
    }
    AudioController::PlayAcceptBtnSound();
    SetShown(loadingObj, true);
    // Hidden before the request, so the last level's times do not show under the new title while
    // the reply is on its way.
    SetShown(leaderboardCanvas, false);
    SetText(levelText, Larkspan::LocalizationHelper::GetText("Level") + " " + std::to_string(selectedLevel));
    const int rings = level->RingCount();
    SetText(stackNum, std::to_string(rings));
    SetText(averageTime, ConvertTimeString(static_cast<float>(rings) * SECONDS_PER_RING));
    const float best = PlayerPrefsProperties::GetLevelBestTimeRecord(selectedLevel);
    // A stored time of exactly 0 stands for no record.
    SetText(bestTime, best != 0 ? ConvertTimeString(best) : Larkspan::LocalizationHelper::GetText("LEVEL_NO_RECORD"));
    if (isInternetConnected) {
        SetShown(noInternatHint, false);
        DownloadLeaderBoardData();
    } else {
        SetShown(noInternatHint, true);
    }
    SetShown(levelInfoPanel, true);
}

void LevelSelectPanel::DownloadLeaderBoardData() {
    engine::Handle<LevelSelectPanel> self(this);
    Larkspan::LeaderboardHelper::Instance().DownloadAllTimeScores(
        [self](const Larkspan::LeaderboardDataList& list, const std::string&) {
            // The player may have left the scene before the reply came.
            if (LevelSelectPanel* panel = self.get()) panel->OnDownloadFinished(list);
        },
        Larkspan::LeaderboardManager::GetLevelStageNumber(selectedLevel));
}

void LevelSelectPanel::OnDownloadFinished(const Larkspan::LeaderboardDataList& dataList) {
    // Lowest score first, which is the shortest time. Scores are hundredths of a second, so 1234
    // becomes 12.34 and reads 12"34. Rows beyond the list's end are still written, which clears
    // what an earlier level left there.
    const Larkspan::LeaderboardDataList fastest = dataList.Ascending();
    for (int i = 0; i < LEADERBOARD_ROWS && i < static_cast<int>(timeDisplayText.size()); ++i) {
        const bool exists = i < static_cast<int>(fastest.dataList.size());
        SetText(timeDisplayText[i],
                exists ? ConvertTimeString(static_cast<float>(fastest.dataList[i].score) / 100.0f) : "No record");
    }
    SetShown(leaderboardCanvas, true);
    SetShown(loadingObj, false);
}

void LevelSelectPanel::OnEnterLevelClick() {
    Localytics::Log_SelectLevel(selectedLevel);
    AudioController::PlayAcceptBtnSound();
    AudioController::TmpOpenSoundEffect();
    Larkspan::EventCenter::PostEvent<OnGameEndEvent>();
    // Saved before the load is requested, so the choice is in place before the new scene starts.
    PlayerPrefsProperties::SetUserCurrLevel(selectedLevel);
    Orchard::SceneLoader::LoadScene(Orchard::Scenes::Game, Orchard::SceneLoader::SceneTransition::Fade);
    sceneObject().setActive(false);
}

void LevelSelectPanel::OnClickCloseBtn() {
    AudioController::PlayRejectBtnSound();
    AudioController::TmpOpenSoundEffect();
    engine::SceneObject* info = levelInfoPanel.get();
    // Closes one layer at a time: with the level info open only that is hidden, and the next press
    // posts the close event and hides the panel itself, along with the hub's achievement panel.
    if (!info || !info->activeSelf()) {
        Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>();
        if (UIController* hub = UIController::instance()) SetShown(hub->AchievementPanel, false);
        sceneObject().setActive(false);
    }
    SetShown(levelInfoPanel, false);
}
