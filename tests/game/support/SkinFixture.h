#pragma once

#include "engine/core/SceneObject.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/ProgressionSetting.h"
#include "tests/game/support/GameTestApp.h"

#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace game_testing {

// Whether a pixel shows the colour lit by some share of light: a multiple of it within a few steps.
inline bool LitShade(engine::Color32 p, engine::Color colour) {
    const float cc = colour.r * colour.r + colour.g * colour.g + colour.b * colour.b;
    const float v[3] = {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f}, c[3] = {colour.r, colour.g, colour.b};
    const float k = cc > 0 ? (v[0] * c[0] + v[1] * c[1] + v[2] * c[2]) / cc : 0;
    bool near = k > 0.25f;
    for (int i = 0; i < 3 && near; ++i) near = std::fabs(v[i] - k * c[i]) < 0.06f;
    return near;
}

// The share of an icon's drawn (not clear) pixels that show the colour lit: a picture of a skin
// of that body shows it on most of its face.
inline float ShareShowing(const engine::Sprite& icon, engine::Color colour) {
    if (!icon.texture) return 0;
    int drawn = 0, showing = 0;
    for (const engine::Color32& p : icon.texture->pixels32()) {
        if (p.a == 0) continue;
        ++drawn;
        showing += LitShade(p, colour);
    }
    return drawn ? static_cast<float>(showing) / static_cast<float>(drawn) : 0;
}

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
