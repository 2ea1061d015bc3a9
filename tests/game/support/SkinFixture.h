#pragma once

#include "engine/core/SceneObject.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/ProgressionSetting.h"
#include "tests/game/support/GameTestApp.h"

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

// A skin manager of the scene over the flight's rows (which the next lookups read), with a
// built-in record "Skin<id>" for every "Customization" row.
inline ProgressionManager* StartSkins(const std::vector<FlightRow>& rows) {
    UseBuiltInFlight(rows);
    auto* skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
    skins->Init();
    std::vector<std::shared_ptr<Progression>> list;
    for (const FlightRow& row : rows)
        if (row.first == ProgressionManager::CUSTOMIZATION_TABLE) {
            const std::string id = row.second.substr(6, row.second.find(';') - 6);
            list.push_back(Skin(std::stoi(id), "Skin" + id));
        }
    UseBuiltInSkins(*skins, std::move(list));
    return skins;
}

}  // namespace game_testing
