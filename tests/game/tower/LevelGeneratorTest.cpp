/*
 * Tests the generator behind the level database, from the rule for a single ring up to the shipped
 * file. Generate builds a database from settings, Check lists the reasons why its levels cannot be
 * played, and ToFileText turns it into the text that is stored. The tests lean on the result being
 * repeatable: the same settings give the same text, so the shipped file can be compared with a
 * fresh run. In ring data, byte 1 is an obstacle and byte 2 a gem.
 */
#include "game/tower/LevelGenerator.h"

#include "engine/json/Json.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

namespace {

std::string ShippedDatabasePath() {
    return (test_support::shippedResources() / "content" / "levels" / "LevelDatabase.json").string();
}

// Subtracting '0' turns each digit into its byte, so the text may hold digits only.
std::vector<std::uint8_t> Ring(const std::string& digits) {
    std::vector<std::uint8_t> out;
    for (char c : digits) out.push_back(static_cast<std::uint8_t>(c - '0'));
    return out;
}

// The comparison adds 0 or 1, so the sum is the number of segments that hold byte 1.
int Obstacles(const Level& level) {
    int count = 0;
    for (const auto& ring : level.levelPlatformsData)
        for (auto b : ring.data) count += b == 1;
    return count;
}

}  // namespace

TEST(LevelGenerator, LongestBreakableRunWrapsAroundTheRing) {
    struct Case {
        const char* ring;
        int run;
    };
    // Only byte 1 ends a run: in "023011" the 2 and 3 count too, giving 4. In "001100" the two
    // zeros at the end join the two at the start across the seam, also 4. A ring without obstacles
    // gives its own length, not more, however often the search goes round.
    const Case cases[] = {{"000000", 6}, {"111111", 0}, {"100001", 4}, {"001100", 4},
                          {"010101", 1}, {"023011", 4}, {"1", 0},      {"2", 1}};
    for (const Case& c : cases) EXPECT_EQ(LevelGenerator::LongestBreakableRun(Ring(c.ring)), c.run) << c.ring;
}

TEST(LevelGenerator, TheSameSeedMakesTheSameFileAndAnotherSeedAnother) {
    LevelGeneratorSettings settings;
    settings.normalLevels = 30;
    std::string a = LevelGenerator::ToFileText(LevelGenerator::Generate(settings));
    EXPECT_EQ(a, LevelGenerator::ToFileText(LevelGenerator::Generate(settings)));
    settings.seed += 1;
    EXPECT_NE(a, LevelGenerator::ToFileText(LevelGenerator::Generate(settings)));
}

TEST(LevelGenerator, MakesEveryListTheGameLooksInAndEveryLevelIsPlayable) {
    LevelDatabase db = LevelGenerator::Generate();
    EXPECT_GE(db.levels.size(), 200u);
    EXPECT_GE(db.currencyLevels.size(), 1u);
    EXPECT_GE(db.challengeLevels.size(), 1u);
    EXPECT_GE(db.eventLevels.size(), 1u);
    EXPECT_GE(db.levelColorPresets.size(), 1u);
    EXPECT_EQ(LevelGenerator::Check(db), std::vector<std::string>{});
    for (const auto& level : db.levels) {
        // The ball starts on the top ring, and the first press never meets an obstacle.
        const auto& top = level->levelPlatformsData.back().data;
        // Rings are stored from the bottom up, so back() is the top one.
        EXPECT_EQ(std::count(top.begin(), top.end(), 1), 0);
    }
    // Currency levels are full of gems.
    int gems = 0;
    // More gems than rings means more than one gem a ring on average.
    for (const auto& ring : db.currencyLevels[0]->levelPlatformsData) gems += static_cast<int>(std::count(ring.data.begin(), ring.data.end(), 2));
    EXPECT_GT(gems, db.currencyLevels[0]->RingCount());
}

TEST(LevelGenerator, CheckNamesEachKindOfUnplayableLevel) {
    // Settings left out of the braces keep their defaults.
    LevelDatabase db = LevelGenerator::Generate({.normalLevels = 3, .challengeLevels = 0, .currencyLevels = 0,
                                                 .eventLevels = 0, .colorPresets = 1});
    // Each level gets one kind of damage. Twelve obstacles keep the ring's length right but leave
    // no run, pop_back leaves 11 of 12 segments, and 7 is no known byte.
    db.levels[0]->levelPlatformsData[4].data.assign(12, 1);
    db.levels[1]->levelPlatformsData[2].data.pop_back();
    db.levels[2]->levelPlatformsData[0].data[3] = 7;
    auto empty = std::make_shared<Level>();
    db.levels.push_back(empty);
    auto problems = LevelGenerator::Check(db);
    auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p == text; });
    };
    EXPECT_TRUE(has("levels[0] ring 4 has no breakable path"));
    EXPECT_TRUE(has("levels[1] ring 2 has 11 segments"));
    EXPECT_TRUE(has("levels[2] ring 0 has an unknown segment byte"));
    EXPECT_TRUE(has("levels[3] has no rings"));
    // Four damaged levels give four problems: none is reported twice, and the untouched rings add
    // no others.
    EXPECT_EQ(problems.size(), 4u);
}

TEST(LevelGenerator, DifficultyRisesWithTheLevelNumber) {
    LevelDatabase db = LevelGenerator::Generate();
    // Mean ring count and obstacle share of twenty levels at a time.
    auto window = [&](int from) {
        double rings = 0, share = 0;
        for (int i = from; i < from + 20; ++i) {
            const Level& level = *db.levels[static_cast<std::size_t>(i)];
            int segments = db.levelPlatformTypes[static_cast<std::size_t>(level.levelPlatformTypeID)]->elementsAmount;
            rings += level.RingCount();
            // Dividing by rings times segments makes the share comparable between ring types of
            // different sizes. The last window takes levels 180 to 199, so the database needs at
            // least 200.
            share += static_cast<double>(Obstacles(level)) / (level.RingCount() * segments);
        }
        return std::pair(rings / 20, share / 20);
    };
    auto early = window(0), middle = window(90), late = window(180);
    EXPECT_LT(early.first, middle.first);
    EXPECT_LT(middle.first, late.first);
    EXPECT_LT(early.second, middle.second);
    EXPECT_LT(middle.second, late.second);
    // Ring counts stay within what a tower of 35 pooled rings handles, growing the pool.
    EXPECT_GE(early.first, 28);
    EXPECT_LE(late.first, 115);
    // The shortest free run a level asks for may not grow as numbers rise. Levels ten apart are
    // compared, which leaves room for ups and downs between neighbours.
    for (int n = 1; n < 200; ++n)
        EXPECT_GE(LevelGenerator::NormalDifficulty(n).minFreeRun, LevelGenerator::NormalDifficulty(n + 10).minFreeRun);
}

TEST(LevelGenerator, TheShippedDatabaseIsWhatTheGeneratorMakes) {
    // Opened as binary, so line ends reach the comparison unchanged. The texts are compared inside
    // EXPECT_TRUE, which on failure does not print both of them as EXPECT_EQ would.
    std::ifstream file(ShippedDatabasePath(), std::ios::binary);
    ASSERT_TRUE(file) << ShippedDatabasePath();
    std::stringstream text;
    text << file.rdbuf();
    // Regenerate with scripts/generate-levels.sh when this fails after a change to the generator.
    EXPECT_TRUE(text.str() == LevelGenerator::ToFileText(LevelGenerator::Generate()));
    ASSERT_TRUE(engine::Json::parse(text.str()).ok());
}
