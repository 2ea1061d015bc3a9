/*
 * Plays level wins against the win screen's skin widget and checks its two modes: a bar that fills
 * towards a skin unlocked by level count, and a discounted offer of a skin sold for currency.
 * Start builds a whole run from the table rows, with ads, skins, win screen, popup and widget.
 * OnLevelClear then picks the skin and starts the animation, and SkipAnim or passing time brings
 * it to its end. Progress is saved between wins, so tests that need a certain value write it after
 * Start and before the win.
 */
#include "game/meta/LevelProgressSkinUnlocker.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "framework/core/GlobalContext.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/UnlockPopup.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "tests/game/screens/support/ScreensTestApp.h"
#include "tests/game/support/SkinFixture.h"
#include "tests/support/ScriptedAdsClient.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;

// Builds one customization row as cell text. The Rarity cell is written even when it is 0, so a
// table without rarities has to be spelled out by hand.
FlightRow Row(int id, const std::string& kind, int value, int price = 0, int rarity = 0) {
    return {ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=" + std::to_string(id) + ";RequirementType=" + kind +
                                                         ";RequirementValue=" + std::to_string(value) +
                                                         ";Price=" + std::to_string(price) +
                                                         ";Rarity=" + std::to_string(rarity) + ";Enable=1;"};
}

struct UnlockerWorld : ::testing::Test {
    // Optional, so that Start can end one run and begin another within a single test.
    std::optional<game_testing::ScreensTestApp> t;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    // These pointers are set anew by each Start and must not be kept across a second one.
    ProgressionManager* skins = nullptr;
    LevelProgressSkinUnlocker* bar = nullptr;
    WinScreen_skinUnlocker* screen = nullptr;
    UnlockPopup* popup = nullptr;

    void Start(std::vector<FlightRow> rows) {
        // The old app goes before the new one is built, so two runs do not exist side by side when
        // a test calls Start in a loop.
        t.reset();
        ads.reset();
        t.emplace();
        rows.push_back({"EnableFeatures", "pk_id=EnableNewUi;value=True;"});
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
        AdsManager::SetLEDDecision(false);
        // The speed-up is hidden while offline, so the run begins connected and a test that wants
        // it offline changes this after Start.
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        // The scripted client has to be installed before InitializeMediation, so that the
        // mediation works with it.
        ads = test_support::ScriptedAdsClient::Install();
        engine::SceneObject::create("AdsManager")->addComponent<AdsManager>()->InitializeMediation();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        std::vector<std::shared_ptr<Progression>> list{game_testing::Skin(0, "Skin0")};
        // Gives each customization row a skin, except row 0, whose skin is already in the list.
        // The number begins after the six characters of pk_id= and ends at the semicolon. The name
        // takes one character of it, so the rows here use single digits.
        for (const FlightRow& row : rows)
            if (row.first == ProgressionManager::CUSTOMIZATION_TABLE && row.second.rfind("pk_id=0;", 0) != 0)
                list.push_back(game_testing::Skin(std::stoi(row.second.substr(6)), "Skin" + row.second.substr(6, 1)));
        game_testing::UseBuiltInSkins(*skins, list);

        engine::SceneObject* winRoot = t->Object("WinScreen");
        screen = winRoot->addComponent<WinScreen_skinUnlocker>();
        screen->canvasGroup = winRoot->addComponent<engine::CanvasGroup>();
        engine::SceneObject* popupRoot = t->Object("UnlockPopup");
        popup = popupRoot->addComponent<UnlockPopup>();
        popup->unlockPopup = t->Object("Box", popupRoot);
        // The box starts hidden, so finding it active later proves that an unlock opened the
        // popup.
        popup->unlockPopup->setActive(false);

        // The widget as the scene makes it: inactive while its references are set.
        engine::SceneObject* root = t->Object("SkinUnlocker", winRoot);
        root->setActive(false);
        bar = root->addComponent<LevelProgressSkinUnlocker>();
        bar->canvasGroup = root->addComponent<engine::CanvasGroup>();
        bar->skinIcon = t->Object("Icon", root)->addComponent<engine::Image>();
        bar->skinShadow = t->Object("Shadow", root)->addComponent<engine::Image>();
        bar->speedUpButton = t->Object("SpeedUp", root)->addComponent<engine::Button>();
        bar->speedUpAmountText = t->Label("SpeedUpAmount", root);
        bar->skinOfferButton = t->Object("Offer", root)->addComponent<engine::Button>();
        bar->discountAmountText = t->Label("Discount", root);
        bar->salePriceText = t->Label("SalePrice", root);
        bar->originPriceText = t->Label("OriginPrice", root);
        bar->progressText = t->Label("Progress", root);
        bar->skinNameText = t->Label("Name", root);
        bar->rvIcons.emplace_back(t->Object("RvIcon", root));
        bar->winScreen = screen;
        bar->unlockPopup = popup;
        // Activating the widget last lets its start-up code find every reference already set.
        root->setActive(true);
    }
    int Progress() { return PlayerPrefsProperties::CurrentLevelLockSkinProgress(); }
    // Looks at the object's own flag and not at its parents, so a button counts as shown even
    // under a hidden root. Null counts as not shown.
    bool Shown(const engine::Component* c) { return c && c->sceneObject().activeSelf(); }
};

TEST_F(UnlockerWorld, ThreeWinsFillTheBarAndTheThirdUnlocksAfterTheBarAndAPause) {
    // Skin 2 waits behind skin 1 with a far target, so that the win after the unlock has something
    // to move on to.
    Start({Row(0, "Default", 0), Row(1, "LevelCount", 3), Row(2, "LevelCount", 20)});
    ASSERT_FALSE(skins->CheckUnlockState(1));
    // The percent is rounded, not cut: two of three wins are 66.7 and show as 67%.
    const char* shown[] = {"33%", "67%", "100%"};
    for (int win = 1; win <= 3; ++win) {
        SCOPED_TRACE(win);
        bar->OnLevelClear(1);
        EXPECT_EQ(bar->skinKey, 1);
        EXPECT_TRUE(bar->isPlayingAnim());
        t->Seconds(0.5);
        EXPECT_TRUE(bar->isPlayingAnim()) << "the bar moves for a second";
        // Now 1.5 seconds in, the bar is full but the pause is still running. On the first two
        // wins the popup must stay closed here, and by 2 seconds the animation is over.
        t->Seconds(1.0);
        EXPECT_FALSE(popup->unlockPopup->activeSelf() && win < 3);
        t->Seconds(0.5);
        EXPECT_FALSE(bar->isPlayingAnim());
        EXPECT_EQ(bar->progressText->text(), shown[win - 1]);
    }
    EXPECT_TRUE(skins->CheckUnlockState(1));
    EXPECT_TRUE(popup->unlockPopup->activeSelf());
    // The unlock clears the saved progress, otherwise the next skin would begin with three wins
    // already counted.
    EXPECT_EQ(Progress(), 0);
    EXPECT_FALSE(Shown(bar->speedUpButton.get())) << "no speed-up once unlocked";
    bar->OnLevelClear(1);
    EXPECT_EQ(bar->skinKey, 2) << "the next win starts the next level-count skin";
}

TEST_F(UnlockerWorld, TheSpeedUpLabelIsOneMoreStepInWholePercent) {
    struct Case {
        int target, progressBefore;
        const char* label;
    };
    // The label is the difference of two rounded percents, after this win and one step later.
    // Target 3 goes from 33 to 67, which gives +34%, and target 20 goes from 5 to 6 steps, 25 to
    // 30, which gives +5%.
    for (Case c : {Case{20, 4, "+5%"}, Case{3, 0, "+34%"}, Case{4, 0, "+25%"}}) {
        SCOPED_TRACE(c.label);
        Start({Row(0, "Default", 0), Row(1, "LevelCount", c.target)});
        PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(c.progressBefore);
        bar->OnLevelClear(1);
        EXPECT_EQ(bar->speedUpAmountText->text(), c.label);
    }
}

TEST_F(UnlockerWorld, ATargetOfZeroUnlocksAtOnceWithoutDividingByIt) {
    Start({Row(0, "Default", 0), Row(1, "LevelCount", 0)});
    bar->OnLevelClear(1);
    // Jumps to the end of the animation, where the unlock takes place, without waiting for the bar
    // and the pause.
    bar->SkipAnim();
    EXPECT_TRUE(skins->CheckUnlockState(1));
    EXPECT_EQ(bar->progressText->text(), "100%");
    EXPECT_FLOAT_EQ(bar->skinIcon->fillAmount(), 1.0f);
}

TEST_F(UnlockerWorld, ADamagedSavedProgressShowsAPercentOfTheBarNeverPastIt) {
    struct Case {
        int saved;
        const char* shown;
        int after;
        bool logged;
    };
    const int kMax = std::numeric_limits<int>::max();
    // A negative value is logged and taken as 0, so the win makes it 1 of 3, or 33%. The largest
    // int is past the target already: the bar shows 100%, the skin unlocks and the saved progress
    // returns to 0.
    for (Case c : {Case{-1, "33%", 1, true}, Case{std::numeric_limits<int>::min(), "33%", 1, true},
                   Case{-1000, "33%", 1, true}, Case{kMax, "100%", 0, false}}) {
        SCOPED_TRACE(c.saved);
        Start({Row(0, "Default", 0), Row(1, "LevelCount", 3)});
        PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(c.saved);
        engine::LogCapture log;
        bar->OnLevelClear(1);
        // Reads the label on each frame of the animation, since a bad starting value could show on
        // the way even if the end is right. Valid texts run from 0% to 100%, two to four
        // characters without a minus sign.
        for (int frame = 0; frame < 90; ++frame) {
            t->Frames(1);
            const std::string text = bar->progressText->text();
            ASSERT_TRUE(text.size() >= 2 && text.size() <= 4 && text[0] != '-') << text;
        }
        bar->SkipAnim();
        EXPECT_EQ(bar->progressText->text(), c.shown);
        EXPECT_GE(bar->skinIcon->fillAmount(), 0.0f);
        EXPECT_LE(bar->skinIcon->fillAmount(), 1.0f);
        EXPECT_EQ(Progress(), c.after);
        EXPECT_EQ(log.contains("is negative"), c.logged);
    }
}

TEST_F(UnlockerWorld, AWatchedSpeedUpAddsAStepAndTheWinScreenWaitsForTheVideo) {
    Start({Row(0, "Default", 0), Row(1, "LevelCount", 2)});
    // The video must be ready before the win, because the button is expected to be clickable as
    // soon as the bar appears.
    ads->rewardedReady = true;
    bar->OnLevelClear(1);
    ASSERT_EQ(bar->skinKey, 1);
    ASSERT_TRUE(Shown(bar->speedUpButton.get()));
    ASSERT_TRUE(bar->speedUpButton->interactable());
    bar->speedUpButton->click();
    // While the video plays, the win screen is marked busy and takes no input, so the player
    // cannot leave it before the result arrives.
    EXPECT_TRUE(screen->isProcessingAds);
    EXPECT_FALSE(screen->canvasGroup->interactable());
    ads->FinishRewardedVideo(true);
    // A few frames let the video's result reach the widget. The step it adds makes 2 of 2, which
    // unlocks the skin.
    t->Frames(3);
    EXPECT_FALSE(screen->isProcessingAds);
    EXPECT_TRUE(screen->canvasGroup->interactable());
    EXPECT_TRUE(skins->CheckUnlockState(1)) << "the speed-up reached the target as a win would";
    EXPECT_FALSE(Shown(bar->speedUpButton.get()));
}

TEST_F(UnlockerWorld, OfflineThereIsNoSpeedUp) {
    Start({Row(0, "Default", 0), Row(1, "LevelCount", 5)});
    // Set after Start, which connects the run. With a target of 5 the skin stays locked after one
    // win, so the missing connection is what hides the button.
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    bar->OnLevelClear(1);
    EXPECT_FALSE(Shown(bar->speedUpButton.get()));
}

TEST_F(UnlockerWorld, TheOfferSellsAGemSkinAtItsDiscountAndOnlyWhenAffordable) {
    // Seeds until the draw gives 75 % off.
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        Start({Row(0, "Default", 0), Row(5, "Price", 0, 1000, 1)});
        // One short of the sale price at 75 % off: 1000 * 0.25 = 250. Each seed gets a fresh run,
        // so every draw begins from the same state.
        GameCurrencyManager::SetCurrencyAmount(249);
        engine::Random::seed(seed);
        bar->OnLevelClear(1);
        // 0.75 has an exact binary form, so comparing the float with == is reliable here.
        if (bar->discountAmount == 0.75f) break;
    }
    ASSERT_EQ(bar->discountAmount, 0.75f);
    ASSERT_EQ(bar->skinKey, 5);
    EXPECT_EQ(bar->salePrice, 250);
    EXPECT_EQ(bar->originPriceText->text(), "<s> 1000 </s>");
    EXPECT_EQ(bar->salePriceText->text(), "250");
    EXPECT_EQ(bar->salePriceText->color().r, 1.0f) << "red below the price";
    // With 249 the click must neither unlock the skin nor take currency.
    bar->skinOfferButton->click();
    EXPECT_FALSE(skins->CheckUnlockState(5));
    // No new win is needed: the price label follows the balance change by itself and turns from
    // red to blue.
    GameCurrencyManager::SetCurrencyAmount(250);
    EXPECT_EQ(bar->salePriceText->color().b, 1.0f) << "blue once covered";
    bar->skinOfferButton->click();
    EXPECT_TRUE(skins->CheckUnlockState(5));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    EXPECT_FALSE(Shown(bar->skinOfferButton.get()));
    EXPECT_TRUE(popup->unlockPopup->activeSelf());
}

TEST_F(UnlockerWorld, ACheapSkinNeverSellsForNothing) {
    Start({Row(0, "Default", 0), Row(5, "Price", 0, 1, 1)});
    GameCurrencyManager::SetCurrencyAmount(10);
    bar->OnLevelClear(1);
    ASSERT_EQ(bar->skinKey, 5);
    // Any real discount on a price of 1 leaves less than one unit, 0.25 at 75 % off for example,
    // so the sale price is held at 1 or more.
    EXPECT_EQ(bar->salePrice, 1);
    bar->skinOfferButton->click();
    EXPECT_TRUE(skins->CheckUnlockState(5));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 9) << "the price shown is the price taken";
}

TEST_F(UnlockerWorld, TheOfferDrawsOnlyAmongRaritiesWithALockedSkin) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Skin 5 has rarity 3 and skin 6 has rarity 0, Common, which the offer leaves out.
        // Rarities without a locked skin must not be drawn, or some seeds would end with no offer.
        Start({Row(0, "Default", 0), Row(5, "Price", 0, 100, 3), Row(6, "Price", 0, 100, 0)});
        engine::Random::seed(seed);
        bar->OnLevelClear(1);
        EXPECT_EQ(bar->skinKey, 5) << "the one Legendary skin, whatever the draw";
    }
}

TEST_F(UnlockerWorld, TheWidgetHidesWhenNoGemSkinCanBeOffered) {
    struct Case {
        const char* name;
        std::vector<FlightRow> rows;
    };
    // In each case there is no level-count skin to fill a bar for and no skin the offer may draw.
    // The last row is written by hand to leave out the Rarity cell that Row would add.
    const std::vector<Case> cases{{"every gem skin owned", {Row(0, "Default", 0)}},
                                  {"only Common skins locked", {Row(0, "Default", 0), Row(6, "Price", 0, 100, 0)}},
                                  {"a table without rarities", {Row(0, "Default", 0), {ProgressionManager::CUSTOMIZATION_TABLE,
                                                                                        "pk_id=7;RequirementType=Price;Price=50;Enable=1;"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.rows);
        bar->OnLevelClear(1);
        // The whole widget is switched off, not just its offer button, so no empty icon or price
        // is left on the win screen.
        EXPECT_FALSE(bar->sceneObject().activeSelf());
    }
}

}  // namespace
