// Writes the shipped level database: levelgen [--seed N] [--out FILE]
// With no --out it prints the file to standard output. scripts/generate-levels.sh runs it into
// resources/content/levels/LevelDatabase.json; LevelGeneratorTest checks the two still agree.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game/tower/LevelGenerator.h"

int main(int argc, char** argv) {
    LevelGeneratorSettings settings;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            settings.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: levelgen [--seed N] [--out FILE]\n");
            return 2;
        }
    }
    LevelDatabase db = LevelGenerator::Generate(settings);
    auto problems = LevelGenerator::Check(db);
    for (const auto& p : problems) std::fprintf(stderr, "levelgen: %s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::string text = LevelGenerator::ToFileText(db);
    if (out.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        std::fprintf(stderr, "levelgen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "levelgen: %zu normal, %zu challenge, %zu currency, %zu event levels -> %s\n", db.levels.size(),
                 db.challengeLevels.size(), db.currencyLevels.size(), db.eventLevels.size(), out.c_str());
    return 0;
}
