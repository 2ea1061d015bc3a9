#pragma once

#include "game/meta/ProgressionSetting.h"

#include <string>

// A skin as screens show it, built on demand by the skin manager and never stored.
struct ProgressionInfo {
    ProgressionInfo(UnlockRequirement requirement, std::string nameKey, std::string requirementNameKey,
                    std::string requirementDescriptionKey, float progression, std::string progressionText,
                    std::string priceText, int requirementValue, SkinRarity rarity);
    // The record of a skin that the catalogue or the table does not know.
    static ProgressionInfo NotAvailable();

    UnlockRequirement Requirement;
    std::string NameKey;
    // The kind's name ("LevelCount").
    std::string RequirementNameKey;
    // The name of the requirement sentence's localization key ("AdsCountRequirement").
    std::string RequirementDescriptionKey;
    // The target.
    int RequirementValue;
    // Current count over the target, not clamped.
    float Progression;
    // "3/5", "N/A" or empty.
    std::string ProgressionText;
    std::string PriceText;
    SkinRarity Rarity;
};
