/*
 * Checks how a CSV table becomes the texts of the current language. The fixture registers a small
 * built-in table, and the tests then read texts by key, switch the language, or replace the table
 * through UpdateCsv or a fake download. The helper's functions are static and share one current
 * language and one table, so the order of calls within a test matters. Random tables are compared
 * with a slower reference reader, and one very large table exercises the reader at size.
 */
#include "plugins/localization/LocalizationHelper.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"
#include "tests/plugins/localization/support/ReadBefore.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// The header holds an empty name and a second French, and the language list must drop both. The
// rows cover the special cases: doubled quotes inside a quoted cell, a literal backslash-n, a
// <br>, and empty French cells.
const char* kTable =
    "Key,English,French,,French\n"
    "play,Play,Jouer\n"
    "quote,\"Say \"\"hi\"\", then go\",\"Dis \"\"salut\"\"\"\n"
    "lines,one\\ntwo<br>three,un\n"
    "only_english,Only,\n"
    "level,Level {0},Niveau {0}\n"
    "broken,Level {1},\n";

struct LocalizationHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    // The settings name the table and the resource supplies it, so both must be in place before a
    // test first asks for a text.
    void SetUp() override {
        testing::UseEnvironment({{"localizationCsvFile", engine::Value("Localization")}});
        engine::Resources::add("Localization", kTable);
    }
};

TEST_F(LocalizationHelperTest, TheDeviceLanguageReadsItsColumnAndMissingKeysAreEmpty) {
    EXPECT_EQ(LocalizationHelper::CurrentLanguage(), "English");
    EXPECT_EQ(LocalizationHelper::AvailableLanguageList(), (std::vector<std::string>{"English", "French"}));
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Play");
    EXPECT_EQ(LocalizationHelper::GetText("quote"), "Say \"hi\", then go");
    EXPECT_EQ(LocalizationHelper::GetText("lines"), "one\ntwo\nthree");
    // An unknown key yields an empty string and no error, so HasText is the way to ask whether the
    // key exists.
    EXPECT_EQ(LocalizationHelper::GetText("nothing"), "");
    EXPECT_FALSE(LocalizationHelper::HasText("nothing"));
}

TEST_F(LocalizationHelperTest, AnEmptyCellFallsBackToTheFirstLanguageWithALogLine) {
    engine::LogCapture log;
    LocalizationHelper::SetCurrentLanguage("French");
    EXPECT_EQ(engine::Settings::getString(LocalizationHelper::LANGUAGE_KEY), "French");
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Jouer");
    EXPECT_EQ(LocalizationHelper::GetText("quote"), "Dis \"salut\"");
    // The French cell is empty, so the text comes from the first language column and a log line
    // names the language and the key.
    EXPECT_EQ(LocalizationHelper::GetText("only_english"), "Only");
    EXPECT_TRUE(log.contains("Localization error, language = French, key = only_english"));
}

// Answers within the call itself, so a test can check the result right after asking for a load. An
// empty answer stands for a failed download, and the counter shows whether the loader was asked at
// all.
struct FakeLoader final : ILocalizationAssetLoader {
    std::optional<std::string> answer;
    int loads = 0;
    void LoadTextAsset(const std::string& key, std::function<void(const std::optional<std::string>&)> done) override {
        ++loads;
        EXPECT_EQ(key, "localization");
        done(answer);
    }
};

TEST_F(LocalizationHelperTest, TheDownloadedTableReplacesTheBuiltInOneAndServesOfflineStarts) {
    FakeLoader loader;
    testing::InstalledForTest<ILocalizationAssetLoader> installed(&loader);
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    loader.answer = "Key,English\nplay,Start\n";
    LocalizationHelper::LoadRemoteLocalizationAsset();
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Start");
    // Puts the built-in texts back, so that "Start" can reappear only from the stored download and
    // not from a table still in memory.
    LocalizationHelper::UpdateCsv(kTable);
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    LocalizationHelper::LoadRemoteLocalizationAsset();
    EXPECT_EQ(loader.loads, 1) << "offline: no load";
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Start") << "the last downloaded table again";

    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    loader.answer.reset();
    // "Play" is set again before the failing download, which shows that a failure neither clears
    // the table nor brings back the stored "Start".
    LocalizationHelper::UpdateCsv(kTable);
    LocalizationHelper::LoadRemoteLocalizationAsset();
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Play") << "a failed download keeps the table in force";
}

// Tables made of the pieces the reading treats specially (quotes, escapes, breaks, separators,
// repeated and empty language names, short rows), compared with the earlier reading.
TEST_F(LocalizationHelperTest, TablesReadAsTheyDidBeforeTheReadingWasMadeLinear) {
    // Some pieces are halves of a special sequence, such as "<" and "br>", so that a sequence can
    // also form across two pieces or stay incomplete.
    const std::vector<std::string> pieces = {"\"", "\"\"", "\\", "\\n", "n", "<br>", "<", "br>", "<b", "x", ",",
                                             "\n", "\r\n", "\r", "\xC3\xA9", " ", "{0}"};
    const std::vector<std::string> names = {"English", "French", "", "French", "German", "x\"\"y", "<br>", "English"};
    // These are names after the replacements: x""y in the header becomes x"y, and <br> becomes a
    // line break. Klingon is in no header, which exercises the fall back to the first column.
    const std::vector<std::string> selected = {"English", "French", "German", "Klingon", "x\"y", "\n"};
    // The fixed seed makes a failing round repeat with the same standard library, and the trace
    // prints its language and table.
    std::mt19937 random(41);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    // A cell may consist of no pieces at all, which gives the empty cells that trigger the
    // fallback.
    auto cell = [&] {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n) text += pick(pieces);
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        std::string csv = "Key";
        for (int n = std::uniform_int_distribution<int>(0, 5)(random); n > 0; --n) csv += "," + pick(names);
        csv += "\n";
        for (int row = std::uniform_int_distribution<int>(0, 8)(random); row > 0; --row) {
            csv += cell();
            for (int n = std::uniform_int_distribution<int>(0, 5)(random); n > 0; --n) csv += "," + cell();
            csv += pick({"\n", "\r\n", "\r"});
        }
        const std::string language = pick(selected);
        SCOPED_TRACE(::testing::Message() << "language " << language << ", table:\n" << csv);
        LocalizationHelper::SetCurrentLanguage(language);
        // Capturing begins after the language switch, so that the count covers only the lines
        // logged while this table is read.
        engine::LogCapture log;
        LocalizationHelper::UpdateCsv(csv);
        const testing::ReadBefore before = testing::ReadAsBefore(csv, language);
        ASSERT_EQ(LocalizationHelper::AvailableLanguageList(), before.languages);
        ASSERT_EQ(LocalizationHelper::GetLanguageTable(), before.table);
        ASSERT_EQ(log.count("Localization error, language = "), before.errorLines);
    }
}

// A downloaded table of some 5 MB with long cells full of escapes, a wide header and many rows.
// Read in place, each escape moved the rest of its cell and each header cell scanned the list
// (hours for this table); now it is one pass.
TEST_F(LocalizationHelperTest, ALargeDownloadedTableIsReadInOnePass) {
    // The three long cells alone take 2, 2 and 5 characters for each of the 600,000 escapes, which
    // makes 5.4 million characters before the header and the rows are added.
    constexpr int kEscapes = 600'000, kLanguages = 20'000, kRows = 50'000;
    std::string csv = "Key,English";
    for (int c = 0; c < kLanguages; ++c) csv += ",L" + std::to_string(c);
    csv += "\nquotes,x";
    for (int i = 0; i < kEscapes; ++i) csv += "\"\"";
    csv += "\nlines,";
    for (int i = 0; i < kEscapes; ++i) csv += "\\n";
    csv += "\nbreaks,";
    for (int i = 0; i < kEscapes; ++i) csv += "a<br>";
    csv += "\n";
    for (int row = 0; row < kRows; ++row) csv += "key" + std::to_string(row) + ",text " + std::to_string(row) + "\n";
    ASSERT_GT(csv.size(), 5'000'000u);
    LocalizationHelper::UpdateCsv(csv);
    // English plus the 20,000 generated names L0 to L19999.
    EXPECT_EQ(LocalizationHelper::AvailableLanguageList().size(), static_cast<std::size_t>(kLanguages + 1));
    EXPECT_EQ(LocalizationHelper::AvailableLanguageList().back(), "L" + std::to_string(kLanguages - 1));
    // Each pair of quotes shrinks to one, so 600,000 pairs leave 600,000 quotes after the x.
    EXPECT_EQ(LocalizationHelper::GetText("quotes"), "x" + std::string(kEscapes, '"'));
    EXPECT_EQ(LocalizationHelper::GetText("lines"), std::string(kEscapes, '\n'));
    const std::string breaks = LocalizationHelper::GetText("breaks");
    // Every "a<br>" of five characters becomes an "a" and a line break, two characters, so the
    // length is 1,200,000.
    EXPECT_EQ(breaks.size(), static_cast<std::size_t>(2 * kEscapes));
    EXPECT_EQ(breaks.substr(0, 4), "a\na\n");
    // The 50,000 short rows plus the three long ones; the header does not count as an entry.
    EXPECT_EQ(LocalizationHelper::GetLanguageTable().size(), static_cast<std::size_t>(kRows + 3));
    EXPECT_EQ(LocalizationHelper::GetText("key" + std::to_string(kRows - 1)), "text " + std::to_string(kRows - 1));
}

}  // namespace
TEST_F(LocalizationHelperTest, AFormatTextFillsItsArgumentsAndABrokenOneStaysAsWritten) {
    EXPECT_EQ(LocalizationHelper::FormatText("level", {7}), "Level 7");
    engine::LogCapture log;
    // The text asks for argument 1 while only argument 0 is given. It comes back unformatted, with
    // one log line, and the caller sees no exception.
    EXPECT_EQ(LocalizationHelper::FormatText("broken", {7}), "Level {1}");
    EXPECT_EQ(log.count("broken"), 1);
    EXPECT_EQ(LocalizationHelper::FormatText("nothing", {7}), "");
}

}  // namespace Larkspan
