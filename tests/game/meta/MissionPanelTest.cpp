/*
 * Checks the daily mission panel against a stored set of missions: what its rows show, what a
 * claim pays and when the rows are built anew. The fixture installs four quests, stores a set that
 * refers to them by key, creates the mission manager and builds the panel. Tests then post
 * progress events, which the manager adds to the stored progress, and open the panel by activating
 * its object. Rows and stored properties are read back after that.
 */
#include "game/meta/MissionPanel.h"
#include "game/scenes/MissionPanelScreen.h"

#include "engine/core/SceneObject.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/DailyQuestConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "tests/game/screens/support/ScreensTestApp.h"
#include "tests/game/support/QuestRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using Type = DailyMissionType;

using game_testing::Quest;

struct MissionPanelTest : ::testing::Test {
    game_testing::ScreensTestApp t;
    MissionPanel* panel = nullptr;

    // Four missions: levels (5), rings (100), revives (0) and the challenge.
    void SetUp() override {
        // The order matters: the quest rows and the stored set are in place before the manager is
        // created, and the panel is built last. Progress is stored as 3 of 5 for the first mission
        // and 0 for the others.
        game_testing::UseBuiltInFlight({Quest(0, Type::CompleteLevels, 5, 30, Difficulty::Easy),
                                        Quest(1, Type::DestroyStacks, 100, 40, Difficulty::Medium),
                                        Quest(2, Type::ReviveTimes, 0, 20, Difficulty::Hard),
                                        Quest(3, Type::PlayDailyChallenge, 1, 50, Difficulty::Easy)});
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
        // Only the level mission gets a text, so the tests compare the wording of row 0 alone.
        Larkspan::LocalizationHelper::UpdateCsv("Key,English\nMISSION_CompleteLevels,Win {0} levels\n");
        StoreSet({0, 1, 2, 3}, {3, 0, 0, 0}, std::vector<MissionState>(4, MissionState::NotCompleted));
        engine::SceneObject::create("DailyMissionManager")->addComponent<DailyMissionManager>();
        panel = MissionPanelScreen::Build(t.canvasObject);
    }
    void StoreSet(const std::vector<int>& keys, const std::vector<int>& progress, const std::vector<MissionState>& states) {
        PlayerPrefsProperties::SetDailyMissionKeys(keys);
        PlayerPrefsProperties::SetDailyMissionProgress(progress);
        PlayerPrefsProperties::SetDailyMissionState(states);
        // The three lists run in parallel by position and need equal lengths. Today's date makes
        // the set count as drawn today, so it is not replaced for its age.
        PlayerPrefsProperties::SetDailyMissionRefreshTime(engine::DateTime::now().date());
    }
    void Open() { panel->sceneObject().setActive(true); }
    // Uses at(), so asking for a row that was not built throws instead of reading past the end.
    QuestElement& Row(std::size_t i) { return *panel->dailyQuestElements.at(i); }
};

TEST_F(MissionPanelTest, RowsShowTheMissionTextProgressAndReward) {
    Open();
    ASSERT_EQ(panel->dailyQuestElements.size(), 4u);
    EXPECT_EQ(Row(0).questContent->text(), "Win 5 levels");
    EXPECT_EQ(Row(0).progressText->text(), "3/5");
    // 3 of 5 fills 0.6 of the bar.
    EXPECT_FLOAT_EQ(Row(0).progressBar->fillAmount(), 0.6f);
    EXPECT_EQ(Row(0).rewardAmountText->text(), "30");
    EXPECT_EQ(Row(0).typeIcon->sprite(), panel->GetTypeIcon(Type::CompleteLevels));
    EXPECT_EQ(Row(2).progressText->text(), "0/0");
    EXPECT_FLOAT_EQ(Row(2).progressBar->fillAmount(), 1.0f) << "a requirement of 0 is met, not divided by";
}

TEST_F(MissionPanelTest, ACompletedMissionShowsItsRequirementWhateverTheStoredProgress) {
    // 3 stored plus 4 makes 7, past the requirement of 5. The store keeps the 7, and it is the row
    // that shows 5/5.
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(Type::CompleteLevels, 4));
    ASSERT_EQ(PlayerPrefsProperties::DailyMissionProgress()[0], 7);
    Open();
    EXPECT_EQ(Row(0).progressText->text(), "5/5");
    EXPECT_FLOAT_EQ(Row(0).progressBar->fillAmount(), 1.0f);
    EXPECT_TRUE(panel->claimBtn->interactable());
    EXPECT_TRUE(panel->claimRedDot->activeSelf());
}

TEST_F(MissionPanelTest, ClaimPaysMarksTheRowsFinishedAndTurnsTheDotsOff) {
    // 3 plus 2 reaches the requirement of 5 exactly, which is enough to complete the mission.
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(Type::CompleteLevels, 2));
    // Counting starts after the progress event, so a post made on completion does not enter the
    // count of two.
    game_testing::PostCounter<OnCheckMissionRedDot> dots;
    Open();
    GameCurrencyManager::SetCurrencyAmount(0);
    panel->claimBtn->click();
    // The sum is the 30 of row 0 alone. Row 2 shows a full bar for its requirement of 0, but its
    // 20 is not paid along.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 30);
    EXPECT_EQ(Row(0).rewardIcon->sprite(), panel->GetFinishIcon());
    EXPECT_NE(Row(1).rewardIcon->sprite(), panel->GetFinishIcon());
    EXPECT_FALSE(panel->claimBtn->interactable());
    EXPECT_FALSE(panel->claimRedDot->activeSelf());
    EXPECT_EQ(dots.count, 2) << "at the opening and after the claim";
}

TEST_F(MissionPanelTest, ASecondOpeningRefreshesTheRowsItBuilt) {
    Open();
    // The address is kept to show that the second opening reuses the row objects; four children
    // under the content say that none were added beside them.
    QuestElement* first = &Row(0);
    panel->OnclickCloseBtn();
    // Posted while the panel is closed, so the 4/5 below can only come from a refresh at the next
    // opening.
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(Type::CompleteLevels, 1));
    Open();
    EXPECT_EQ(&Row(0), first);
    EXPECT_EQ(panel->missionContentTrans->childCount(), 4);
    EXPECT_EQ(Row(0).progressText->text(), "4/5");
}

TEST_F(MissionPanelTest, AStoredSetOfThreeIsRedrawnAtTheFirstOpening) {
    // The set is dated today and its keys are valid; being one mission short is what makes the
    // opening draw it again.
    StoreSet({0, 1, 2}, {0, 0, 0}, std::vector<MissionState>(3, MissionState::NotCompleted));
    Open();
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys().size(), 4u);
    EXPECT_EQ(panel->dailyQuestElements.size(), 4u);
}

TEST_F(MissionPanelTest, ASetThatStaysShortShowsOnlyItsRows) {
    // Only the challenge row is left in the table: the redraw cannot fill four slots.
    game_testing::ApplyDownloadedFlight(2, {Quest(0, Type::PlayDailyChallenge, 1, 50, Difficulty::Easy)});
    // Stored after the table has changed, so key 0 means the challenge row and not the level
    // mission that held this key before.
    StoreSet({0}, {0}, {MissionState::NotCompleted});
    Open();
    EXPECT_EQ(panel->dailyQuestElements.size(), 1u);
}

}  // namespace
