#pragma once

#include "game/meta/ProgressionManager.h"
#include "game/meta/ProgressionSetting.h"

#include <memory>
#include <string>
#include <vector>

namespace game_testing {

// One skin record as the built-in list or a download gives it.
inline std::shared_ptr<Progression> Skin(int id, const std::string& nameKey, const std::string& strikeKey = "",
                                         const std::string& comboKey = "") {
    auto setting = std::make_shared<ProgressionSetting>();
    setting->Id = id;
    setting->NameKey = nameKey;
    setting->strikeEffectPrefabKey.key = strikeKey;
    setting->comboEffectPrefabKey.key = comboKey;
    auto progression = std::make_shared<Progression>();
    progression->progressionSetting = std::move(setting);
    return progression;
}

// The built-in list taken in, as LoadScriptables does once the list asset is there.
inline void UseBuiltInSkins(ProgressionManager& skins, std::vector<std::shared_ptr<Progression>> list) {
    skins.progressionScriptables = std::move(list);
    skins.InitData(nullptr);
}

}  // namespace game_testing
