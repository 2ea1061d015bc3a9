/*
 * Runs the whole game scene and works it mostly as a player does, with taps that must land on the
 * topmost button. A test first writes saved values and table rows, then calls Boot, which
 * registers the scene builder for one screen generation and starts or reloads the game. Input is
 * queued for a coming frame, so frames have to run before a result can be read. Stores, popups and
 * win screens are reached through the hub and the menu, which the tests share with the running
 * scene. Saved values, tables and the registered builder are global, so the order of set-up before
 * Boot matters.
 */
#include "game/scenes/GameScreens.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/screens/RateMePopup.h"
#include "game/screens/RefundPopup.h"
#include "game/meta/BoosterShop.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/DailyQuestConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LevelProgressSkinUnlocker.h"
#include "game/meta/MissionPanel.h"
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreNew.h"
#include "game/screens/UnlockPopup.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "game/tower/ComboTimer.h"
#include "tests/game/screens/support/ScreensFixture.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using screens_testing::ScreensFixture;

namespace {

using game_testing::FlightRow;

// Builds one table row as key=value pairs closed by semicolons. SkinRow(1, "Price", 0, 300) gives
// "pk_id=1;RequirementType=Price;RequirementValue=0;Price=300;Enable=1;". The price is a field of
// its own, apart from RequirementValue, and is 0 for the rows that leave it out.
FlightRow SkinRow(int id, const std::string& kind, int value, int price = 0) {
    return {ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=" + std::to_string(id) + ";RequirementType=" + kind +
                                                         ";RequirementValue=" + std::to_string(value) +
                                                         ";Price=" + std::to_string(price) + ";Enable=1;"};
}

// The game scene with the screens of one generation, as "Game" and "Game_newUI" build them.
struct GameScreensTest : ScreensFixture {
    // Registers the same builder under both scene names, so the chosen generation comes up
    // whichever of the two is loaded. The lambda holds the generation by value because it runs
    // after this call has returned. It takes effect at the next load; a scene already running
    // stays as it is.
    void UseGeneration(ScreensGeneration generation) {
        for (const char* name : {"Tower", "Game"})
            engine::SceneRegistry::add(name, [generation] {
                engine::SceneObject* audio = engine::SceneObject::create("AudioController");
                // The object is off while its component is added and given its settings. Switching
                // it on last means that whatever the controller does on activation already finds
                // audioSettings in place.
                audio->setActive(false);
                audio->addComponent<Orchard::AudioController>()->audioSettings = Orchard::AudioSettings::Shared();
                audio->setActive(true);
                TowerScene::Build(generation);
            });
    }
    // A player past the first levels, so that the menu shows all of its buttons; the scene is
    // built again when one runs already.
    void Boot(ScreensGeneration generation, int rings = 6) {
        // Saved level and builder both have to be set before the load below, since the scene is
        // built from them.
        PlayerPrefsProperties::SetUserCurrLevel(3);
        UseGeneration(generation);
        // A live controller means that a scene is running, so it is reloaded. On that path rings
        // is not used: the tower height counts for the first Boot of a test alone.
        if (GameController::instance)
            Reload();
        else
            BootPlain(rings);
        Frames(1);
    }
    // A finger on the middle of the button, as the player taps it: it must be on top there.
    void Tap(const engine::Button* button) {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks and will then report those as well.
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->targetGraphic(), nullptr);
        // The tap is scheduled for the next input frame, so nothing has happened yet when this
        // line returns. The two frames after it deliver the tap and let the screens react.
        App().input().tap(button->targetGraphic()->screenRect().center(), App().input().nextFrame());
        Frames(2);
    }
    // Passes null through for a missing object, so that Tap reports it as a failed assertion
    // instead of the lookup crashing.
    static engine::Button* ButtonOf(engine::SceneObject* object) { return object ? object->getComponent<engine::Button>() : nullptr; }
    engine::Button* SkinButton() { return ButtonOf(&Menu().skinImage->sceneObject()); }
    // The button is found as the parent of its red dot, so the dot has to stay a direct child of
    // the button in the scene.
    engine::Button* MissionsButton() { return ButtonOf(Menu().achievementRedDot->parent()); }
    // Looks the store up by its base class, which lets one helper serve both generations. It
    // expects the panel and its store component to exist, so check the panel for null first.
    UnlockPopup* Popup() { return Hub().skinStorePanel->getComponent<SkinStoreBase>()->unlockPopup.get(); }
};

// Both generations run in one test. The first turn starts the game and the second goes through the
// reload in Boot, so it also shows that a running game can change from one generation to the
// other.
TEST_F(GameScreensTest, EachGenerationHoldsItsStoreAndWinScreenAndTheSkinButtonOpensTheStore) {
    struct Case {
        ScreensGeneration generation;
        bool secondStore;
        bool skinUnlockerScreen;
    };
    for (const Case& c : {Case{ScreensGeneration::First, false, false}, Case{ScreensGeneration::Second, true, true}}) {
        SCOPED_TRACE(c.secondStore);
        // The skin rows go in before Boot on each turn: skin 0 is the default one and skin 1 costs
        // 300.
        game_testing::StartSkins({SkinRow(0, "Default", 0), SkinRow(1, "Price", 0, 300)});
        Boot(c.generation);
        engine::SceneObject* panel = Hub().skinStorePanel.get();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getComponent<SkinStore_new>() != nullptr, c.secondStore);
        EXPECT_EQ(panel->getComponent<SkinStore>() != nullptr, !c.secondStore);
        EXPECT_EQ(static_cast<bool>(Hub().winScreen_skinUnlocker), c.skinUnlockerScreen);
        ASSERT_NE(Popup(), nullptr) << "the store announces unlocked skins with the hub's popup";
        if (c.skinUnlockerScreen) {
            // Compares pointers, not contents: the win screen and the store have to share one
            // popup object.
            EXPECT_EQ(Hub().winScreen_skinUnlocker->skinUnlocker->unlockPopup.get(), Popup());
        }

        EXPECT_FALSE(Shown(panel));
        Tap(SkinButton());
        EXPECT_TRUE(Shown(panel));
        EXPECT_FALSE(Game().IsGameStarted()) << "the tap went to the button, not to the play field";
        if (c.secondStore) {
            EXPECT_EQ(SkinStore_new::instance, panel->getComponent<SkinStore_new>());
        } else {
            EXPECT_EQ(SkinStore::instance, panel->getComponent<SkinStore>());
        }
    }
}

TEST_F(GameScreensTest, ASecondGenerationWinFillsTheSkinBarAndThePopupWearsTheUnlockedSkin) {
    // Skin 1 asks for a level count of 1, and the extra row turns the new UI on. ShowWinPanel is
    // then called directly, so no level has to be played to reach the screen.
    ProgressionManager* skins = game_testing::StartSkins(
        {SkinRow(0, "Default", 0), SkinRow(1, "LevelCount", 1), {"EnableFeatures", "pk_id=EnableNewUi;value=True;"}});
    Boot(ScreensGeneration::Second);
    Hub().ShowWinPanel(LevelMode::Normal, "", "");
    WinScreen_skinUnlocker& screen = *Hub().winScreen_skinUnlocker;
    EXPECT_TRUE(Shown(&screen.sceneObject()));
    EXPECT_TRUE(Shown(screen.skinUnlocker));
    EXPECT_EQ(screen.skinUnlocker->skinKey, 1);
    EXPECT_TRUE(Shown(screen.GetGemButton)) << "no video: the plain collect button";

    // The bar fills over time, and the unlock and its popup are checked after it has reached the
    // end. Reading them right after ShowWinPanel would be too early.
    Seconds(1.5);
    EXPECT_EQ(screen.skinUnlocker->progressText->text(), "100%");
    EXPECT_TRUE(skins->CheckUnlockState(1));
    UnlockPopup* popup = Popup();
    ASSERT_TRUE(Shown(popup->unlockPopup));
    Tap(ButtonOf(popup->unlockPopup->findChild("Box/Use")));
    EXPECT_FALSE(Shown(popup->unlockPopup));
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 1) << "the popup's button sits over the win screen's tap area";
    // The win screen lies under the popup and has a tap area of its own. Had the tap fallen
    // through, the screen would have begun to close.
    EXPECT_FALSE(screen.isClosing);
}

TEST_F(GameScreensTest, TheMissionsButtonOpensTheMissionsAndItsRedDotGoesWithTheClaim) {
    // Four missions for the day; the first needs 1 and pays 30, and it is the one seeded as done
    // below.
    game_testing::UseBuiltInFlight({{DailyQuestConfig::TABLE, "pk_id=0;quest_type=0;quest_requirement=1;reward_amount=30;difficulty=0;"},
                                    {DailyQuestConfig::TABLE, "pk_id=1;quest_type=1;quest_requirement=9;reward_amount=40;difficulty=1;"},
                                    {DailyQuestConfig::TABLE, "pk_id=2;quest_type=2;quest_requirement=9;reward_amount=50;difficulty=2;"},
                                    {DailyQuestConfig::TABLE, "pk_id=3;quest_type=5;quest_requirement=1;reward_amount=60;difficulty=0;"}});
    PlayerPrefsProperties::SetDailyMissionKeys({0, 1, 2, 3});
    // Keys, progress and states are parallel lists matched by position: entry 0 has progress 1 of
    // 1 and is Completed, the other three stand at 0. Change one list and the others must follow.
    PlayerPrefsProperties::SetDailyMissionProgress({1, 0, 0, 0});
    PlayerPrefsProperties::SetDailyMissionState({MissionState::Completed, MissionState::NotCompleted, MissionState::NotCompleted,
                                                 MissionState::NotCompleted});
    // Today's date goes with the seeded missions, so that they count as the current day's set and
    // are not due for a refresh.
    PlayerPrefsProperties::SetDailyMissionRefreshTime(engine::DateTime::now().date());
    engine::SceneObject::create("DailyMissionManager")->addComponent<DailyMissionManager>();
    GameCurrencyManager::SetCurrencyAmount(5);
    Boot(ScreensGeneration::First);
    EXPECT_TRUE(Shown(Menu().achievementRedDot));
    EXPECT_FALSE(Shown(Menu().menuRedDot)) << "the list is open";

    Tap(MissionsButton());
    engine::SceneObject* panel = Hub().AchievementPanel.get();
    ASSERT_TRUE(Shown(panel));
    MissionPanel& missions = *panel->getComponent<MissionPanel>();
    ASSERT_EQ(missions.dailyQuestElements.size(), 4u);
    Tap(missions.claimBtn.get());
    // 5 gems at the start plus the 30 of the finished mission make 35; the three unfinished ones
    // add nothing.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 35);
    EXPECT_FALSE(Shown(missions.claimRedDot));
    EXPECT_FALSE(Shown(Menu().achievementRedDot)) << "the menu follows the claim";
}

struct BoosterPlacementTest : GameScreensTest {
    BoosterShop& Shop() { return *Menu().boosterShop; }
    // The array order has to match the numbers of BoosterType, since callers pass the enum cast to
    // int, and the names have to match the scene objects letter for letter. Index 2 with "Buy"
    // looks up "Invicible/Buy". The index is not checked, so it must be 0 to 2.
    static engine::Button* Child(BoosterShop& shop, int booster, const char* name) {
        const char* names[] = {"SpeedUp", "LongerTurbo", "Invicible"};
        return ButtonOf(shop.sceneObject().findChild(std::string(names[booster]) + "/" + name));
    }
};

TEST_F(BoosterPlacementTest, TheShopShowsFromTheTableLevelOn) {
    // The two values sit on either side of the limit: 5 completed levels hide the shop and 6 show
    // it. The second value is read on a reload, so the shop has to decide anew at each build.
    for (const auto& [completed, shown] : std::vector<std::pair<int, bool>>{{5, false}, {6, true}}) {
        SCOPED_TRACE(completed);
        PlayerPrefsProperties::SetLevelCompleteCount(completed);
        Boot(ScreensGeneration::First);
        EXPECT_EQ(Shown(&Shop().sceneObject()), shown);
    }
}

TEST_F(BoosterPlacementTest, BoughtAndChosenInTheMenuTheInvincibilityRunsOnTheHudAndItsIconGoes) {
    PlayerPrefsProperties::SetLevelCompleteCount(6);
    GameCurrencyManager::SetCurrencyAmount(30);
    // 60 rings in place of the usual 6 give the run room for the seconds of combo fall that are
    // waited out below.
    Boot(ScreensGeneration::First, 60);
    const int invincible = static_cast<int>(BoosterType::Invicible);
    Tap(Child(Shop(), invincible, "Buy"));
    // 30 gems less the price of 20 leave 10, which is below the price, so the Buy button must go
    // dead after one purchase.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 10);
    EXPECT_EQ(PlayerPrefsProperties::GetBoosterNum(BoosterType::Invicible), 1);
    EXPECT_FALSE(Child(Shop(), invincible, "Buy")->interactable()) << "10 gems do not buy another";
    Tap(Child(Shop(), invincible, "Icon"));
    EXPECT_TRUE(Shop().boosterState[2]);
    EXPECT_TRUE(Shown(Shop().activedImgs[2]));
    // The label drops to x0 as soon as the booster is chosen. The saved count is checked at 0
    // further down, once the game has started.
    EXPECT_EQ(Shop().boosterNumTexts[2]->text(), "x0");
    EXPECT_FALSE(Game().IsGameStarted());

    BoosterIconController& icons = *Menu().boosterIconController;
    EXPECT_FALSE(Shown(icons.invincible));
    StartGame();
    ASSERT_TRUE(Game().IsGameStarted());
    EXPECT_FALSE(Shown(&Shop().sceneObject()));
    EXPECT_EQ(PlayerPrefsProperties::GetBoosterNum(BoosterType::Invicible), 0);
    EXPECT_TRUE(Shown(icons.invincible));
    EXPECT_FALSE(Shown(icons.SpeedUp));
    EXPECT_TRUE(ComboTimer::Instance && ComboTimer::Instance->IsComboReached) << "the game begins in combo mode";
    // Just past the 3 seconds of the booster, with 0.2 to spare for the frames in which the icon
    // is taken away.
    Seconds(3.2);
    EXPECT_FALSE(Shown(icons.invincible)) << "gone after the booster's 3 seconds";
}

}  // namespace

namespace {

TEST_F(BoosterPlacementTest, TheMenusButtonsTheShopAndThePromotionTileLieApart) {
    PlayerPrefsProperties::SetLevelCompleteCount(6);
    Boot(ScreensGeneration::First);
    ASSERT_TRUE(Shown(&Shop().sceneObject()));
    ASSERT_TRUE(Menu().crosspromo);
    // The tile is switched on by hand, as this test sets up no promotion; otherwise its place
    // would go unchecked.
    Menu().crosspromo->sceneObject().setActive(true);
    Frames(1);
    // Climbs the parents until it meets the menu or runs out of them. Buttons of other panels are
    // left out, since those may well cover the menu.
    const auto inMenu = [this](const engine::SceneObject* object) {
        for (; object; object = object->parent())
            if (object == &Menu().sceneObject()) return true;
        return false;
    };
    std::vector<std::pair<std::string, engine::Rect>> buttons;
    for (engine::Button* button : engine::SceneObject::findObjectsOfType<engine::Button>())
        if (button->sceneObject().activeInHierarchy() && button->targetGraphic() && inMenu(&button->sceneObject()))
            buttons.emplace_back(button->sceneObject().name(), button->targetGraphic()->screenRect());
    // Guards the loop below: with an empty or short list it would compare little or nothing and
    // still pass.
    ASSERT_GE(buttons.size(), 10u);
    // Starting j at i + 1 compares each pair once and no button with itself; 10 buttons make 45
    // pairs.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i].second.overlaps(buttons[j].second)) << buttons[i].first << " and " << buttons[j].first;
}

}  // namespace

TEST_F(GameScreensTest, EachLevelsBuildLeavesNothingOfTheLastOneBehindAndItsPopupsStillOpen) {
    for (ScreensGeneration generation : {ScreensGeneration::First, ScreensGeneration::Second}) {
        // The first call may start the game or change the generation; the second reloads the same
        // one. The count is taken after that, so it is compared with builds that came about in the
        // same way.
        Boot(generation);
        Boot(generation);
        const int objects = engine::World::get().objectCount();
        for (int reload = 0; reload < 3; ++reload) {
            Boot(generation);
            // The count has to be equal, so an object lost on a reload fails the test just as a
            // leftover one does.
            EXPECT_EQ(engine::World::get().objectCount(), objects) << "reload " << reload;
        }
        // The templates of this build are the ones the hub copies.
        Hub().ShowRateMePopup();
        Hub().ShowRefundPopup(3);
        // Exactly one of each: the copies opened in the first generation's turn must be gone by
        // the second turn.
        EXPECT_EQ(engine::SceneObject::findObjectsOfType<RateMePopup>().size(), 1u);
        EXPECT_EQ(engine::SceneObject::findObjectsOfType<RefundPopup>().size(), 1u);
    }
}

// After a won level the lite card shows first; the full win screen then takes its place, on the
// new screens the skin-unlocker one, and the two never show together.
TEST_F(GameScreensTest, AfterAWinTheLiteCardGivesWayToTheFullWinScreen) {
    struct Case {
        ScreensGeneration generation;
        bool skinUnlocker;
    };
    for (const Case& c : {Case{ScreensGeneration::First, false}, Case{ScreensGeneration::Second, true}}) {
        SCOPED_TRACE(c.skinUnlocker ? "Game_newUI" : "Game");
        Boot(c.generation);
        ASSERT_EQ(Hub().winScreen_skinUnlocker != nullptr, c.skinUnlocker);
        ASSERT_TRUE(Hub().TryShowLiteWinPanel(LevelMode::Normal, 3.5f));
        EXPECT_TRUE(Shown(&Win().sceneObject()));
        EXPECT_EQ(Win().currentView, WinScreen_bestTime::WinScreenView::Lite);
        if (c.skinUnlocker) {
            EXPECT_FALSE(Shown(Hub().winScreen_skinUnlocker));
        }

        Hub().ShowWinPanel(LevelMode::Normal, "", "");
        Frames(1);
        if (c.skinUnlocker) {
            EXPECT_TRUE(Shown(Hub().winScreen_skinUnlocker));
            EXPECT_FALSE(Shown(&Win().sceneObject())) << "the lite card stays over the skin-unlocker screen";
        } else {
            // The first generation has one win screen for both steps, so it stays shown and
            // changes its view from Lite to Final.
            EXPECT_TRUE(Shown(&Win().sceneObject()));
            EXPECT_EQ(Win().currentView, WinScreen_bestTime::WinScreenView::Final);
        }
    }
}
