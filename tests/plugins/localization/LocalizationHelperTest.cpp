#include "plugins/localization/LocalizationHelper.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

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
    EXPECT_EQ(LocalizationHelper::GetText("nothing"), "");
    EXPECT_FALSE(LocalizationHelper::HasText("nothing"));
}

TEST_F(LocalizationHelperTest, AnEmptyCellFallsBackToTheFirstLanguageWithALogLine) {
    engine::LogCapture log;
    LocalizationHelper::SetCurrentLanguage("French");
    EXPECT_EQ(engine::Settings::getString(LocalizationHelper::LANGUAGE_KEY), "French");
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Jouer");
    EXPECT_EQ(LocalizationHelper::GetText("quote"), "Dis \"salut\"");
    EXPECT_EQ(LocalizationHelper::GetText("only_english"), "Only");
    EXPECT_TRUE(log.contains("Localization error, language = French, key = only_english"));
}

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
    LocalizationHelper::UpdateCsv(kTable);
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    LocalizationHelper::LoadRemoteLocalizationAsset();
    EXPECT_EQ(loader.loads, 1) << "offline: no load";
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Start") << "the last downloaded table again";

    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    loader.answer.reset();
    LocalizationHelper::UpdateCsv(kTable);
    LocalizationHelper::LoadRemoteLocalizationAsset();
    EXPECT_EQ(LocalizationHelper::GetText("play"), "Play") << "a failed download keeps the table in force";
}

}  // namespace
TEST_F(LocalizationHelperTest, AFormatTextFillsItsArgumentsAndABrokenOneStaysAsWritten) {
    EXPECT_EQ(LocalizationHelper::FormatText("level", {7}), "Level 7");
    engine::LogCapture log;
    EXPECT_EQ(LocalizationHelper::FormatText("broken", {7}), "Level {1}");
    EXPECT_EQ(log.count("broken"), 1);
    EXPECT_EQ(LocalizationHelper::FormatText("nothing", {7}), "");
}

}  // namespace Larkspan
