// Writes the shipped skin content:
//   skingen [--seed N] [--list FILE] [--flight FILE] [--localization FILE]... [--catalogue]
// --list writes the built-in skin list, --flight puts the skins' "Customization" rows into a flight
// file in place of the ones it held, --localization puts the skins' names into a localization
// table in place of its skin rows (once for each table given), --catalogue prints the model
// entries of the content catalogue. scripts/generate-skins.sh runs it; SkinContentTest checks the
// shipped files agree.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "engine/value/Value.h"
#include "game/meta/SkinContent.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// The flight's rows of every other table stay as they are, in their order.
bool RewriteFlight(const std::string& path, const std::vector<SkinContent::Skin>& skins) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto flight = engine::Json::parse(text.str());
    if (!in || !flight || !(*flight)["result"]["summaryData"].isList()) {
        std::fprintf(stderr, "skingen: %s is no flight file\n", path.c_str());
        return false;
    }
    engine::ValueList rows;
    for (const engine::Value& row : (*flight)["result"]["summaryData"].asList())
        if (!row["dataType"].isText() || row["dataType"].asText() != "Customization") rows.push_back(row);
    for (const std::string& row : SkinContent::CustomizationRows(skins))
        rows.push_back(engine::Value::map({{"dataType", engine::Value("Customization")}, {"dataValue", engine::Value(row)}}));
    engine::Value out = *flight;
    out.asMap().find("result")->asMap().set("summaryData", engine::Value(std::move(rows)));
    return WriteFile(path, engine::Json::write(out).value() + "\n");
}

bool RewriteLocalization(const std::string& path, const std::vector<SkinContent::Skin>& skins) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "skingen: cannot read %s\n", path.c_str());
        return false;
    }
    in.close();
    if (WriteFile(path, SkinContent::LocalizationText(skins, text.str()))) return true;
    std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    SkinContent::Settings settings;
    std::string list, flight;
    std::vector<std::string> localizations;
    bool catalogue = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            settings.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
            list = argv[++i];
        } else if (std::strcmp(argv[i], "--flight") == 0 && i + 1 < argc) {
            flight = argv[++i];
        } else if (std::strcmp(argv[i], "--localization") == 0 && i + 1 < argc) {
            localizations.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--catalogue") == 0) {
            catalogue = true;
        } else {
            std::fprintf(stderr, "usage: skingen [--seed N] [--list FILE] [--flight FILE] [--localization FILE]... [--catalogue]\n");
            return 2;
        }
    }
    const auto skins = SkinContent::Generate(settings);
    if (!list.empty() && !WriteFile(list, SkinContent::ListFileText(skins))) {
        std::fprintf(stderr, "skingen: cannot write %s\n", list.c_str());
        return 1;
    }
    if (!flight.empty() && !RewriteFlight(flight, skins)) return 1;
    for (const std::string& table : localizations)
        if (!RewriteLocalization(table, skins)) return 1;
    if (catalogue) std::fputs(SkinContent::CatalogueEntries(skins).c_str(), stdout);
    if (list.empty() && flight.empty() && localizations.empty() && !catalogue) std::fputs(SkinContent::ListFileText(skins).c_str(), stdout);
    std::fprintf(stderr, "skingen: %zu skins\n", skins.size());
    return 0;
}
