#include "game/tower/LevelGenerator.h"

#include "engine/json/Json.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t kNormal = 0;
constexpr std::uint8_t kObstacle = 1;
constexpr std::uint8_t kGem = 2;
constexpr std::uint8_t kBoost = 3;

// The generator's own draws (splitmix64), so the file does not change with the standard
// library's distributions or the engine's generator.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : m_State(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [min, max], both ends possible.
    int range(int min, int max) {
        if (max <= min) return min;
        return min + static_cast<int>(next() % static_cast<std::uint64_t>(max - min + 1));
    }
    // [0, 1)
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t m_State;
};

enum class Pattern { Spiral, TwoArcs, Scatter };

struct RingType {
    const char* name;
    int segments;
};
constexpr RingType kRingTypes[] = {{"Ring12", 12}, {"Ring10", 10}};

// Frees the obstacles next to the longest free run until the run is long enough.
void MendFreeRun(std::vector<std::uint8_t>& ring, int minFreeRun) {
    const int n = static_cast<int>(ring.size());
    minFreeRun = std::min(minFreeRun, n);
    while (LevelGenerator::LongestBreakableRun(ring) < minFreeRun) {
        // Start of the longest run (or of any obstacle when the ring is all obstacles).
        int bestStart = 0;
        int bestLength = -1;
        for (int start = 0; start < n; ++start) {
            int length = 0;
            while (length < n && ring[static_cast<std::size_t>((start + length) % n)] != kObstacle) ++length;
            if (length > bestLength) {
                bestLength = length;
                bestStart = start;
            }
        }
        ring[static_cast<std::size_t>((bestStart + bestLength) % n)] = kNormal;
    }
}

std::vector<std::uint8_t> MakeRing(Draws& draws, int segments, int obstacles, int minFreeRun, Pattern pattern,
                                   int phase) {
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(segments), kNormal);
    obstacles = std::clamp(obstacles, 0, segments - 1);
    auto set = [&](int i) { ring[static_cast<std::size_t>(((i % segments) + segments) % segments)] = kObstacle; };
    switch (pattern) {
        case Pattern::Spiral:
            for (int i = 0; i < obstacles; ++i) set(phase + i);
            break;
        case Pattern::TwoArcs: {
            int first = (obstacles + 1) / 2;
            for (int i = 0; i < first; ++i) set(phase + i);
            int second = phase + segments / 2 + draws.range(-1, 1);
            for (int i = 0; i < obstacles - first; ++i) set(second + i);
            break;
        }
        case Pattern::Scatter:
            for (int placed = 0, tries = 0; placed < obstacles && tries < 200; ++tries) {
                int i = draws.range(0, segments - 1);
                if (ring[static_cast<std::size_t>(i)] == kObstacle) continue;
                ring[static_cast<std::size_t>(i)] = kObstacle;
                ++placed;
            }
            break;
    }
    MendFreeRun(ring, minFreeRun);
    return ring;
}

// Puts `count` bytes of one kind on free segments (never on the last free one of a ring).
void PlaceOnFree(Draws& draws, std::vector<std::uint8_t>& ring, std::uint8_t kind, int count) {
    std::vector<int> free;
    for (int i = 0; i < static_cast<int>(ring.size()); ++i)
        if (ring[static_cast<std::size_t>(i)] == kNormal) free.push_back(i);
    for (int k = 0; k < count && free.size() > 1; ++k) {
        int pick = draws.range(0, static_cast<int>(free.size()) - 1);
        ring[static_cast<std::size_t>(free[static_cast<std::size_t>(pick)])] = kind;
        free.erase(free.begin() + pick);
    }
}

std::shared_ptr<Level> MakeLevel(Draws& draws, const LevelGenerator::Difficulty& d, int typeId, int groupId) {
    auto level = std::make_shared<Level>();
    level->levelPlatformTypeID = typeId;
    level->groupID = groupId;
    const int segments = kRingTypes[typeId].segments;
    // Sizes of a 12-segment ring, carried over to the type's segment count.
    const int minFree = std::max(2, static_cast<int>(std::lround(d.minFreeRun * segments / 12.0)));
    const auto pattern = static_cast<Pattern>(draws.range(0, 2));
    const int drift = draws.range(0, 2) == 0 ? -1 : draws.range(1, 2);
    int phase = draws.range(0, segments - 1);
    level->levelPlatformsData.reserve(static_cast<std::size_t>(d.rings));
    for (int i = 0; i < d.rings; ++i) {
        // Distance from the top, where the ball starts: the first rings are gentler.
        const int fromTop = d.rings - 1 - i;
        std::vector<std::uint8_t> ring;
        if (fromTop < 2) {
            ring.assign(static_cast<std::size_t>(segments), kNormal);
        } else {
            double ramp = std::min(1.0, 0.6 + 0.4 * fromTop / std::max(1.0, d.rings * 0.25));
            double share = d.obstacleShare * ramp;
            int obstacles = static_cast<int>(std::lround(share * segments + (draws.unit() - 0.5) * 1.5));
            ring = MakeRing(draws, segments, obstacles, minFree, pattern, phase);
            phase += drift;
            if (d.boostChance > 0 && draws.chance(d.boostChance)) PlaceOnFree(draws, ring, kBoost, 1);
        }
        if (d.gemShare > 0) {
            int free = static_cast<int>(std::count(ring.begin(), ring.end(), kNormal));
            PlaceOnFree(draws, ring, kGem, static_cast<int>(std::lround(free * d.gemShare)));
        } else if (d.gemChance > 0 && draws.chance(d.gemChance)) {
            PlaceOnFree(draws, ring, kGem, 1);
        }
        level->levelPlatformsData.emplace_back(std::move(ring));
    }
    return level;
}

engine::Color Hsv(double h, double s, double v) {
    h -= std::floor(h);
    return engine::Color::hsvToRgb(static_cast<float>(h), static_cast<float>(s), static_cast<float>(v), false);
}

}  // namespace

LevelGenerator::Difficulty LevelGenerator::NormalDifficulty(int levelNumber) {
    levelNumber = std::max(1, levelNumber);
    double d = 1.0 - std::exp(-(levelNumber - 1) / 70.0);
    // Every tenth level is a breather.
    if (levelNumber % 10 == 0) d *= 0.7;
    Difficulty out;
    out.rings = 28 + static_cast<int>(std::lround(80 * d));
    out.obstacleShare = static_cast<float>(0.12 + 0.33 * d);
    out.minFreeRun = static_cast<int>(std::lround(6 - 3 * d));
    out.gemChance = 0.05f;
    out.boostChance = levelNumber >= 12 ? 0.02f : 0.0f;
    return out;
}

LevelDatabase LevelGenerator::Generate(const LevelGeneratorSettings& settings) {
    LevelDatabase db;
    for (const RingType& type : kRingTypes) {
        auto platformType = std::make_shared<LevelPlatformType>();
        platformType->name = type.name;
        platformType->elementsAmount = type.segments;
        platformType->ringTemplateKey = type.name;
        db.levelPlatformTypes.push_back(std::move(platformType));
    }

    Draws colors(settings.seed ^ 0xC0102u);
    for (int i = 0; i < settings.colorPresets; ++i) {
        // Hues spread by the golden ratio so neighbours differ; bright rings stand apart from the
        // dark obstacle segments.
        double h = 0.61803398875 * i + colors.unit() * 0.05;
        auto preset = std::make_shared<LevelColorPreset>();
        preset->startColor = Hsv(h, 0.55, 1.0);
        preset->endColor = Hsv(h + 0.09, 0.8, 0.9);
        preset->cameraBackgroundMode = CameraBackgroundMode::SetByColor;
        preset->cameraStartColor = Hsv(h + 0.5, 0.3, 0.95);
        preset->cameraEndColor = Hsv(h + 0.56, 0.6, 0.5);
        db.levelColorPresets.push_back(std::move(preset));
    }

    Draws normal(settings.seed);
    for (int n = 1; n <= settings.normalLevels; ++n) {
        Difficulty d = NormalDifficulty(n);
        d.rings += normal.range(0, 4);
        int group = (n - 1) / 10;
        // Every third group is built from ten-segment rings.
        int type = group % 3 == 2 ? 1 : 0;
        db.levels.push_back(MakeLevel(normal, d, type, group));
    }

    Draws currency(settings.seed ^ 0xD1A3u);
    for (int i = 0; i < settings.currencyLevels; ++i) {
        Difficulty d;
        d.rings = 40 + currency.range(0, 10);
        d.obstacleShare = 0.1f;
        d.minFreeRun = 6;
        d.gemShare = 0.35f;
        db.currencyLevels.push_back(MakeLevel(currency, d, 0, 1000 + i));
    }

    Draws challenge(settings.seed ^ 0xC4A1u);
    for (int i = 0; i < settings.challengeLevels; ++i) {
        Difficulty d;
        d.rings = 60 + challenge.range(0, 30);
        d.obstacleShare = 0.3f + 0.1f * static_cast<float>(i) / static_cast<float>(std::max(1, settings.challengeLevels));
        d.minFreeRun = 4;
        d.gemChance = 0.03f;
        db.challengeLevels.push_back(MakeLevel(challenge, d, i % 2, 2000 + i));
    }

    Draws events(settings.seed ^ 0xE7E7u);
    for (int i = 0; i < settings.eventLevels; ++i) {
        Difficulty d;
        d.rings = 50 + events.range(0, 20);
        d.obstacleShare = 0.25f;
        d.minFreeRun = 4;
        d.boostChance = 0.02f;
        db.eventLevels.push_back(MakeLevel(events, d, 0, 3000 + i));
    }
    return db;
}

int LevelGenerator::LongestBreakableRun(const std::vector<std::uint8_t>& ring) {
    const int n = static_cast<int>(ring.size());
    int best = 0;
    int run = 0;
    // Twice around, so a run that wraps past the last segment counts whole.
    for (int k = 0; k < 2 * n; ++k) {
        if (ring[static_cast<std::size_t>(k % n)] == kObstacle)
            run = 0;
        else
            best = std::max(best, ++run);
    }
    return std::min(best, n);
}

std::vector<std::string> LevelGenerator::Check(const LevelDatabase& database) {
    std::vector<std::string> problems;
    auto checkList = [&](const std::vector<std::shared_ptr<Level>>& list, const char* name) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Level& level = *list[i];
            std::string where = std::string(name) + "[" + std::to_string(i) + "]";
            if (level.levelPlatformsData.empty()) problems.push_back(where + " has no rings");
            int id = level.levelPlatformTypeID;
            if (id < 0 || id >= static_cast<int>(database.levelPlatformTypes.size())) {
                problems.push_back(where + " names ring type " + std::to_string(id));
                continue;
            }
            const std::size_t segments =
                static_cast<std::size_t>(database.levelPlatformTypes[static_cast<std::size_t>(id)]->elementsAmount);
            for (std::size_t r = 0; r < level.levelPlatformsData.size(); ++r) {
                const auto& ring = level.levelPlatformsData[r].data;
                std::string at = where + " ring " + std::to_string(r);
                if (ring.size() != segments) problems.push_back(at + " has " + std::to_string(ring.size()) + " segments");
                if (std::any_of(ring.begin(), ring.end(), [](std::uint8_t b) { return b > kBoost; }))
                    problems.push_back(at + " has an unknown segment byte");
                if (ring.empty() || LongestBreakableRun(ring) == 0) problems.push_back(at + " has no breakable path");
            }
        }
    };
    checkList(database.levels, "levels");
    checkList(database.challengeLevels, "challengeLevels");
    checkList(database.currencyLevels, "currencyLevels");
    checkList(database.eventLevels, "eventLevels");
    if (database.levelColorPresets.empty()) problems.push_back("no colour preset");
    return problems;
}

std::string LevelGenerator::ToFileText(const LevelDatabase& database) {
    const engine::Value value = database.ToValue();
    std::string out = "{\n";
    const auto& entries = value.asMap().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, item] = entries[i];
        out += "  " + engine::Json::quote(key) + ": ";
        if (const engine::ValueList* list = item.ifList(); list && !list->empty()) {
            out += "[\n";
            for (std::size_t k = 0; k < list->size(); ++k) {
                out += "    " + engine::Json::write((*list)[k]).value();
                out += k + 1 < list->size() ? ",\n" : "\n";
            }
            out += "  ]";
        } else {
            out += engine::Json::write(item).value();
        }
        out += i + 1 < entries.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}
