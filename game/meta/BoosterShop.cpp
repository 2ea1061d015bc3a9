/*
 * Runs the menu's booster shop and the HUD's booster icons. Stock lives in the save and gems in
 * the currency manager; the shop itself holds only the copied prices and the choices in
 * boosterState. Icon and buy clicks change this data and then rewrite the stock texts, while the
 * buy buttons are refreshed by CurrencyAmountChangeEvent, not by the buy handler. The HUD icons
 * work apart from the shop: ActiveBooster shows one, and the invincibility icon is hidden again by
 * its own routine.
 */
#include "game/meta/BoosterShop.h"

#include "analytics/localytics/Localytics.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "framework/core/EventCenter.h"
#include "game/meta/BoosterConfig.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/widgets/ScreenParts.h"
#include "game/template/AudioController.h"
#include "game/tower/PlayerController.h"

#include <string>

using Larkspan::EventCenter;

namespace {

// Initialising this constant runs the lambda, which binds the three click handlers to their text
// names before any shop object needs them.
const bool s_Methods = [] {
    engine::ComponentTypes::method<BoosterShop>("OnBoosterIconClick", &BoosterShop::OnBoosterIconClick);
    engine::ComponentTypes::method<BoosterShop>("OnBuyBoosterClick", &BoosterShop::OnBuyBoosterClick);
    engine::ComponentTypes::method<BoosterShop>("OnInfoBtnClick", &BoosterShop::OnInfoBtnClick);
    return true;
}();

using ScreenParts::SetShown;

// Slot i of every array in the shop belongs to the BoosterType of value i, so the arrays must be
// filled in enum order.
BoosterType TypeAt(std::size_t i) { return static_cast<BoosterType>(static_cast<int>(i)); }

}  // namespace

// -- Shop ----------------------------------------------------------------------------------------

void BoosterShop::onStart() {
    // Must come before Init: Price gives 0 for a missing entry, which would label everything "0"
    // and enable the buttons for any balance of 0 or more.
    boosterPrices = BoosterConfig::Instance().BoosterPrices();
    EventCenter::RegisterEvent<CurrencyAmountChangeEvent>(this, &BoosterShop::OnBalanceChanged);
    Init();
}

void BoosterShop::onDestroy() { EventCenter::UnregisterAll(this); }

void BoosterShop::OnBalanceChanged(CurrencyAmountChangeEvent&) { UpdatePurchaseBtns(); }

void BoosterShop::Init() {
    UpdatePriceText();
    UpdateBoosterNumText();
    UpdatePurchaseBtns();
    for (const auto& mark : activedImgs) SetShown(mark, false);
}

void BoosterShop::UpdatePriceText() {
    for (std::size_t i = 0; i < priceTexts.size(); ++i)
        if (engine::Text* t = priceTexts[i].get()) t->setText(std::to_string(Price(i)));
}

void BoosterShop::UpdateBoosterNumText() {
    for (std::size_t i = 0; i < boosterNumTexts.size(); ++i) {
        const int stock = PlayerPrefsProperties::GetBoosterNum(TypeAt(i));
        // A chosen booster is shown as already taken: a stock of 3 reads "x2" while chosen, though
        // the saved stock is still 3.
        if (engine::Text* t = boosterNumTexts[i].get()) t->setText("x" + std::to_string(boosterState[i] ? stock - 1 : stock));
    }
}

void BoosterShop::UpdatePurchaseBtns() {
    const int balance = GameCurrencyManager::CurrencyAmount();
    for (std::size_t i = 0; i < purchaseButtons.size(); ++i)
        if (engine::Button* b = purchaseButtons[i].get()) b->setInteractable(balance >= Price(i));
}

void BoosterShop::OnBoosterIconClick(int index) {
    if (index < 0 || index >= static_cast<int>(boosterState.size())) return;
    const auto i = static_cast<std::size_t>(index);
    // Tested before the stock, so a choice can be taken back whatever the stock is.
    if (boosterState[i]) {
        boosterState[i] = false;
        SetShown(activedImgs[i], false);
    } else if (PlayerPrefsProperties::GetBoosterNum(TypeAt(i)) <= 0) {
        Orchard::AudioController::PlayRejectBtnSound();
        return;
    } else {
        Orchard::AudioController::PlayAcceptBtnSound();
        boosterState[i] = true;
        SetShown(activedImgs[i], true);
    }
    // The ball keeps its own copy of this choice, so it is updated on choosing and on taking back.
    if (TypeAt(i) == BoosterType::Invicible)
        if (PlayerController* ball = PlayerController::instance) ball->isActiveInvincible = boosterState[i];
    UpdateBoosterNumText();
}

void BoosterShop::OnBuyBoosterClick(int index) {
    if (index < 0 || index >= static_cast<int>(boosterState.size())) return;
    const auto i = static_cast<std::size_t>(index);
    const int balance = GameCurrencyManager::CurrencyAmount();
    // A balance equal to the price is enough: 10 gems buy a booster of price 10 and leave 0.
    if (balance < Price(i)) {
        Orchard::AudioController::PlayRejectBtnSound();
    } else {
        GameCurrencyManager::SetCurrencyAmount(balance - Price(i));
        PlayerPrefsProperties::ChangeBoosterNum(TypeAt(i), 1);
        Orchard::AudioController::PlayAcceptBtnSound();
        Localytics::Log_BuyBooster(index);
    }
    UpdateBoosterNumText();
}

void BoosterShop::OnInfoBtnClick() {
    Orchard::AudioController::PlayAcceptBtnSound();
    SetShown(InfoPanel, true);
}

// -- HUD icons -----------------------------------------------------------------------------------

void BoosterIconController::onCreate() {
    SetShown(SpeedUp, false);
    SetShown(turbo, false);
    SetShown(invincible, false);
    if (engine::SceneObject* icon = invincible.get()) invincibleImg = icon->getComponent<engine::Image>();
}

void BoosterIconController::ActiveBooster(BoosterType type) {
    switch (type) {
        case BoosterType::SpeedUp: SetShown(SpeedUp, true); break;
        case BoosterType::LongerTurbo: SetShown(turbo, true); break;
        case BoosterType::Invicible:
            SetShown(invincible, true);
            // The routine hides this icon when its time is up; the other two stay shown once
            // activated.
            startRoutine(InvincibleAnimation());
            break;
    }
}

// Sets the colour for the current phase and then flips it, so the first call gives flashOutColor
// and the second gives white.
void BoosterIconController::IconFlash() {
    if (engine::Image* image = invincibleImg.get()) image->setColor(isFlashOut ? engine::Color{1, 1, 1, 1} : flashOutColor);
    isFlashOut = !isFlashOut;
}

engine::Routine BoosterIconController::InvincibleAnimation() {
    // For 3 seconds the icon stays steady for about one, flashes every 0.2 s for the next and
    // every 0.1 s for the last. A time of 0 or less skips all three loops and hides the icon at
    // once. The flashing loops subtract the nominal wait, not the measured time.
    float t = BoosterConfig::Instance().InvicibleTimeSec();
    while (t > 2) {
        t -= engine::Time::deltaTime();
        co_await engine::nextFrame();
    }
    while (t > 1) {
        IconFlash();
        t -= 0.2f;
        co_await engine::waitSeconds(0.2);
    }
    while (t > 0) {
        IconFlash();
        t -= 0.1f;
        co_await engine::waitSeconds(0.1);
    }
    SetShown(invincible, false);
}
