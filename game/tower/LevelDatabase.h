#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/value/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

// One kind of ring a level is built from: its segment count and the template of its ring pool.
struct LevelPlatformType {
    std::string name;
    int elementsAmount = 0;
    // The key of the ring's template; the game scene hands the template object itself to the type.
    std::string ringTemplateKey;
    engine::Handle<engine::SceneObject> ringTemplate;
};

enum class CameraBackgroundMode : int { SetByColor = 0, SetByTexture = 1 };

struct LevelColorPreset {
    // Ring gradient: the top ring takes startColor, the bottom ring endColor.
    engine::Color startColor = engine::Color::white();
    engine::Color endColor = engine::Color::white();
    CameraBackgroundMode cameraBackgroundMode = CameraBackgroundMode::SetByColor;
    engine::Color cameraStartColor = engine::Color::white();
    engine::Color cameraEndColor = engine::Color::white();
    std::string backgroundTextureKey;
    std::shared_ptr<engine::Texture> backgroundTexture;
};

struct Level {
    // The rings' segment bytes (0 normal, 1 obstacle, 2 gem, 3 boost), one per segment.
    struct LevelBytes {
        explicit LevelBytes(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {}
        std::vector<std::uint8_t> data;
    };

    int levelPlatformTypeID = 0;
    int groupID = 0;
    // Index 0 is the bottom ring; the ring count is this list's length.
    std::vector<LevelBytes> levelPlatformsData;
    std::shared_ptr<LevelPlatformType> levelPlatformType;
    std::shared_ptr<LevelColorPreset> levelColorPreset;

    int RingCount() const { return static_cast<int>(levelPlatformsData.size()); }
};

// Every tower the game can build. Lookups share the level objects and give each one a colour
// preset drawn at random, so the same level looks different from game to game.
class LevelDatabase {
public:
    static constexpr const char* TAG = "LevelDatabase";
    // The key of the shipped database in the content catalogue, and the data asset's type.
    static constexpr const char* ASSET_KEY = "LevelDatabase";

    // Resolves every level's ring type from its id.
    void Init();

    Level* GetLevel(int id);
    Level* GetChallengeLevel(int id);
    Level* GetCurrencyLevel(int id);
    Level* GetEventLevel(int id);

    // Authoring: levelType 0 levels, 1 challenge, 2 currency, 3 event levels (not LevelMode's order).
    void RemoveLevel(int levelType, int levelIndex);
    void RemoveLevelPlatformTypes(int index);
    void RemoveLevelPlatformsData(int levelType, int levelIndex, int dataIndex);
    void RemoveLevelColorPresets(int index);
    void RemoveEventSegment(int index);

    // The shipped file's form (see resources/content/levels/README.md). Entries that do not read
    // are left out with a log line; a text that is no database gives an empty one.
    static LevelDatabase FromValue(const engine::Value& data);
    engine::Value ToValue() const;

    // The ring type of that name, for the scene that supplies the templates.
    std::shared_ptr<LevelPlatformType> FindPlatformType(const std::string& name) const;

    std::vector<std::shared_ptr<Level>> levels;
    std::vector<std::shared_ptr<Level>> challengeLevels;
    std::vector<std::shared_ptr<Level>> currencyLevels;
    std::vector<std::shared_ptr<Level>> eventLevels;
    std::vector<std::shared_ptr<LevelPlatformType>> levelPlatformTypes;
    std::vector<std::shared_ptr<LevelColorPreset>> levelColorPresets;
    std::vector<std::string> eventSegmentNames;
    std::vector<engine::Color> eventSegmentColors;

private:
    Level* Lookup(std::vector<std::shared_ptr<Level>>& list, int id);
    std::vector<std::shared_ptr<Level>>* ListOf(int levelType);
};
