#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"

#include <array>
#include <vector>

// The menu's booster shop: stock bought with gems and the boosters chosen for the next game
// (SpeedUp, LongerTurbo, Invicible), which the menu consumes when the game starts. Prices are
// copied when the shop starts, so they hold for its scene.
class BoosterShop : public engine::Component {
public:
    void OnBoosterIconClick(int index);
    void OnBuyBoosterClick(int index);
    void OnInfoBtnClick();
    void UpdatePriceText();
    void UpdateBoosterNumText();
    void UpdatePurchaseBtns();
    void Init();

    std::array<bool, 3> boosterState{false, false, false};
    std::array<engine::Handle<engine::SceneObject>, 3> activedImgs;
    std::array<engine::Handle<engine::Text>, 3> boosterNumTexts;
    std::array<engine::Handle<engine::Text>, 3> priceTexts;
    std::array<engine::Handle<engine::Button>, 3> purchaseButtons;
    engine::Handle<engine::SceneObject> InfoPanel;
    std::vector<int> boosterPrices;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void OnBalanceChanged(CurrencyAmountChangeEvent& e);
    int Price(std::size_t i) const { return i < boosterPrices.size() ? boosterPrices[i] : 0; }
};

// The HUD's booster icons; the invincibility icon flashes faster as its time runs out.
class BoosterIconController : public engine::Component {
public:
    // Shows the type's icon; the invincibility icon also starts its countdown.
    void ActiveBooster(BoosterType type);
    void IconFlash();
    engine::Routine InvincibleAnimation();

    engine::Handle<engine::SceneObject> SpeedUp;
    engine::Handle<engine::SceneObject> turbo;
    engine::Handle<engine::SceneObject> invincible;
    engine::Color flashOutColor{1, 0.4f, 0.2f, 1};
    engine::Handle<engine::Image> invincibleImg;
    bool isFlashOut = false;

protected:
    void onCreate() override;
};
