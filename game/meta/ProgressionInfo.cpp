/*
 * Builds the display record of a skin from its finished parts, or a fixed placeholder for a skin
 * that cannot be described.
 */
#include "game/meta/ProgressionInfo.h"

#include <utility>

ProgressionInfo::ProgressionInfo(UnlockRequirement requirement, std::string nameKey, std::string requirementNameKey,
                                 std::string requirementDescriptionKey, float progression, std::string progressionText,
                                 std::string priceText, int requirementValue, SkinRarity rarity)
    : Requirement(requirement),
      NameKey(std::move(nameKey)),
      RequirementNameKey(std::move(requirementNameKey)),
      RequirementDescriptionKey(std::move(requirementDescriptionKey)),
      RequirementValue(requirementValue),
      Progression(progression),
      ProgressionText(std::move(progressionText)),
      PriceText(std::move(priceText)),
      Rarity(rarity) {}

ProgressionInfo ProgressionInfo::NotAvailable() {
    // Because the kind is None, the refund for a withdrawn skin without a table row is the flat
    // compensation, not a parsed price.
    return ProgressionInfo(UnlockRequirement::None, "N/A", "N/A", "N/A", 0, "N/A", "0", 0, SkinRarity::Common);
}
