/*
 * Drives the booster shop and the in-game booster icons on a test app and reads the outcome from
 * labels, buttons, the stored stock, the balance and the cached analytics events. The shop tests
 * call Start, set stock and balance where they need them, and then OpenShop, because the shop
 * fills its labels and takes its prices as it starts. Choosing a booster changes just the number
 * shown, while buying moves currency and stock. The icon tests build a BoosterIconController
 * instead and follow the colour of its invincible image.
 */
#include "game/meta/BoosterShop.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "engine/core/SceneObject.h"
#include "framework/core/GlobalContext.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/BoosterConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;

FlightRow Booster(const std::string& row, const std::string& value, const std::string& cost = "") {
    return {BoosterConfig::TABLE, "pk_id=" + row + ";value=" + value + ";" + (cost.empty() ? "" : "cost=" + cost + ";")};
}

struct BoosterWorld : ::testing::Test {
    std::optional<game_testing::ScreensTestApp> t;
    BoosterShop* shop = nullptr;

    // Currency is initialised last, on top of the app, the rows and the context. Stock and balance
    // are set after this call, since it replaces the app.
    void Start(const std::vector<FlightRow>& rows) {
        t.reset();
        t.emplace();
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
        GameCurrencyManager::Initialize();
    }
    // The shop as the menu holds it, started on the next frame.
    void OpenShop() {
        engine::SceneObject* root = t->Object("BoosterShop");
        shop = root->addComponent<BoosterShop>();
        // One index means the same booster in all the arrays: slot 0 is SpeedUp and slot 1 is
        // LongerTurbo, which is what the tests' click arguments rely on.
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            shop->activedImgs[i] = t->Object("Selected" + n, root);
            shop->boosterNumTexts[i] = t->Label("Stock" + n, root);
            shop->priceTexts[i] = t->Label("Price" + n, root);
            shop->purchaseButtons[i] = t->Object("Buy" + n, root)->addComponent<engine::Button>();
        }
        shop->InfoPanel = t->Object("Info", root);
        shop->InfoPanel->setActive(false);
        // The widgets have to be wired before this frame, because the shop's start writes the
        // stock and price labels into them.
        t->Frames(1);
    }
    std::string Stock(int i) { return shop->boosterNumTexts[static_cast<std::size_t>(i)]->text(); }
    bool Buyable(int i) { return shop->purchaseButtons[static_cast<std::size_t>(i)]->interactable(); }
    int Count(const std::string& event) {
        int n = 0;
        for (const auto& log : Larkspan::HalcyonHelper::Instance().CachedEvents()) n += log.eventName == event;
        return n;
    }
};

TEST_F(BoosterWorld, SelectingShowsTheStockLeftAndNeedsStock) {
    Start({});
    PlayerPrefsProperties::ChangeBoosterNum(BoosterType::LongerTurbo, 2);
    OpenShop();
    EXPECT_EQ(Stock(1), "x2");
    shop->OnBoosterIconClick(1);
    EXPECT_TRUE(shop->boosterState[1]);
    EXPECT_TRUE(shop->activedImgs[1]->activeSelf());
    // The chosen booster is shown as already taken, so x2 becomes x1; the second click gives it
    // back.
    EXPECT_EQ(Stock(1), "x1");
    shop->OnBoosterIconClick(1);
    EXPECT_FALSE(shop->boosterState[1]);
    EXPECT_EQ(Stock(1), "x2");
    shop->OnBoosterIconClick(0);
    EXPECT_FALSE(shop->boosterState[0]) << "no stock, no choice";
    EXPECT_FALSE(shop->activedImgs[0]->activeSelf());
}

TEST_F(BoosterWorld, BuyingTakesThePriceAddsStockAndNeverSelects) {
    Start({Booster("SpeedUpBoost", "1.5", "10")});
    PlayerPrefsProperties::ChangeBoosterNum(BoosterType::SpeedUp, 2);
    // 15 pays for one booster at 10 and leaves 5, too little for a second.
    GameCurrencyManager::SetCurrencyAmount(15);
    OpenShop();
    shop->OnBoosterIconClick(0);
    EXPECT_TRUE(Buyable(0));
    shop->OnBuyBoosterClick(0);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 5);
    EXPECT_EQ(PlayerPrefsProperties::GetBoosterNum(BoosterType::SpeedUp), 3);
    // The stock is now 2 + 1 = 3, and the label leaves out the one still selected, hence x2.
    EXPECT_EQ(Stock(0), "x2") << "bought while selected";
    EXPECT_FALSE(Buyable(0)) << "the balance no longer covers the price";
    EXPECT_EQ(Count("Buy booster"), 1);
    // Calling the handler directly goes past the disabled button, so the handler itself has to
    // refuse: balance, stock and event count stay as they were.
    shop->OnBuyBoosterClick(0);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 5);
    EXPECT_EQ(PlayerPrefsProperties::GetBoosterNum(BoosterType::SpeedUp), 3);
    EXPECT_EQ(Count("Buy booster"), 1);
}

TEST_F(BoosterWorld, PricesStayWhatTheShopStartedWith) {
    Start({Booster("LongerTurboBoost", "1.5", "30")});
    OpenShop();
    EXPECT_EQ(shop->priceTexts[1]->text(), "30");
    // New rows arrive while the shop is open. Refreshing the text must still show 30, the price
    // held since the start, and not 99.
    game_testing::ApplyDownloadedFlight(2, {Booster("LongerTurboBoost", "1.5", "99")});
    shop->UpdatePriceText();
    EXPECT_EQ(shop->priceTexts[1]->text(), "30");
}

TEST_F(BoosterWorld, TheInvincibleIconHoldsThenFlashesFasterThenGoes) {
    // Steady while more than 2 s are left, flashes every 0.2 s down to 1 s, then every 0.1 s.
    struct Case {
        const char* seconds;
        double steady;  // seconds before the first flash
        double total;   // seconds until the icon goes
        int minFlashes, maxFlashes;
    };
    // With 3 s there is 1 s of steady colour, then 1 / 0.2 = 5 changes and 1 / 0.1 = 10 more, 15
    // in all. With 1.5 s the slow part lasts 0.5 s and gives 2 or 3, plus 10, so 11 to 13 leaves
    // one to spare. With 0.5 s about 5 fast changes fit.
    for (Case c : {Case{"3", 1.0, 3.0, 15, 15}, Case{"1.5", 0.0, 1.5, 11, 13}, Case{"0.5", 0.0, 0.5, 4, 6},
                   Case{"0", 0.0, 0.0, 0, 0}}) {
        SCOPED_TRACE(c.seconds);
        Start({Booster("InvicibleTimeSec", c.seconds)});
        engine::SceneObject* hud = t->Object("Icons");
        // The object stays inactive while its references are set, so the controller wakes with
        // them in place. It finds invincibleImg itself; the test never assigns it.
        hud->setActive(false);
        auto* icons = hud->addComponent<BoosterIconController>();
        icons->SpeedUp = t->Object("SpeedUp", hud);
        icons->turbo = t->Object("Turbo", hud);
        icons->invincible = t->Object("Invincible", hud);
        icons->invincible->addComponent<engine::Image>();
        icons->flashOutColor = {1, 0, 0, 1};
        hud->setActive(true);
        EXPECT_FALSE(icons->invincible->activeSelf()) << "hidden until a game uses the booster";
        icons->ActiveBooster(BoosterType::Invicible);
        // The colour changes counted frame by frame on the virtual clock.
        int flashes = icons->invincibleImg->color() != engine::Color{1, 1, 1, 1} ? 1 : 0;
        // A colour already changed by ActiveBooster counts as a flash at frame 0, which fits the
        // cases without a steady phase.
        int firstFlash = flashes ? 0 : -1;
        engine::Color last = icons->invincibleImg->color();
        int frames = 0;
        // The cap ends the loop if the icon never goes, so the test fails instead of hanging.
        while (icons->invincible->activeSelf() && frames < 600) {
            t->Frames(1);
            ++frames;
            // A change to the flash colour and the change back count as two.
            if (icons->invincibleImg->color() != last) {
                if (firstFlash < 0) firstFlash = frames;
                ++flashes;
                last = icons->invincibleImg->color();
            }
        }
        const double frame = engine::testing::TestApp::kFrame;
        EXPECT_FALSE(icons->invincible->activeSelf());
        EXPECT_GE(flashes, c.minFlashes);
        EXPECT_LE(flashes, c.maxFlashes);
        if (flashes > 0) {
            EXPECT_NEAR(firstFlash * frame, c.steady, 3 * frame);
        }
        // 0.12 s is slightly more than one fast flash step of 0.1 s.
        EXPECT_NEAR(frames * frame, c.total, 0.12);
    }
}

TEST_F(BoosterWorld, TheFirstFlashShowsTheFlashColour) {
    Start({});
    engine::SceneObject* hud = t->Object("Icons");
    hud->setActive(false);
    auto* icons = hud->addComponent<BoosterIconController>();
    icons->invincible = t->Object("Invincible", hud);
    icons->invincible->addComponent<engine::Image>();
    icons->flashOutColor = {1, 0, 0, 1};
    hud->setActive(true);
    // Called directly, without ActiveBooster or the clock, so just the toggle is tested: first the
    // flash colour, then white again.
    icons->IconFlash();
    EXPECT_EQ(icons->invincibleImg->color(), (engine::Color{1, 0, 0, 1}));
    icons->IconFlash();
    EXPECT_EQ(icons->invincibleImg->color(), (engine::Color{1, 1, 1, 1}));
}

}  // namespace
