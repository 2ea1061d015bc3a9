/*
 * Builds shared skin records from parsed content objects, one object per skin.
 * Progression::FromValue passes its whole object to ProgressionSetting::FromValue, which alone
 * decides whether it is acceptable, and wraps the result. An unusable id rejects the record, while
 * an unusable optional field leaves a default.
 */
#include "game/meta/ProgressionSetting.h"

#include "game/meta/SkinContent.h"

#include "engine/core/HtmlColor.h"
#include "framework/core/LsDebug.h"

#include <cstdint>
#include <limits>

namespace {

constexpr const char* TAG = "ProgressionSetting";

// A field that holds no text reads as empty, so callers cannot tell it from an empty string.
std::string Text(const engine::Value& record, const char* field) {
    const std::string* text = record[field].ifText();
    return text ? *text : std::string();
}

}  // namespace

std::shared_ptr<ProgressionSetting> ProgressionSetting::FromValue(const engine::Value& value) {
    if (!value.isMap() || !value["Id"].isInt()) return nullptr;
    std::int64_t id = value["Id"].asInt();
    // The id stays 64-bit until checked: 2147483648 gives null instead of being narrowed to a
    // different id.
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) return nullptr;
    auto setting = std::make_shared<ProgressionSetting>();
    setting->Id = static_cast<int>(id);
    setting->NameKey = Text(value, "NameKey");
    const engine::Value& description = value["DescriptionKey"];
    // An unknown name is logged, a non-text value is skipped silently; both keep Default.
    if (description.isText()) {
        if (auto key = engine::enumFromName<UnlockRequirementLocalizationKey>(description.asText()))
            setting->DescriptionKey = *key;
        else
            Larkspan::LsDebug::LogWarningFormat(TAG, "skin {0}: no description key {1}", setting->Id, description.asText());
    }
    // Needs NameKey, so it must follow the line that reads it. Without a valid colour, Icon stays
    // null.
    if (const std::string* icon = value["Icon"].ifText()) {
        if (auto color = engine::parseHtmlColor(*icon))
            setting->Icon = SkinContent::Icon(setting->NameKey, *color);
        else
            Larkspan::LsDebug::LogWarningFormat(TAG, "skin {0}: the icon {1} is not a colour", setting->Id, *icon);
    }
    // The type is tested before asBool, so a non-boolean value reads as false.
    setting->isHumanoidCharacter = value["isHumanoidCharacter"].isBool() && value["isHumanoidCharacter"].asBool();
    setting->strikeEffectPrefabKey.key = Text(value, "StrikeEffectKey");
    setting->comboEffectPrefabKey.key = Text(value, "ComboEffectKey");
    return setting;
}

std::shared_ptr<Progression> Progression::FromValue(const engine::Value& value) {
    std::shared_ptr<ProgressionSetting> setting = ProgressionSetting::FromValue(value);
    // Stopping here ensures that every Progression returned holds a setting.
    if (!setting) return nullptr;
    auto progression = std::make_shared<Progression>();
    progression->progressionSetting = std::move(setting);
    return progression;
}
