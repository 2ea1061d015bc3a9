/*
 * Turns a tree of values into the level lists, presets and ring types, turns them back for saving,
 * and hands out levels by their position in a list. Loading logs bad data and goes on with what is
 * left. FromValue leaves each level with only the number of its ring type; Init links the numbers
 * to the types, and GetLevel calls it when a level has no link yet, while the other getters rely
 * on it having run. A lookup also gives the level a random colour preset. The returned pointers
 * are borrowed from the lists.
 */
#include "game/tower/LevelDatabase.h"

#include "engine/core/HtmlColor.h"
#include "engine/log/Log.h"
#include "engine/random/Random.h"

#include <string_view>

namespace {

void LogProblem(const std::string& line) { engine::Log::warning(std::string(LevelDatabase::TAG) + ": " + line); }

// A missing field is white without a warning; one that is present but not a readable colour is
// white with a warning.
engine::Color ReadColor(const engine::Value& value, const char* field) {
    const engine::Value& cell = value[field];
    if (cell.isAbsent()) return engine::Color::white();
    if (const std::string* text = cell.ifText())
        if (auto color = engine::parseHtmlColor(*text)) return *color;
    LogProblem(std::string("unreadable colour in ") + field);
    return engine::Color::white();
}

// A cell that is missing or not held as an integer gives the fallback silently.
int ReadInt(const engine::Value& value, const char* field, int fallback) {
    const engine::Value& cell = value[field];
    if (const std::int64_t* i = cell.ifInt()) return static_cast<int>(*i);
    return fallback;
}

std::string ReadText(const engine::Value& value, const char* field) {
    const std::string* text = value[field].ifText();
    return text ? *text : std::string();
}

// A ring is a text of one digit per segment byte ("0010"); digits keep the file small and let
// the rings of a level be read at a glance.
bool ReadRing(const engine::Value& cell, std::vector<std::uint8_t>& out) {
    // An empty text is accepted and gives a ring with no segments.
    const std::string* text = cell.ifText();
    if (!text) return false;
    out.clear();
    out.reserve(text->size());
    for (char c : *text) {
        // On failure out keeps the digits read so far: "01x0" leaves 0 and 1. The caller must not
        // use it then, and ReadLevels drops the whole level.
        if (c < '0' || c > '9') return false;
        out.push_back(static_cast<std::uint8_t>(c - '0'));
    }
    return true;
}

std::string WriteRing(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size());
    // Each byte must stay one digit, or ReadRing would see extra segments. Larger values are
    // capped, so 12 is written as 9 and reads back as 9.
    for (std::uint8_t b : bytes) text.push_back(static_cast<char>('0' + (b > 9 ? 9 : b)));
    return text;
}

// Bad levels are left out rather than replaced, and a level's id is its position in the result: if
// entry 1 of three is bad, entry 2 becomes id 1. The name serves only the warnings.
std::vector<std::shared_ptr<Level>> ReadLevels(const engine::Value& list, const char* name) {
    std::vector<std::shared_ptr<Level>> out;
    const engine::ValueList* items = list.ifList();
    if (!items) {
        // A missing list is simply empty; only a value of the wrong kind is reported.
        if (!list.isAbsent()) LogProblem(std::string(name) + " is not a list");
        return out;
    }
    for (std::size_t i = 0; i < items->size(); ++i) {
        const engine::Value& item = (*items)[i];
        const engine::ValueList* rings = item["levelPlatformsData"].ifList();
        if (!item.isMap() || !rings) {
            LogProblem(std::string(name) + " entry " + std::to_string(i) + " has no rings");
            continue;
        }
        auto level = std::make_shared<Level>();
        level->levelPlatformTypeID = ReadInt(item, "levelPlatformTypeID", 0);
        level->groupID = ReadInt(item, "groupID", 0);
        level->levelPlatformsData.reserve(rings->size());
        bool ok = true;
        // One buffer serves all rings of the level; ReadRing clears it before filling it.
        std::vector<std::uint8_t> bytes;
        for (const engine::Value& ring : *rings) {
            if (!ReadRing(ring, bytes)) {
                // The break leaves only the ring loop, so the flag carries the failure out to
                // where the level is skipped.
                ok = false;
                break;
            }
            level->levelPlatformsData.emplace_back(bytes);
        }
        if (!ok) {
            LogProblem(std::string(name) + " entry " + std::to_string(i) + " has an unreadable ring");
            continue;
        }
        out.push_back(std::move(level));
    }
    return out;
}

// Writes the keys ReadLevels reads. The linked ring type and the colour preset are left out, as
// Init and Lookup set them again at run time.
engine::Value WriteLevels(const std::vector<std::shared_ptr<Level>>& levels) {
    engine::ValueList out;
    out.reserve(levels.size());
    for (const auto& level : levels) {
        engine::ValueList rings;
        rings.reserve(level->levelPlatformsData.size());
        for (const auto& ring : level->levelPlatformsData) rings.emplace_back(WriteRing(ring.data));
        out.push_back(engine::Value::map({{"levelPlatformTypeID", engine::Value(level->levelPlatformTypeID)},
                                          {"groupID", engine::Value(level->groupID)},
                                          {"levelPlatformsData", engine::Value(std::move(rings))}}));
    }
    return engine::Value(std::move(out));
}

engine::Value ColorText(engine::Color color) { return engine::Value("#" + engine::htmlColorString(color)); }

}  // namespace

// Links each level of the four lists to its ring type by position. An id outside the type list is
// logged and leaves the level's link as it was.
void LevelDatabase::Init() {
    for (auto* list : {&levels, &challengeLevels, &currencyLevels, &eventLevels})
        for (auto& level : *list) {
            int id = level->levelPlatformTypeID;
            if (id >= 0 && id < static_cast<int>(levelPlatformTypes.size()))
                level->levelPlatformType = levelPlatformTypes[static_cast<std::size_t>(id)];
            else
                LogProblem("ring type " + std::to_string(id) + " does not exist");
        }
}

// Returns the stored level itself, not a copy.
Level* LevelDatabase::Lookup(std::vector<std::shared_ptr<Level>>& list, int id) {
    // Below 0 is an authoring error; it reads as none rather than outside the list.
    if (id < 0 || id >= static_cast<int>(list.size())) return nullptr;
    Level* level = list[static_cast<std::size_t>(id)].get();
    // A preset is drawn on each lookup and written into the shared level, so asking for the same
    // id again can change the colours seen through an earlier pointer. With no presets the level
    // keeps the one it has, if any.
    if (!levelColorPresets.empty())
        level->levelColorPreset =
            levelColorPresets[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(levelColorPresets.size())))];
    return level;
}

Level* LevelDatabase::GetLevel(int id) {
    Level* level = Lookup(levels, id);
    // One missing link makes Init go through all four lists, not just this level.
    if (level && !level->levelPlatformType) Init();
    return level;
}

Level* LevelDatabase::GetChallengeLevel(int id) { return Lookup(challengeLevels, id); }
Level* LevelDatabase::GetCurrencyLevel(int id) { return Lookup(currencyLevels, id); }
Level* LevelDatabase::GetEventLevel(int id) { return Lookup(eventLevels, id); }

// The numbers are the levelType codes of the remove methods; an unknown one gives null, which
// makes them do nothing.
std::vector<std::shared_ptr<Level>>* LevelDatabase::ListOf(int levelType) {
    switch (levelType) {
        case 0: return &levels;
        case 1: return &challengeLevels;
        case 2: return &currencyLevels;
        case 3: return &eventLevels;
        default: return nullptr;
    }
}

namespace {
// An index out of range is ignored. Later entries move down by one, so positions remembered from
// before the call no longer match.
template <class T>
void EraseAt(std::vector<T>& list, int index) {
    if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
}
}  // namespace

// A Level pointer from an earlier lookup dies with the entry unless another shared_ptr holds the
// level.
void LevelDatabase::RemoveLevel(int levelType, int levelIndex) {
    if (auto* list = ListOf(levelType)) EraseAt(*list, levelIndex);
}

// Levels already linked share ownership of their type, so they keep it alive after it leaves this
// list.
void LevelDatabase::RemoveLevelPlatformTypes(int index) { EraseAt(levelPlatformTypes, index); }

void LevelDatabase::RemoveLevelPlatformsData(int levelType, int levelIndex, int dataIndex) {
    auto* list = ListOf(levelType);
    // The level index is checked here because it is used directly; the ring index is left to
    // EraseAt.
    if (!list || levelIndex < 0 || levelIndex >= static_cast<int>(list->size())) return;
    EraseAt((*list)[static_cast<std::size_t>(levelIndex)]->levelPlatformsData, dataIndex);
}

void LevelDatabase::RemoveLevelColorPresets(int index) { EraseAt(levelColorPresets, index); }

// Both lists lose the same index, which keeps each name beside its colour.
void LevelDatabase::RemoveEventSegment(int index) {
    EraseAt(eventSegmentNames, index);
    EraseAt(eventSegmentColors, index);
}

// The first match wins if two types share a name; null means there is none.
std::shared_ptr<LevelPlatformType> LevelDatabase::FindPlatformType(const std::string& name) const {
    for (const auto& type : levelPlatformTypes)
        if (type->name == name) return type;
    return nullptr;
}

// Data that is not a map gives an empty database and a warning, and a missing list stays empty.
// Ring types are not linked here.
LevelDatabase LevelDatabase::FromValue(const engine::Value& data) {
    LevelDatabase db;
    if (!data.isMap()) {
        LogProblem("the level database is not an object");
        return db;
    }
    if (const engine::ValueList* types = data["levelPlatformTypes"].ifList())
        for (const engine::Value& item : *types) {
            // An entry with missing fields is still added, with an empty name or an amount of 0.
            // Skipping it would shift the later types, and levels refer to types by position.
            auto type = std::make_shared<LevelPlatformType>();
            type->name = ReadText(item, "name");
            type->elementsAmount = ReadInt(item, "elementsAmount", 0);
            type->ringTemplateKey = ReadText(item, "ringTemplate");
            db.levelPlatformTypes.push_back(std::move(type));
        }
    if (const engine::ValueList* presets = data["levelColorPresets"].ifList())
        for (const engine::Value& item : *presets) {
            auto preset = std::make_shared<LevelColorPreset>();
            preset->startColor = ReadColor(item, "startColor");
            preset->endColor = ReadColor(item, "endColor");
            // Only 1 selects the texture; a missing or different number means colours. ToValue
            // writes the enum's own number, so SetByTexture has to stay 1 for a saved preset to
            // read back the same.
            preset->cameraBackgroundMode = ReadInt(item, "cameraBackgroundMode", 0) == 1
                                               ? CameraBackgroundMode::SetByTexture
                                               : CameraBackgroundMode::SetByColor;
            preset->cameraStartColor = ReadColor(item, "cameraStartColor");
            preset->cameraEndColor = ReadColor(item, "cameraEndColor");
            preset->backgroundTextureKey = ReadText(item, "backgroundTexture");
            db.levelColorPresets.push_back(std::move(preset));
        }
    db.levels = ReadLevels(data["levels"], "levels");
    db.challengeLevels = ReadLevels(data["challengeLevels"], "challengeLevels");
    db.currencyLevels = ReadLevels(data["currencyLevels"], "currencyLevels");
    db.eventLevels = ReadLevels(data["eventLevels"], "eventLevels");
    const engine::ValueList* names = data["eventSegmentNames"].ifList();
    const engine::ValueList* colors = data["eventSegmentColors"].ifList();
    // The two lists go in step: a name without its colour is left out.
    if (names && colors)
        for (std::size_t i = 0; i < names->size() && i < colors->size(); ++i) {
            const std::string* name = (*names)[i].ifText();
            const std::string* color = (*colors)[i].ifText();
            auto parsed = color ? engine::parseHtmlColor(*color) : std::nullopt;
            // Both values are checked before either is stored, so a bad colour drops its name too
            // and the lists stay equal in length. Three names with two colours give two pairs at
            // most.
            if (!name || !parsed) continue;
            db.eventSegmentNames.push_back(*name);
            db.eventSegmentColors.push_back(*parsed);
        }
    return db;
}

// Writes the layout FromValue reads, so a key renamed in one has to be renamed in the other.
engine::Value LevelDatabase::ToValue() const {
    engine::ValueList types;
    for (const auto& type : levelPlatformTypes)
        types.push_back(engine::Value::map({{"name", engine::Value(type->name)},
                                            {"elementsAmount", engine::Value(type->elementsAmount)},
                                            {"ringTemplate", engine::Value(type->ringTemplateKey)}}));
    engine::ValueList presets;
    for (const auto& preset : levelColorPresets) {
        engine::Value entry = engine::Value::map({{"startColor", ColorText(preset->startColor)},
                                                  {"endColor", ColorText(preset->endColor)},
                                                  {"cameraBackgroundMode", engine::Value(static_cast<int>(preset->cameraBackgroundMode))},
                                                  {"cameraStartColor", ColorText(preset->cameraStartColor)},
                                                  {"cameraEndColor", ColorText(preset->cameraEndColor)}});
        // An empty key is left out, and ReadText turns the missing field back into an empty text.
        if (!preset->backgroundTextureKey.empty())
            entry.asMap().set("backgroundTexture", engine::Value(preset->backgroundTextureKey));
        presets.push_back(std::move(entry));
    }
    engine::ValueList names;
    engine::ValueList colors;
    // Stops at the shorter list, so a name or colour without its partner is not saved.
    for (std::size_t i = 0; i < eventSegmentNames.size() && i < eventSegmentColors.size(); ++i) {
        names.emplace_back(eventSegmentNames[i]);
        colors.push_back(ColorText(eventSegmentColors[i]));
    }
    // The lists built above are moved into the result and must not be used after this.
    return engine::Value::map({{"levelPlatformTypes", engine::Value(std::move(types))},
                               {"levelColorPresets", engine::Value(std::move(presets))},
                               {"levels", WriteLevels(levels)},
                               {"challengeLevels", WriteLevels(challengeLevels)},
                               {"currencyLevels", WriteLevels(currencyLevels)},
                               {"eventLevels", WriteLevels(eventLevels)},
                               {"eventSegmentNames", engine::Value(std::move(names))},
                               {"eventSegmentColors", engine::Value(std::move(colors))}});
}
