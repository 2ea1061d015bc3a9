/*
 * Presses the buttons of the debug panel as a tester would and checks the effect of each on saves,
 * skins, missions, logs and the running game. The first group of tests builds a DebugApp, which
 * supplies a canvas and one panel copy and can be made afresh inside a loop of cases. The second
 * group runs on the tower fixture, for actions that need a started level, the ball, the camera or
 * the screen hub. In both, Click finds a button by its caption, so the captions here must match
 * those on the panel.
 */
#include "game/screens/DebugController.h"

#include "analytics/sdk/FirebaseHelper.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "engine/android/JavaRuntime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/DailyQuestConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/MissionPanel.h"
#include "game/scenes/MissionPanelScreen.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreNew.h"
#include "game/scenes/SkinStoreScreens.h"
#include "game/scenes/PeripheralScreens.h"
#include "game/screens/GameMenu.h"
#include "game/screens/LevelSelectPanel.h"
#include "game/screens/RateMePopup.h"
#include "game/screens/SettingsPanel.h"
#include "game/screens/UIController.h"
#include "game/template/ShareController.h"
#include "game/tower/CameraFollow.h"
#include "framework/core/GlobalContext.h"
#include "game/screens/ToastMessagePanel.h"
#include "online/logs/LsErrorLoggerHelper.h"
#include "plugins/alerts/NativeAlertView.h"
#include "tests/framework/support/InstalledForTest.h"
#include "tests/game/screens/support/ScreensTestApp.h"
#include "tests/game/support/SkinFixture.h"
#include "tests/game/tower/support/TowerFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Larkspan::SaveDataHelper;

// A copy of the debug panel's template, as the menu's debug button makes one.
DebugController* CopyOfPanel(engine::SceneObject* parent) {
    // A new template is built on each call, so panels from two calls share nothing through it. The
    // parent may be null, as in the tower tests, which leaves the copy at the top of the scene.
    engine::SceneObject* panelTemplate = PeripheralScreens::BuildDebugPanelTemplate();
    engine::SceneObject* copy = engine::SceneObject::instantiate(*panelTemplate, parent);
    copy->setActive(true);
    return copy->getComponent<DebugController>();
}

// Clicks the copy's button of that caption, as a tester does.
void Click(DebugController& panel, const std::string& caption) {
    engine::SceneObject* button = panel.sceneObject().findChild("Actions/" + caption);
    // A fatal assertion leaves just this helper, not the calling test, which carries on after
    // recording the failure; the return here still prevents the null access below.
    ASSERT_NE(button, nullptr) << caption;
    button->getComponent<engine::Button>()->click();
}

struct DebugApp : game_testing::ScreensTestApp {
    // The panel member's null initializer runs before this body, so the pointer assigned here
    // stays.
    DebugApp() { panel = CopyOfPanel(canvasObject); }
    // The skin catalogue with event skins of these ids in its table and list, beside skin 0.
    ProgressionManager* Skins(const std::vector<int>& ids) {
        // Table and list have to agree on the ids: for {3} both end up holding skins 0 and 3. Skin
        // 0 is the default one and the rest are event skins, which start out locked.
        std::vector<game_testing::FlightRow> rows{{ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=0;RequirementType=Default;"}};
        std::vector<std::shared_ptr<Progression>> list{game_testing::Skin(0, "Ball")};
        for (int id : ids) {
            rows.push_back({ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=" + std::to_string(id) + ";RequirementType=Event;"});
            list.push_back(game_testing::Skin(id, "Skin" + std::to_string(id)));
        }
        // The table rows go in before the context and the manager start, and the skin list is put
        // in after Init, so Init cannot replace it.
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
        auto* skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        game_testing::UseBuiltInSkins(*skins, std::move(list));
        return skins;
    }
    // Only fills the field; the panel acts on the text when the matching button is clicked.
    void Type(const engine::Handle<engine::InputField>& field, const std::string& text) { field->setText(text); }
    DebugController* panel = nullptr;
};

TEST(DebugControllerTest, ShowsTheDeviceIdOnItsFirstFrame) {
    DebugApp t;
    t.Frames(1);
    EXPECT_EQ(t.panel->udidText->text(), "id:" + Larkspan::ApplicationInfo::Udid());
    EXPECT_TRUE(t.panel->isEnable);
    // The flag follows the object's active state, so hiding the panel clears it without a further
    // frame.
    t.panel->sceneObject().setActive(false);
    EXPECT_FALSE(t.panel->isEnable);
}

TEST(DebugControllerTest, TheLevelFieldSetsTheLevelAndFallsBackToOne) {
    struct Case {
        const char* typed;
        int level;
    };
    // "0" and "-3" are numbers below the lowest level, "abc" and the empty text are no numbers,
    // and "99999999999" exceeds a 32-bit int, whose maximum is 2147483647. All five end at level
    // 1.
    const Case cases[] = {{"12", 12}, {"0", 1}, {"-3", 1}, {"abc", 1}, {"", 1}, {"99999999999", 1}};
    for (const Case& c : cases) {
        DebugApp t;
        // Starting from 7 shows that a bad entry overwrites the level with 1 instead of leaving it
        // as it was.
        SaveDataHelper::Instance().SetInt("User_Level", 7);
        t.Type(t.panel->levelInputField, c.typed);
        Click(*t.panel, "Set level");
        EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", -1), c.level) << c.typed;
    }
}

TEST(DebugControllerTest, TheGemFieldSetsTheBalanceOnlyWhenItIsANumber) {
    struct Case {
        const char* typed;
        int balance;
    };
    // Unlike the level field, unreadable text changes nothing: the balance stays at the 40 set
    // beforehand and does not fall back to a default.
    for (const Case& c : {Case{"250", 250}, Case{"x", 40}, Case{"", 40}}) {
        DebugApp t;
        GameCurrencyManager::SetCurrencyAmount(40);
        t.Type(t.panel->currencyInputField, c.typed);
        Click(*t.panel, "Set gems");
        EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), c.balance) << c.typed;
    }
}

TEST(DebugControllerTest, ReadySkinUnlocksACatalogueSkinAndClosesThePanelEitherWay) {
    struct Case {
        const char* typed;
        bool unlocked;
    };
    // 99 is a valid number without a catalogue entry and "cat" is no number at all; both must
    // leave skin 3 locked and still close the panel.
    for (const Case& c : {Case{"3", true}, Case{"99", false}, Case{"cat", false}}) {
        DebugApp t;
        ProgressionManager* skins = t.Skins({3});
        ASSERT_FALSE(skins->CheckUnlockState(3));
        t.Type(t.panel->skinInputField, c.typed);
        Click(*t.panel, "Ready skin");
        EXPECT_EQ(skins->CheckUnlockState(3), c.unlocked) << c.typed;
        // Typing 99 must not leave an unlock behind for a skin the catalogue does not have.
        EXPECT_FALSE(skins->CheckUnlockState(99));
        EXPECT_FALSE(t.panel->sceneObject().activeSelf());
    }
}

// The skin store of either generation open while the tester unlocks: its cells show the new
// states at once.
TEST(DebugControllerTest, UnlockingSkinsRefreshesTheOpenStoreOfEitherGeneration) {
    struct Case {
        bool second;
        const char* action;
    };
    for (const Case& c : {Case{false, "Ready skin"}, Case{true, "Ready skin"}, Case{true, "Ready all skins"}}) {
        SCOPED_TRACE(std::string(c.second ? "second " : "first ") + c.action);
        DebugApp t;
        // Skin 3 needs five ads watched, so it begins locked and its padlock can be seen to go.
        ProgressionManager* skins = game_testing::StartSkins({{ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=0;RequirementType=Default;Enable=1;"},
                                                              {ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=3;RequirementType=AdsCount;RequirementValue=5;Enable=1;"}});
        // The cast to the base gives both branches one pointer type, so the rest of the test can
        // treat the two stores alike.
        SkinStoreBase* store = c.second ? static_cast<SkinStoreBase*>(SkinStoreScreens::BuildSkinStoreNew(t.canvasObject))
                                        : SkinStoreScreens::BuildSkinStore(t.canvasObject);
        store->sceneObject().setActive(true);
        // The store gets two frames after opening to have its cells ready before they are
        // searched.
        t.Frames(2);
        // Finds the cell of skin 3 and reads its lock icon from whichever element type it carries,
        // since the two generations keep the icon in different fields.
        auto lockShown = [&] {
            for (const auto& cell : store->skinElements) {
                if (cell->getComponent<SkinStoreCell>()->Id != 3) continue;
                if (auto* first = cell->getComponent<SkinStoreElement>()) return first->padLockIcon->activeSelf();
                return cell->getComponent<SkinStoreElement_new>()->lockedObj->activeSelf();
            }
            // A fatal assertion cannot be used in a lambda that returns a value, so a missing cell
            // is recorded as a failure and false is returned.
            ADD_FAILURE() << "skin 3 has no cell";
            return false;
        };
        // The lock must be visible first, otherwise the false expected after the click would prove
        // nothing.
        ASSERT_TRUE(lockShown());
        t.Type(t.panel->skinInputField, "3");
        Click(*t.panel, c.action);
        EXPECT_TRUE(skins->CheckUnlockState(3));
        // No frame runs between the click and this check, so the redraw has to happen within the
        // click itself.
        EXPECT_FALSE(lockShown()) << "the store was redrawn";
    }
}

TEST(DebugControllerTest, RefreshingTheMissionsDrawsANewSetAndTheNextOpeningRebuildsTheRows) {
    DebugApp t;
    // Builds one table row. All quests need 3 steps and pay 10; they differ in key, type and
    // difficulty.
    const auto quest = [](int key, int type, int difficulty) {
        return game_testing::FlightRow{DailyQuestConfig::TABLE, "pk_id=" + std::to_string(key) + ";quest_type=" + std::to_string(type) +
                                                                    ";quest_requirement=3;reward_amount=10;difficulty=" +
                                                                    std::to_string(difficulty) + ";"};
    };
    // The table holds exactly four quests, as many as a daily set, so a new draw must return keys
    // 0 to 3 again. The reset is therefore judged by the progress and states, not by the keys.
    game_testing::UseBuiltInFlight({quest(0, 0, 0), quest(1, 1, 1), quest(2, 2, 2), quest(3, 5, 0)});
    Larkspan::GlobalContext::CreateGlobalContext();
    // Today's set, all claimed.
    PlayerPrefsProperties::SetDailyMissionKeys({0, 1, 2, 3});
    PlayerPrefsProperties::SetDailyMissionProgress({3, 3, 3, 3});
    PlayerPrefsProperties::SetDailyMissionState(std::vector<MissionState>(4, MissionState::Claimed));
    // Stamped with today's date before the manager is created, so the claimed set is kept; the 3/3
    // read below would otherwise be lost to a new draw.
    PlayerPrefsProperties::SetDailyMissionRefreshTime(engine::DateTime::now().date());
    engine::SceneObject::create("DailyMissionManager")->addComponent<DailyMissionManager>();
    MissionPanel* panel = MissionPanelScreen::Build(t.canvasObject);
    panel->sceneObject().setActive(true);
    ASSERT_TRUE(panel->isInited);
    ASSERT_EQ(panel->dailyQuestElements.size(), 4u);
    EXPECT_EQ(panel->dailyQuestElements[0]->progressText->text(), "3/3");
    // The panel is closed during the refresh. The button just clears its isInited flag, and the
    // rows are rebuilt when it is opened again.
    panel->sceneObject().setActive(false);

    Click(*t.panel, "Refresh missions");
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionKeys(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionProgress(), (std::vector<int>{0, 0, 0, 0}));
    // Four claimed missions go back to not completed along with their progress, so they can be
    // played and claimed once more.
    EXPECT_EQ(PlayerPrefsProperties::DailyMissionState(), std::vector<MissionState>(4, MissionState::NotCompleted));
    EXPECT_FALSE(panel->isInited);
    panel->sceneObject().setActive(true);
    ASSERT_EQ(panel->dailyQuestElements.size(), 4u) << "rebuilt, not added to";
    EXPECT_EQ(panel->dailyQuestElements[0]->progressText->text(), "0/3");
}

TEST(DebugControllerTest, ReadyAllSkinsUnlocksEveryCatalogueSkin) {
    DebugApp t;
    ProgressionManager* skins = t.Skins({3, 4});
    ASSERT_FALSE(skins->CheckUnlockState(3));
    // No id is typed: this button takes its skins from the catalogue, and both locked ones must
    // open.
    Click(*t.panel, "Ready all skins");
    EXPECT_TRUE(skins->CheckUnlockState(3));
    EXPECT_TRUE(skins->CheckUnlockState(4));
    EXPECT_FALSE(t.panel->sceneObject().activeSelf());
}

TEST(DebugControllerTest, ClearSaveDeletesEveryKey) {
    DebugApp t;
    SaveDataHelper::Instance().SetInt("User_Level", 9);
    SaveDataHelper::Instance().SetString("ProfileName", "Ann");
    Click(*t.panel, "Clear save");
    // The fallbacks -1 and "none" differ from the stored 9 and "Ann", so getting them back means
    // the keys are gone and not merely reset.
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", -1), -1);
    EXPECT_EQ(SaveDataHelper::Instance().GetString("ProfileName", "none"), "none");
}

TEST(DebugControllerTest, AnOldSaveVersionIsWrittenForTheNextStartsUpgrade) {
    DebugApp t;
    Click(*t.panel, "Old save");
    SaveDataHelper& store = SaveDataHelper::Instance();
    // Reading with a default of 0 makes a missing key fail, both for the version and for the three
    // booster amounts.
    EXPECT_EQ(store.GetInt("SaveData_Version", 0), 100);
    for (const char* booster : {"Invicible", "LongerTurbo", "SpeedUp"}) EXPECT_EQ(store.GetInt(booster, 0), 200) << booster;
}

TEST(DebugControllerTest, EveryClaimedAchievementBecomesUnclaimed) {
    DebugApp t;
    // Covers the three states: claimed entries 1 and 4 step back to completed, while 2, already
    // completed, and 3, not completed, must stay as they are.
    PlayerPrefsProperties::SetAchievementState(1, MissionState::Claimed);
    PlayerPrefsProperties::SetAchievementState(2, MissionState::Completed);
    PlayerPrefsProperties::SetAchievementState(3, MissionState::NotCompleted);
    PlayerPrefsProperties::SetAchievementState(4, MissionState::Claimed);
    Click(*t.panel, "Unclaim all");
    const std::map<int, MissionState> expected = {
        {1, MissionState::Completed}, {2, MissionState::Completed}, {3, MissionState::NotCompleted}, {4, MissionState::Completed}};
    // Comparing the whole dictionary also shows that no entries were added or dropped.
    EXPECT_EQ(PlayerPrefsProperties::GetAchievementStateDictionary(), expected);
}

TEST(DebugControllerTest, TodaysChallengeCanBePlayedAgain) {
    DebugApp t;
    // Marked as done first, so the false read after the click is the button's work and not the
    // initial state.
    DailyChallengeManager::SetIsDailyChallengeCompleted(true);
    Click(*t.panel, "Reset challenge");
    EXPECT_FALSE(DailyChallengeManager::IsDailyChallengeCompleted());
}

TEST(DebugControllerTest, TheTestEventGoesToTheAnalyticsSdk) {
    DebugApp t;
    AdsManager::SetLEDDecision(false);
    Larkspan::FirebaseHelper::Instance().Init({});
    // The helper does not become ready within Init, so frames are run until it reports so; the
    // click comes after that.
    ASSERT_TRUE(t.app.runUntil([] { return Larkspan::FirebaseHelper::Instance().IsInit(); }, 100000));
    Click(*t.panel, "Test event");
    // Exactly one event, which also shows that starting up sent none of its own. The size is
    // asserted before the first element is read.
    ASSERT_EQ(engine::AnalyticsSdk::events().size(), 1u);
    EXPECT_EQ(engine::AnalyticsSdk::events()[0].name, "Test_Event171");
}

TEST(DebugControllerTest, ForcedErrorsReachTheErrorLogAndTheCrashLogger) {
    struct Case {
        const char* caption;
        const char* description;
        bool crashLog;
    };
    // Both buttons write to the error log, but just the crash button also calls the Java crash
    // logger; the last column holds that difference.
    for (const Case& c : {Case{"Force crash", "[DEBUG]ForceToCrash", true}, Case{"Force error", "[DEBUG]ForceError", false}}) {
        DebugApp t;
        // Defined for both cases, so that the error button's count of zero means it made no call,
        // not that the class was absent.
        engine::JavaRuntime::define(Larkspan::LsCrashLoggerBridge::CRASH_LOGGER_NAME)
            .staticMethod("addTestCrashLog", engine::JavaRuntime::returns({}));
        Larkspan::LsErrorLoggerHelper& errors = Larkspan::LsErrorLoggerHelper::Instance();
        errors.isSending = true;  // keeps the report in the queue, where the test reads it
        Click(*t.panel, c.caption);
        ASSERT_EQ(errors.queuedLogs.size(), 1u) << c.caption;
        EXPECT_EQ(errors.queuedLogs.back().description, c.description);
        // The additional info has to begin with the literal text "null,"; what follows it is left
        // open.
        EXPECT_EQ(errors.queuedLogs.back().additionalInfo.rfind("null,", 0), 0u);
        auto crashLogs = engine::JavaRuntime::callsTo(Larkspan::LsCrashLoggerBridge::CRASH_LOGGER_NAME, "addTestCrashLog");
        ASSERT_EQ(crashLogs.size(), c.crashLog ? 1u : 0u);
        if (c.crashLog) {
            EXPECT_EQ(crashLogs[0].args[0].asString(), "[DEBUG]ForceToCrash");
        }
    }
}

TEST(DebugControllerTest, TheLanguageButtonShowsAndHidesTheLanguageList) {
    DebugApp t;
    engine::SceneObject* list = t.panel->languagePanel.get();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->parent(), nullptr);
    // After instantiating, the copy's reference must point inside the copy. A reference still
    // aimed at the template's list would lead to a different root, and the button would toggle the
    // wrong object.
    EXPECT_EQ(list->root(), t.panel->sceneObject().root()) << "the copy's own list";
    // The same button toggles: from hidden the first press shows the list and the second hides it
    // again.
    Click(*t.panel, "Language");
    EXPECT_TRUE(list->activeSelf());
    Click(*t.panel, "Language");
    EXPECT_FALSE(list->activeSelf());
}

TEST(DebugControllerTest, AChosenLanguageBecomesTheCurrentOne) {
    DebugApp t;
    Larkspan::LocalizationHelper::UpdateCsv("Key,English,French\nHello,Hello,Bonjour\n");
    // A second copy is needed because the DebugApp made its panel before the table was loaded, and
    // the French button belongs to a language in that table.
    DebugController* panel = CopyOfPanel(t.canvasObject);
    engine::SceneObject* french = panel->languagePanel->findChild("French");
    ASSERT_NE(french, nullptr);
    panel->languagePanel->setActive(true);
    french->getComponent<engine::Button>()->click();
    EXPECT_EQ(Larkspan::LocalizationHelper::CurrentLanguage(), "French");
}

struct DebugTowerTest : tower_testing::TowerFixture {
    // Each call makes a new copy, so a test that presses twice or checks the panel afterwards has
    // to keep the pointer.
    DebugController* Panel() { return CopyOfPanel(nullptr); }
};

TEST_F(DebugTowerTest, TheGemLevelReplacesTheTowerWithTheFirstCurrencyLevel) {
    // Ordinary levels have 12 platforms and the currency level has 5, so the platform count alone
    // tells which tower is standing. Both are added before Start.
    AddLevels(3, tower_testing::Repeat(12));
    database->currencyLevels.push_back(tower_testing::MakeLevel(tower_testing::Repeat(5, "222222222222")));
    Start();
    ASSERT_EQ(Game().CurrentTotalPlatforms(), 12);
    DebugController* panel = Panel();
    Click(*panel, "Gem level");
    EXPECT_FALSE(panel->sceneObject().activeSelf());
    EXPECT_TRUE(GameController::IsCurrencyLevel());
    EXPECT_EQ(Game().CurrentTotalPlatforms(), 5);
}

TEST_F(DebugTowerTest, TheBallCanBeMadeInvincible) {
    AddLevels(1, tower_testing::Repeat(12));
    Start();
    // Checked before the click, since a ball that started out invincible would make the test pass
    // without the button.
    ASSERT_FALSE(Ball().isActiveInvincible);
    Click(*Panel(), "Invincible");
    EXPECT_TRUE(Ball().isActiveInvincible);
}

TEST_F(DebugTowerTest, TheCameraAngleFlipsBetweenTheNormalAndTheDebugView) {
    AddLevels(1, tower_testing::Repeat(12));
    Start();
    CameraFollow* follow = engine::Camera::main()->sceneObject().getComponent<CameraFollow>();
    ASSERT_NE(follow, nullptr);
    // Kept for both presses, so the two clicks act on the same panel.
    DebugController* panel = Panel();
    Click(*panel, "Camera angle");
    EXPECT_TRUE(follow->debugOn);
    // The flag alone would not prove that the view moved, so the pitch of the reference transform
    // is compared with the angle that belongs to each mode.
    EXPECT_FLOAT_EQ(follow->refTransform->eulerAngles().x, follow->lookDownAngleX);
    Click(*panel, "Camera angle");
    EXPECT_FALSE(follow->debugOn);
    EXPECT_FLOAT_EQ(follow->refTransform->eulerAngles().x, follow->normalAngleX);
}

TEST_F(DebugTowerTest, TheHubHoldsThePeripheralScreensAndTheMenuCopiesTheDebugPanel) {
    AddLevels(1, tower_testing::Repeat(12));
    Start();
    UIController* hub = UIController::instance();
    ASSERT_NE(hub, nullptr);
    // The screens must be wired to the hub as soon as the level has started, with the settings
    // panel present but hidden until its button is pressed.
    ASSERT_TRUE(hub->settingPanel);
    EXPECT_NE(hub->settingPanel->getComponent<SettingsPanel>(), nullptr);
    EXPECT_FALSE(hub->settingPanel->activeSelf());
    GameMenu* menu = hub->gameMenu.get();
    ASSERT_TRUE(menu->levelSelectPanel);
    EXPECT_NE(menu->levelSelectPanel->getComponent<LevelSelectPanel>(), nullptr);
    ASSERT_TRUE(menu->debugPanelTemplate);
    EXPECT_NE(Orchard::ShareController::instance(), nullptr);

    // The first press makes the copy from the template and keeps it in debugObject; later presses
    // toggle that copy, which is why the panel pointer taken below stays usable.
    menu->OnDebugButtonClick();
    ASSERT_TRUE(menu->debugObject);
    DebugController* panel = menu->debugObject->getComponent<DebugController>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->sceneObject().activeSelf());
    menu->OnDebugButtonClick();
    EXPECT_FALSE(panel->sceneObject().activeSelf()) << "the second press hides the same panel";
}

TEST_F(DebugTowerTest, TheMenusButtonsOpenTheSettingsTheLevelsAndTheDebugPanel) {
    AddLevels(1, tower_testing::Repeat(12));
    Start();
    UIController* hub = UIController::instance();
    GameMenu* menu = hub->gameMenu.get();
    // The buttons are looked up by name and clicked, which tests their wiring as well, where the
    // test above calls the menu's handler directly.
    engine::SceneObject* buttons = menu->menuObject.get();
    ASSERT_TRUE(menu->debugButton);
    EXPECT_TRUE(menu->debugButton->activeSelf()) << "a debug build";
    buttons->findChild("Setting")->getComponent<engine::Button>()->click();
    EXPECT_TRUE(hub->settingPanel->activeSelf());
    // Each screen is closed through its own handler before the next button is pressed, so no
    // earlier panel is left open over the menu.
    hub->settingPanel->getComponent<SettingsPanel>()->OnCloseSettingPanel();
    buttons->findChild("LevelSelect")->getComponent<engine::Button>()->click();
    EXPECT_TRUE(menu->levelSelectPanel->activeSelf());
    menu->levelSelectPanel->getComponent<LevelSelectPanel>()->OnClickCloseBtn();
    buttons->findChild("Debug")->getComponent<engine::Button>()->click();
    ASSERT_TRUE(menu->debugObject);
    EXPECT_TRUE(menu->debugObject->activeSelf());
}

TEST_F(DebugTowerTest, RateMeAndTheNoAdToastGoThroughTheHub) {
    AddLevels(1, tower_testing::Repeat(12));
    Start();
    UIController* hub = UIController::instance();
    DebugController* panel = Panel();
    Click(*panel, "Rate me");
    // The popup is searched for by type across the scene, as the test holds no pointer to it; the
    // toast is reached through the hub.
    EXPECT_FALSE(engine::SceneObject::findObjectsOfType<RateMePopup>().empty());
    Click(*panel, "No ad toast");
    EXPECT_TRUE(hub->toastMessagePanel->sceneObject().activeSelf());
}

TEST_F(DebugTowerTest, SharingTheIdSharesTheDeviceIdWithAScreenshot) {
    AddLevels(1, tower_testing::Repeat(12));
    Start();
    Click(*Panel(), "Share id");
    // Sharing with a screenshot runs over several frames, so the test waits for the controller to
    // finish before it looks at the Java calls.
    ASSERT_TRUE(RunUntil([] { return !Orchard::ShareController::instance()->isProcessing; }, 20));
    auto started = engine::JavaRuntime::callsTo("android.app.Activity", "startActivity");
    ASSERT_EQ(started.size(), 1u);
    // The activity is started with a chooser, which carries the real share intent in its INTENT
    // extra; the shared text sits one level down, in that inner intent.
    auto intent = started[0].args[0].asObject()->stateOf("extra:android.intent.extra.INTENT").asObject();
    EXPECT_EQ(intent->stateOf("extra:android.intent.extra.TEXT").asString(), Larkspan::ApplicationInfo::Udid());
}

}  // namespace
