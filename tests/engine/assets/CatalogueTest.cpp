/*
 * Checks how the text of an asset catalogue becomes entries that can be looked up by key. The
 * tests parse JSON written in place and read the result through find, entries and closure. Parsing
 * fails at two levels: a text of the wrong overall shape gives an error and no catalogue, while a
 * single bad entry or server address is logged and dropped and the rest stays usable. Where
 * messages are counted, the LogCapture has to exist before the parse that logs them.
 */
#include "engine/assets/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/crypto/Crypto.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Reduces entries to their keys, so that one comparison checks both which entries came back and in
// what order. The pointers must not be null.
std::vector<std::string> keys(const std::vector<const CatalogueEntry*>& entries) {
    std::vector<std::string> out;
    for (const CatalogueEntry* e : entries) out.push_back(e->key);
    return out;
}

TEST(Catalogue, EntriesCarryKindLocationFileSizeAndDependencies) {
    const std::string text = R"({
        "server": "https://cdn.example.com/content/",
        "assets": {
            "Game": {"kind": "scene"},
            "Popup": {"kind": "template", "builder": "HalloweenPopup", "dependencies": ["Halloween"]},
            "Halloween": {"kind": "bundle", "location": "remote", "file": "events/halloween.bundle", "size": 5120,
                          "hash": "0123456789abcdef0123456789abcdef"},
            "Comet_Setting": {"kind": "data", "location": "remote", "file": "skins/comet.json", "size": 412,
                              "type": "ProgressionSetting"},
            "Localization": {"kind": "text", "file": "localization.csv"},
            "Icon": {"kind": "sprite", "file": "icons/gem.png"}
        }})";
    auto catalogue = Catalogue::parse(text);
    ASSERT_TRUE(catalogue) << catalogue.error();
    // The slash that ends the address in the text is gone after parsing, so code that joins a file
    // to it must add one.
    EXPECT_EQ(catalogue->server(), "https://cdn.example.com/content");
    // The hash covers the text exactly as passed in, so even a change of white space gives another
    // one.
    EXPECT_EQ(catalogue->hash(), md5Hex(text));
    EXPECT_EQ(catalogue->entries().size(), 6u);

    const CatalogueEntry* game = catalogue->find("Game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->kind, AssetKind::Scene);
    EXPECT_FALSE(game->remote);
    EXPECT_EQ(game->builder, "Game") << "a builder named after its key";
    const CatalogueEntry* popup = catalogue->find("Popup");
    EXPECT_EQ(popup->builder, "HalloweenPopup");
    EXPECT_EQ(popup->dependencies, std::vector<std::string>{"Halloween"});
    const CatalogueEntry* bundle = catalogue->find("Halloween");
    EXPECT_TRUE(bundle->remote);
    EXPECT_EQ(bundle->size, 5120);
    EXPECT_EQ(bundle->file, "events/halloween.bundle");
    EXPECT_EQ(bundle->hash, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(catalogue->find("Comet_Setting")->type, "ProgressionSetting");
    EXPECT_EQ(catalogue->find("Icon")->kind, AssetKind::Sprite);
    EXPECT_EQ(catalogue->find("Localization")->kind, AssetKind::Text);
    EXPECT_EQ(catalogue->find("events/halloween.bundle"), nullptr) << "a file is no key";
}

TEST(Catalogue, TheClosureWalksDependenciesDepthFirstOnceEvenInALoop) {
    LogCapture log;
    auto catalogue = Catalogue::parse(R"({"assets": {
        "A": {"kind": "template", "dependencies": ["B", "C"]},
        "B": {"kind": "bundle", "file": "b", "dependencies": ["D", "A"]},
        "C": {"kind": "bundle", "file": "c", "dependencies": ["Gone"]},
        "D": {"kind": "bundle", "file": "d"}}})");
    ASSERT_TRUE(catalogue);
    // A comes first, then its first dependency B with B's own D. B's link back to A is skipped
    // because A is already listed. Only then comes C, whose missing "Gone" adds no entry.
    EXPECT_EQ(keys(catalogue->closure("A")), (std::vector<std::string>{"A", "B", "D", "C"}));
    EXPECT_EQ(log.count("\"A\" depends on \"Gone\", which the catalogue lacks"), 1);
    EXPECT_TRUE(catalogue->closure("Gone").empty());
}

TEST(Catalogue, EntriesThatBreakTheRulesAreLeftOutAndTheRestServe) {
    LogCapture log;
    auto catalogue = Catalogue::parse(R"({"server": "file:///etc", "assets": {
        "Good": {"kind": "text", "file": "good.txt"},
        "UnknownKind": {"kind": "movie", "file": "a.mp4"},
        "Escapes": {"kind": "text", "file": "../../outside.txt"},
        "Absolute": {"kind": "data", "file": "/etc/passwd"},
        "NoFile": {"kind": "data"},
        "RemoteWithoutSize": {"kind": "bundle", "location": "remote", "file": "x.bundle"},
        "NegativeSize": {"kind": "bundle", "location": "remote", "file": "x.bundle", "size": -3},
        "Elsewhere": {"kind": "text", "location": "moon", "file": "a.txt"},
        "BadDependencies": {"kind": "text", "file": "a.txt", "dependencies": "Good"},
        "NotAnObject": 7}})");
    ASSERT_TRUE(catalogue) << catalogue.error();
    EXPECT_EQ(catalogue->entries().size(), 1u);
    EXPECT_NE(catalogue->find("Good"), nullptr);
    // Nine of the ten entries break a rule and each is logged once, so a rule that stopped working
    // would change this count as well as the size above.
    EXPECT_EQ(log.count("The catalogue leaves out"), 9);
    EXPECT_TRUE(catalogue->server().empty()) << "only a web address serves content";
    EXPECT_EQ(log.count("is no web address"), 1);
}

TEST(Catalogue, ATextThatIsNoCatalogueFailsWhole) {
    // The third to fifth texts are valid JSON of the wrong shape: a list at the root, a list where
    // the assets object belongs, and no assets at all.
    for (const char* text : {"", "{", "[]", R"({"assets": []})", R"({"server": "https://x"})", "\xff\xfe"}) {
        auto catalogue = Catalogue::parse(text);
        EXPECT_FALSE(catalogue) << text;
        EXPECT_FALSE(catalogue.error().empty());
    }
}

}  // namespace
}  // namespace engine
