#pragma once

#include <optional>
#include <string>

namespace bot {

// What the player bought between two levels.
struct SkinPurchase {
    int skin = 0;
    int price = 0;
};

// Between levels the bot shops as a player does in the skin store: the cheapest gem skin the
// balance covers is bought with the store's Buy and worn with its Use. Nothing when no skin
// manager runs or no gem skin is affordable.
std::optional<SkinPurchase> BuyAffordableSkin();

// ", gems 120" and, after a purchase, ", bought skin 7 for 100 gems and wears it".
std::string DescribeWallet(const std::optional<SkinPurchase>& purchase);

}  // namespace bot
