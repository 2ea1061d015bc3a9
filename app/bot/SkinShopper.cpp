/*
 * Scans the skins for one to buy, pays through the progression manager, and only after a confirmed
 * purchase switches the worn skin and tells the rest of the game. The returned purchase is what
 * DescribeWallet puts into words.
 */
#include "app/bot/SkinShopper.h"

#include "analytics/localytics/Localytics.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/tower/PlayerModelController.h"

namespace bot {

std::optional<SkinPurchase> BuyAffordableSkin() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return std::nullopt;
    skins->UpdateAllReadyState();
    std::optional<SkinPurchase> best;
    for (const ProgressionSetting& skin : skins->OrderedProgressionSettings()) {
        const int id = skin.Id;
        if (!skins->CheckIsPriceSkin(id) || !skins->CheckSkinEnabled(id) || skins->CheckUnlockState(id)) continue;
        if (!skins->CheckReadyState(id)) continue;
        // The price is read from the progress text, so a skin whose text is not a whole number is
        // passed over.
        const engine::Parsed<std::int32_t> price = engine::parseInt32(skins->GetProgressInfo(id).PriceText);
        if (!price || price.value > GameCurrencyManager::CurrencyAmount()) continue;
        // Strictly less, so the earlier of two equal prices stays: with 120 gems and prices 150,
        // 100, 100, the first 100 wins.
        if (!best || price.value < best->price) best = SkinPurchase{id, price.value};
    }
    if (!best) return std::nullopt;
    bool bought = false;
    // The callback writes to a local that is read on the next line, so it must run before BuySkin
    // returns.
    skins->BuySkin(best->skin, [&bought](bool ok) { bought = ok; }, 0);
    if (!bought) return std::nullopt;
    skins->SetCurrentSelectedSkinIndex(best->skin);
    // Set before ChangeModel below, which is given the setting of the skin in use.
    skins->SetCurrentUsedSkinIndex(best->skin);
    Larkspan::EventCenter::PostEvent<OnSkinChangeEvent>();
    Localytics::Log_SkinChange(best->skin);
    if (PlayerModelController* ball = PlayerModelController::Instance) ball->ChangeModel(skins->CurrentUsedSkinProgressionSetting());
    return best;
}

std::string DescribeWallet(const std::optional<SkinPurchase>& purchase) {
    // The balance is read at this call, not kept from the purchase.
    std::string text = ", gems " + std::to_string(GameCurrencyManager::CurrencyAmount());
    if (purchase)
        text += ", bought skin " + std::to_string(purchase->skin) + " for " + std::to_string(purchase->price) + " gems and wears it";
    return text;
}

}  // namespace bot
