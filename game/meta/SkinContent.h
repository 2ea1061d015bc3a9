#pragma once

#include "engine/core/Math.h"
#include "game/meta/ProgressionSetting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
struct Sprite;
}

struct SkinContentSettings {
    std::uint32_t seed = 24;
};

// The game's own skins, made by a seeded generator (no art exists here): the records of the
// built-in skin list, their rows of the "Customization" table and the look of each model, which
// the "SkinModel" template builder makes in code from the model's key. Skin 0 is the plain ball
// the tower game builds itself. scripts/generate-skins.sh writes the shipped list and rows.
class SkinContent {
public:
    static constexpr const char* MODEL_BUILDER = "SkinModel";
    static constexpr const char* DEFAULT_SKIN = "Skin_Ball";
    static constexpr const char* DEFAULT_TRAIL = "Trail_Default";
    static constexpr const char* DEFAULT_COMBO = "Combo_Default";
    static constexpr const char* KEY_PREFIX = "Skin_";

    enum class Shape { Ball, Gem, Planet, Critter };

    struct Skin {
        int id = 0;
        std::string nameKey;
        Shape shape = Shape::Ball;
        engine::Color body;
        engine::Color accent;
        // Moons, spikes or stripes, by shape.
        int parts = 0;
        UnlockRequirement requirement = UnlockRequirement::Default;
        int requirementValue = 0;
        int price = 0;
        SkinRarity rarity = SkinRarity::Common;
        int unlockOrder = 0;
    };

    using Settings = SkinContentSettings;

    // The same skins for the same seed, on every platform.
    static std::vector<Skin> Generate(const Settings& settings = {});
    // The skins of the default seed, made once.
    static const std::vector<Skin>& Shipped();

    // The built-in list's file ("skins/ProgressionList.json").
    static std::string ListFileText(const std::vector<Skin>& skins);
    // One "Customization" row per skin, as the flight holds it ("pk_id=3;RequirementType=...;").
    static std::vector<std::string> CustomizationRows(const std::vector<Skin>& skins);
    // The catalogue entries of the generated models, one a line without a last comma (skin 0's
    // model is the tower game's).
    static std::string CatalogueEntries(const std::vector<Skin>& skins);
    // The name a player reads: the made-up word of the key ("Skin_Norter" reads "Norter").
    static std::string DisplayName(const Skin& skin);
    // A localization table ("Key" and one column a language) with its skin rows (keys "Skin_...")
    // replaced by one row per skin, its name in every language, where the first skin row stood;
    // every other row stays as it was, in its order. No table gives a table of the skins alone.
    static std::string LocalizationText(const std::vector<Skin>& skins, const std::string& table);

    // The picture of a skin for the store's cells: its model as the preview shows it from the
    // front, shaded and with its parts, on a clear ground. A key of no generated skin draws a ball
    // of `colour`.
    static std::shared_ptr<const engine::Sprite> Icon(const std::string& nameKey, engine::Color colour);
    static constexpr int ICON_SIZE = 128;

    // The "SkinModel" builder: the shipped skin whose key is the root's name. Its animator rides
    // the ball ("Down") and, with "Preview" on, idles on the preview stage with its jumps.
    static void BuildModel(engine::SceneObject& root);
    // Names BuildModel as the template builder MODEL_BUILDER, which the catalogue's skins use.
    static void RegisterModelBuilder();
};
