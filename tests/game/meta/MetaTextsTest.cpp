/*
 * Checks that the texts the meta screens ask for exist in English and take the arguments the
 * screens fill in. A list of keys with sample arguments is put together from fixed names and two
 * enums. For each of the two shipped tables a new app loads the table as the localization
 * resource, and each key is then formatted through the localization helper. The result must not be
 * empty, must hold no open brace and must contain each argument.
 */
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/testing/TestApp.h"
#include "engine/value/EnumNames.h"
#include "game/meta/DailyQuestConfig.h"
#include "game/meta/ProgressionSetting.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/tower/support/TowerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Larkspan::LocalizationHelper;

// The path is relative to the shipped resources folder, so the test reads the real tables and not
// a copy of its own.
std::string Shipped(const std::string& file) {
    return engine::Files::readText((std::filesystem::path(tower_testing::ShippedContent().resourcesFolder) / file).string()).value;
}

// A key one of the meta screens looks up, with the arguments it fills in.
struct Asked {
    std::string key;
    std::vector<std::string> arguments;
};

// What the skin store, the skin unlocker, the mission panel and their toasts ask for.
std::vector<Asked> KeysTheScreensAsk() {
    std::vector<Asked> asked{{"NEW_SKIN", {}}, {"DISCOUNT_OFF", {"25"}}, {"Unlock_Count", {"3", "20"}}, {"NoAdAvailable", {}}};
    // The bound is inclusive and counts on PlayDailyChallenge having the highest value; a mission
    // type numbered above it would go unchecked.
    for (int type = 0; type <= static_cast<int>(DailyMissionType::PlayDailyChallenge); ++type)
        asked.push_back({"MISSION_" + DailyQuestConfig::TypeName(static_cast<DailyMissionType>(type)), {"7"}});
    // Skins of no requirement show no sentence.
    using Key = UnlockRequirementLocalizationKey;
    // Walks the values from 0 up to None, so a new sentence has to stand before None to be
    // checked.
    for (int key = 0; key < static_cast<int>(Key::None); ++key) {
        const Key sentence = static_cast<Key>(key);
        // Four sentences carry no number and are asked for without arguments; the others get a
        // sample count of 7, which must then show up in the text.
        const bool counted = sentence != Key::Default && sentence != Key::PriceRequirement && sentence != Key::EventRequirement &&
                             sentence != Key::EventTool;
        asked.push_back({std::string(engine::enumText(sentence)), counted ? std::vector<std::string>{"7"} : std::vector<std::string>{}});
    }
    return asked;
}

// The arguments go in as a braced list, so each count has its own call. Anything beyond two
// arguments would be left out here, and a key that needs three needs another case.
std::string Formatted(const Asked& asked) {
    switch (asked.arguments.size()) {
        case 0: return LocalizationHelper::GetText(asked.key);
        case 1: return LocalizationHelper::FormatText(asked.key, {asked.arguments[0]});
        default: return LocalizationHelper::FormatText(asked.key, {asked.arguments[0], asked.arguments[1]});
    }
}

// Both tables the game reads: the built-in one and the downloadable one that replaces it.
TEST(MetaTextsTest, EveryKeyTheMetaScreensAskHasAnEnglishTextThatTakesItsArguments) {
    for (const char* file : {"Localization.txt", "content/localization.txt"}) {
        SCOPED_TRACE(file);
        engine::testing::TestApp app;
        Larkspan::testing::UseEnvironment({{"localizationCsvFile", engine::Value("Localization")}});
        // The resource has to be in place under the name the setting gives before Initialize reads
        // it.
        engine::Resources::add("Localization", Shipped(file));
        LocalizationHelper::Initialize();
        ASSERT_EQ(LocalizationHelper::CurrentLanguage(), "English");
        for (const Asked& asked : KeysTheScreensAsk()) {
            SCOPED_TRACE(asked.key);
            const std::string text = Formatted(asked);
            EXPECT_FALSE(text.empty());
            // Formatting replaces {0} and {1}, so a brace left over means the text wants more
            // arguments than the screen passes.
            EXPECT_EQ(text.find('{'), std::string::npos) << text << ": a placeholder left unfilled";
            for (const std::string& argument : asked.arguments) EXPECT_NE(text.find(argument), std::string::npos) << text;
        }
    }
}

}  // namespace
