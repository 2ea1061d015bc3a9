/*
 * Covers how a level database is read from JSON, written back, looked up and edited. Parse sends
 * text through the JSON parser to LevelDatabase::FromValue, and many tests start from kDatabase,
 * which is small enough to count by hand. A lookup by index also changes the stored level: it
 * draws a colour preset for it, and GetLevel links levels to their ring types by ID. Levels are
 * shared objects, so what a lookup sets can be seen through the list as well.
 */
#include "game/tower/LevelDatabase.h"

#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Two ring types, three presets and one level in each list.
constexpr const char* kDatabase = R"({
  "levelPlatformTypes": [{"name": "Ring12", "elementsAmount": 12, "ringTemplate": "Ring12"},
                         {"name": "Ring4", "elementsAmount": 4, "ringTemplate": "Ring4"}],
  "levelColorPresets": [{"startColor": "#FF0000", "endColor": "#00FF00", "cameraBackgroundMode": 0,
                         "cameraStartColor": "#0000FF", "cameraEndColor": "#000000"},
                        {"startColor": "#FFFFFF"}, {"startColor": "#808080", "cameraBackgroundMode": 1,
                                                    "backgroundTexture": "Sky"}],
  "levels": [{"levelPlatformTypeID": 1, "groupID": 3, "levelPlatformsData": ["0123", "0010"]},
             {"levelPlatformTypeID": 0, "levelPlatformsData": ["000000000001"]}],
  "challengeLevels": [{"levelPlatformTypeID": 1, "levelPlatformsData": ["0001"]},
                      {"levelPlatformTypeID": 1, "levelPlatformsData": ["0011"]}],
  "currencyLevels": [{"levelPlatformTypeID": 1, "levelPlatformsData": ["2222"]}],
  "eventLevels": [{"levelPlatformTypeID": 0, "levelPlatformsData": ["000000000000"]}],
  "eventSegmentNames": ["Key"], "eventSegmentColors": ["#FFD700"]
})";

// value() needs text that is valid JSON. Valid JSON of the wrong shape gets past it and is
// FromValue's to deal with.
LevelDatabase Parse(const char* text) { return LevelDatabase::FromValue(engine::Json::parse(text).value()); }

}  // namespace

TEST(LevelDatabase, ReadsLevelsRingBytesTypesAndPresets) {
    engine::testing::TestApp app;
    LevelDatabase db = Parse(kDatabase);
    ASSERT_EQ(db.levels.size(), 2u);
    const Level& first = *db.levels[0];
    // The ID is an index into levelPlatformTypes: 1 picks the second entry, Ring4, whose four
    // elements match the four digits of each ring string.
    EXPECT_EQ(first.levelPlatformTypeID, 1);
    EXPECT_EQ(first.groupID, 3);
    ASSERT_EQ(first.RingCount(), 2);
    // Each digit becomes one segment byte in the order written, so "0123" gives 0, 1, 2, 3.
    EXPECT_EQ(first.levelPlatformsData[0].data, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(db.levelPlatformTypes[1]->elementsAmount, 4);
    EXPECT_EQ(db.levelPlatformTypes[1]->ringTemplateKey, "Ring4");
    ASSERT_EQ(db.levelColorPresets.size(), 3u);
    // The six-digit text carries no alpha, which is read as 1.
    EXPECT_EQ(db.levelColorPresets[0]->startColor, engine::Color(1, 0, 0, 1));
    // Colours not given are opaque white.
    EXPECT_EQ(db.levelColorPresets[1]->cameraEndColor, engine::Color::white());
    EXPECT_EQ(db.levelColorPresets[2]->cameraBackgroundMode, CameraBackgroundMode::SetByTexture);
    EXPECT_EQ(db.levelColorPresets[2]->backgroundTextureKey, "Sky");
    EXPECT_EQ(db.eventSegmentNames, std::vector<std::string>{"Key"});
    ASSERT_EQ(db.eventSegmentColors.size(), 1u);
}

TEST(LevelDatabase, WritesWhatItReads) {
    engine::testing::TestApp app;
    LevelDatabase db = Parse(kDatabase);
    // Both databases are compared as values, since their lists hold pointers to separate level
    // objects. A field that ToValue left out would be missing on both sides, so one ring is also
    // checked against the digits in kDatabase.
    LevelDatabase again = LevelDatabase::FromValue(db.ToValue());
    EXPECT_EQ(again.ToValue(), db.ToValue());
    EXPECT_EQ(again.challengeLevels[1]->levelPlatformsData[0].data, (std::vector<std::uint8_t>{0, 0, 1, 1}));
}

TEST(LevelDatabase, UnreadableEntriesAreLeftOutWithALogLine) {
    engine::testing::TestApp app;
    // Listens before Parse, because the lines are written while the entries are read.
    engine::LogCapture log;
    LevelDatabase db = Parse(R"({"levels": [{"levelPlatformsData": ["01x0"]}, {"groupID": 1},
                                           {"levelPlatformsData": ["0100"]}],
                                "challengeLevels": 5})");
    // Of the three entries the first has an x among its digits and the second no rings, so the
    // third moves up to index 0. An index in the loaded list is therefore not the entry's position
    // in the text once something has been left out.
    ASSERT_EQ(db.levels.size(), 1u);
    EXPECT_EQ(db.levels[0]->levelPlatformsData[0].data, (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_TRUE(db.challengeLevels.empty());
    EXPECT_TRUE(log.contains("unreadable ring"));
    EXPECT_TRUE(log.contains("has no rings"));
    EXPECT_TRUE(log.contains("challengeLevels is not a list"));
    // Not a database at all: an empty one.
    EXPECT_TRUE(Parse("[1, 2]").levels.empty());
}

TEST(LevelDatabase, LookupsAnswerNoneAtAndPastTheEndAndBelowZero) {
    engine::testing::TestApp app;
    LevelDatabase db = Parse(kDatabase);
    // The level and challenge lists hold two entries, so index 2 is the first past the end; the
    // currency and event lists hold one, so there it is 1. The caller gets null, not a clamped or
    // wrapped level.
    EXPECT_NE(db.GetLevel(1), nullptr);
    EXPECT_EQ(db.GetLevel(2), nullptr);
    EXPECT_EQ(db.GetLevel(-1), nullptr);
    EXPECT_EQ(db.GetChallengeLevel(2), nullptr);
    EXPECT_NE(db.GetCurrencyLevel(0), nullptr);
    EXPECT_EQ(db.GetCurrencyLevel(1), nullptr);
    EXPECT_EQ(db.GetEventLevel(1), nullptr);
}

TEST(LevelDatabase, EachLookupDrawsAPresetAndTheLevelKeepsIt) {
    engine::testing::TestApp app;
    // The fixed seed makes the forty draws repeatable. Even with another seed, missing one of
    // three evenly drawn presets would have odds of about three in ten million.
    engine::Random::seed(7);
    LevelDatabase db = Parse(kDatabase);
    std::set<LevelColorPreset*> seen;
    for (int i = 0; i < 40; ++i) {
        Level* level = db.GetChallengeLevel(0);
        ASSERT_NE(level->levelColorPreset, nullptr);
        // The set counts distinct preset objects by address; the database keeps them alive
        // meanwhile.
        seen.insert(level->levelColorPreset.get());
        // The level object is shared, so the preset stays with it until the next lookup.
        EXPECT_EQ(db.challengeLevels[0]->levelColorPreset.get(), level->levelColorPreset.get());
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(LevelDatabase, WithOnePresetEveryLevelGetsIt) {
    engine::testing::TestApp app;
    LevelDatabase db = Parse(kDatabase);
    // Highest index first: taking out 1 first would move the last preset down to 1 and leave
    // nothing at 2.
    db.RemoveLevelColorPresets(2);
    db.RemoveLevelColorPresets(1);
    for (int i = 0; i < 10; ++i) {
        // i % 2 takes the two levels in turn.
        EXPECT_EQ(db.GetLevel(i % 2)->levelColorPreset, db.levelColorPresets[0]);
        EXPECT_EQ(db.GetEventLevel(0)->levelColorPreset, db.levelColorPresets[0]);
    }
}

TEST(LevelDatabase, GetLevelOnAnUnresolvedLevelResolvesAllFourLists) {
    engine::testing::TestApp app;
    LevelDatabase db = Parse(kDatabase);
    EXPECT_EQ(db.GetCurrencyLevel(0)->levelPlatformType, nullptr);  // only GetLevel resolves
    // One GetLevel call links the levels of all four lists, not just the one asked for. Until then
    // levelPlatformType is null, as the line above shows for a currency level.
    Level* level = db.GetLevel(0);
    EXPECT_EQ(level->levelPlatformType, db.levelPlatformTypes[1]);
    EXPECT_EQ(db.challengeLevels[1]->levelPlatformType, db.levelPlatformTypes[1]);
    EXPECT_EQ(db.currencyLevels[0]->levelPlatformType, db.levelPlatformTypes[1]);
    EXPECT_EQ(db.eventLevels[0]->levelPlatformType, db.levelPlatformTypes[0]);
}

TEST(LevelDatabase, AnUnknownRingTypeStaysUnresolvedWithALogLine) {
    engine::testing::TestApp app;
    engine::LogCapture log;
    LevelDatabase db = Parse(R"({"levelPlatformTypes": [{"name": "A", "elementsAmount": 2}],
                                "levels": [{"levelPlatformTypeID": 4, "levelPlatformsData": ["00"]}]})");
    // ID 4 is past the end of a list with one type. Unlike an unreadable entry, the level stays in
    // its list, with a null levelPlatformType that users of the level have to expect.
    db.Init();
    EXPECT_EQ(db.levels[0]->levelPlatformType, nullptr);
    EXPECT_TRUE(log.contains("ring type 4 does not exist"));
}

TEST(LevelDatabase, AuthoringRemovalsSelectTheListByItsOwnOrder) {
    engine::testing::TestApp app;
    struct Case {
        int levelType;
        std::size_t levels, challenge, currency, events;
    };
    // List numbers are 0 for levels, 1 for challenge, 2 for currency and 3 for event levels; 4
    // matches none and removes nothing. kDatabase starts with 2, 2, 1 and 1 entries, so each of
    // the first four rows has one count lowered by one.
    const Case cases[] = {{0, 1, 2, 1, 1}, {1, 2, 1, 1, 1}, {2, 2, 2, 0, 1}, {3, 2, 2, 1, 0}, {4, 2, 2, 1, 1}};
    for (const Case& c : cases) {
        // Parsed anew for each case, so removals do not add up.
        LevelDatabase db = Parse(kDatabase);
        db.RemoveLevel(c.levelType, 0);
        EXPECT_EQ(db.levels.size(), c.levels) << c.levelType;
        EXPECT_EQ(db.challengeLevels.size(), c.challenge) << c.levelType;
        EXPECT_EQ(db.currencyLevels.size(), c.currency) << c.levelType;
        EXPECT_EQ(db.eventLevels.size(), c.events) << c.levelType;
    }
    LevelDatabase db = Parse(kDatabase);
    // RemoveLevel(1, 0) removes the first challenge level: the second one is now first.
    db.RemoveLevel(1, 0);
    EXPECT_EQ(db.challengeLevels[0]->levelPlatformsData[0].data, (std::vector<std::uint8_t>{0, 0, 1, 1}));
    // levels[0] starts with two rings, so one is left.
    db.RemoveLevelPlatformsData(0, 0, 0);
    EXPECT_EQ(db.levels[0]->RingCount(), 1);
    db.RemoveLevelPlatformsData(0, 9, 0);  // out of range: nothing
    // With Ring12 gone, Ring4 moves from index 1 to 0.
    db.RemoveLevelPlatformTypes(0);
    EXPECT_EQ(db.levelPlatformTypes[0]->name, "Ring4");
    // A segment's name and colour share an index, so one call takes the entry out of both lists
    // and keeps them in step.
    db.RemoveEventSegment(0);
    EXPECT_TRUE(db.eventSegmentNames.empty());
    EXPECT_TRUE(db.eventSegmentColors.empty());
}
