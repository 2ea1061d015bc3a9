#pragma once

#include "engine/ui/Sprite.h"
#include "engine/value/EnumNames.h"
#include "engine/value/Value.h"

#include <memory>
#include <string>
#include <vector>

// How a skin becomes ready; the rules are the skin manager's.
enum class UnlockRequirement : int {
    Default = 0,
    AdsCount = 1,
    Level = 2,
    LevelCount = 3,
    DailyLevelCount = 4,
    ConsecutiveDays = 5,
    Score = 6,
    Price = 7,
    Event = 8,
    EventTool = 9,
    None = 10,
};

// Localization keys of the requirement sentences, by the same numbers.
enum class UnlockRequirementLocalizationKey : int {
    Default = 0,
    AdsCountRequirement = 1,
    LevelRequirement = 2,
    LevelCountRequirement = 3,
    DailyLevelCountRequirement = 4,
    DaysRequirement = 5,
    ScoreRequirement = 6,
    PriceRequirement = 7,
    EventRequirement = 8,
    EventTool = 9,
    None = 10,
};

enum class SkinRarity : int { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };

LS_ENUM_NAMES(UnlockRequirement, {UnlockRequirement::Default, "Default"}, {UnlockRequirement::AdsCount, "AdsCount"},
              {UnlockRequirement::Level, "Level"}, {UnlockRequirement::LevelCount, "LevelCount"},
              {UnlockRequirement::DailyLevelCount, "DailyLevelCount"},
              {UnlockRequirement::ConsecutiveDays, "ConsecutiveDays"}, {UnlockRequirement::Score, "Score"},
              {UnlockRequirement::Price, "Price"}, {UnlockRequirement::Event, "Event"},
              {UnlockRequirement::EventTool, "EventTool"}, {UnlockRequirement::None, "None"})
LS_ENUM_NAMES(UnlockRequirementLocalizationKey, {UnlockRequirementLocalizationKey::Default, "Default"},
              {UnlockRequirementLocalizationKey::AdsCountRequirement, "AdsCountRequirement"},
              {UnlockRequirementLocalizationKey::LevelRequirement, "LevelRequirement"},
              {UnlockRequirementLocalizationKey::LevelCountRequirement, "LevelCountRequirement"},
              {UnlockRequirementLocalizationKey::DailyLevelCountRequirement, "DailyLevelCountRequirement"},
              {UnlockRequirementLocalizationKey::DaysRequirement, "DaysRequirement"},
              {UnlockRequirementLocalizationKey::ScoreRequirement, "ScoreRequirement"},
              {UnlockRequirementLocalizationKey::PriceRequirement, "PriceRequirement"},
              {UnlockRequirementLocalizationKey::EventRequirement, "EventRequirement"},
              {UnlockRequirementLocalizationKey::EventTool, "EventTool"},
              {UnlockRequirementLocalizationKey::None, "None"})
LS_ENUM_NAMES(SkinRarity, {SkinRarity::Common, "Common"}, {SkinRarity::Rare, "Rare"}, {SkinRarity::Epic, "Epic"},
              {SkinRarity::Legendary, "Legendary"})

// The holder of one addressable key (an effect object's).
struct PrefabKey {
    std::string key;
    const std::string& Key() const { return key; }
};

// One skin's look. Its id is the key of its row in the remote table "Customization"; skin 0 is
// worn by default. The name key is both the name's localization key and the model's asset key.
struct ProgressionSetting {
    int Id = 0;
    std::string NameKey;
    // The requirement sentence of kinds without one of their own; the skin manager writes the
    // event sentences into it for event skins.
    UnlockRequirementLocalizationKey DescriptionKey = UnlockRequirementLocalizationKey::Default;
    std::shared_ptr<const engine::Sprite> Icon;
    // The preview poses humanoid models differently.
    bool isHumanoidCharacter = false;
    PrefabKey strikeEffectPrefabKey;
    PrefabKey comboEffectPrefabKey;

    // The trail's and the combo effect's asset keys.
    const std::string& StrikeEffectKey() const { return strikeEffectPrefabKey.Key(); }
    const std::string& ComboEffectKey() const { return comboEffectPrefabKey.Key(); }

    // A record of its content form, one object:
    //   {"Id": 3, "NameKey": "Skin_Comet", "DescriptionKey": "LevelRequirement", "Icon": "#FF8800",
    //    "isHumanoidCharacter": false, "StrikeEffectKey": "Trail_Comet", "ComboEffectKey": "Combo_Fire"}
    // Only the id is required (a whole number in the int range); the icon is a disc of the HTML
    // colour. None for anything else.
    static std::shared_ptr<ProgressionSetting> FromValue(const engine::Value& value);
};

// One skin record as its own data asset: the built-in list holds them, and a downloaded skin is
// one under the key of its row's "Name" and "_Setting".
struct Progression {
    std::shared_ptr<ProgressionSetting> progressionSetting;
    const std::shared_ptr<ProgressionSetting>& ProgressionSettings() const { return progressionSetting; }

    // A downloaded record: the setting's content form; none when it is not one.
    static std::shared_ptr<Progression> FromValue(const engine::Value& value);
};
