/*
 * Checks that the texts shipped with the game cover what its screens ask for. One test scans the
 * source files for quoted keys passed to text lookups and looks each up in both shipped tables.
 * The others boot the game scene with the shipped main table and look for labels that are blank or
 * show a raw key, on the menu and on the quit question. The last one tests that label checker
 * itself, since the screen tests mean nothing if it finds no faults.
 */
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/loop/Application.h"
#include "game/screens/WarningPanel.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/screens/support/ScreensFixture.h"
#include "tests/game/support/ShownTexts.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using screens_testing::ScreensFixture;

namespace {

using Larkspan::LocalizationHelper;

// Each key has to be present in both tables; having it in one is not enough.
const char* const kTables[] = {"Localization.txt", "content/localization.txt"};

std::string Shipped(const std::string& file) {
    // Reads from the shipped resources folder on disk, not from resources registered in the test
    // app.
    return engine::Files::readText((test_support::shippedResources() / file).string()).value;
}

// The keys of a shipped table with their English texts.
std::map<std::string, std::string> TableOf(const std::string& file) {
    // A new app for each table, so nothing carries over from the one before. Either file is
    // registered under the same name, the one the environment points to. The table is returned by
    // value because the app ends with this function.
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment({{"localizationCsvFile", engine::Value("Localization")}});
    engine::Resources::add("Localization", Shipped(file));
    LocalizationHelper::Initialize();
    return LocalizationHelper::GetLanguageTable();
}

// The non-empty string literals of a piece of source, in order.
std::vector<std::string> Literals(const std::string& code) {
    std::vector<std::string> out;
    // Here at stands on an opening quote. The inner loop leaves it on the closing one, so the next
    // search starts just after that and does not take it for a new opening.
    for (std::size_t at = code.find('"'); at != std::string::npos; at = code.find('"', at + 1)) {
        std::string literal;
        for (++at; at < code.size() && code[at] != '"'; ++at) {
            // Skips the backslash and keeps the character after it, so an escaped quote does not
            // end the literal. An escaped n comes out as a plain n.
            if (code[at] == '\\') ++at;
            if (at < code.size()) literal += code[at];
        }
        if (!literal.empty()) out.push_back(std::move(literal));
    }
    return out;
}

// Every key the system's code names where it asks for a text: the quoted arguments of the
// lookups and of the screens that look their arguments up (warning panel, toast, hint), with
// the source file that asks.
std::map<std::string, std::string> KeysTheCodeAsks() {
    const std::filesystem::path root = test_support::shippedResources().parent_path();
    // The match runs through the opening parenthesis, which is why the depth below starts at 1.
    const std::regex call(R"((GetText|FormatText|ShowWarningPanel|ShowToastMessage|ShowToast|ShowHintPanel|ScreenParts::Text)\s*\()");
    std::map<std::string, std::string> keys;
    for (const char* module : {"game", "online", "plugins", "framework"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / module)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string source = engine::Files::readText(entry.path().string()).value;
            for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
                // The call's arguments up to its closing parenthesis, lambdas' bodies left out.
                std::size_t at = static_cast<std::size_t>(it->position() + it->length());
                std::string arguments;
                // Ends when the depth is back to 0. For ("A", [this] { Log("x"); }) it keeps "A"
                // and the capture but not "x". The closing brace needs its own check, because the
                // brace count is already 0 when it is reached.
                for (int depth = 1, braces = 0; at < source.size() && depth > 0; ++at) {
                    const char c = source[at];
                    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                    braces += c == '{' ? 1 : c == '}' ? -1 : 0;
                    if (depth > 0 && braces == 0 && c != '}') arguments += c;
                }
                for (const std::string& literal : Literals(arguments))
                    keys.emplace(literal, entry.path().lexically_relative(root).string());
            }
        }
    }
    return keys;
}

TEST(ShippedTextsTest, EveryKeyTheCodeAsksByNameHasATextInBothShippedTables) {
    const std::map<std::string, std::string> asked = KeysTheCodeAsks();
    // The scan finds the screens' keys at all (the quit question's among them).
    ASSERT_GT(asked.size(), 20u);
    // A scan that found nothing would let the loop below pass without checking anything.
    ASSERT_EQ(asked.count("QuitAlertTitle"), 1u);
    for (const char* file : kTables) {
        SCOPED_TRACE(file);
        const std::map<std::string, std::string> table = TableOf(file);
        for (const auto& [key, source] : asked) {
            // A missing key and a key with an empty text both fail.
            auto it = table.find(key);
            EXPECT_TRUE(it != table.end() && !it->second.empty()) << key << " (asked in " << source << ") has no text";
        }
    }
}

// The game scene with the shipped table: what a player of a fresh install reads.
struct ShippedTextsScreens : ScreensFixture {
    // The table is registered and loaded before the scene boots, so the labels are filled from the
    // shipped texts from the start.
    void BootShipped() {
        Larkspan::testing::UseEnvironment({{"localizationCsvFile", engine::Value("Localization")}});
        engine::Resources::add("Localization", Shipped("Localization.txt"));
        LocalizationHelper::Initialize();
        Save().SetBool("Has_Forced_Change_Name", true);
        BootPlain();
        Frames(3);
    }
};

TEST_F(ShippedTextsScreens, TheMenuShowsNoKeyAndNoEmptyLabel) {
    BootShipped();
    const std::vector<std::string> faults = game_testing::ShownTextFaults();
    EXPECT_TRUE(faults.empty()) << game_testing::Lines(faults);
}

TEST_F(ShippedTextsScreens, TheQuitQuestionAsksInWordsAndNoLeavesTheGameRunning) {
    BootShipped();
    // Sends the back key for the coming frame; the frames after it let the game take it up and
    // open the panel.
    App().input().back(App().input().nextFrame());
    Frames(3);
    WarningPanel* panel = Hub().warningPanel.get();
    ASSERT_TRUE(panel && Shown(&panel->sceneObject())) << "the back key on the menu asks first";
    EXPECT_EQ(panel->titleText->text(), LocalizationHelper::GetText("QuitAlertTitle"));
    EXPECT_EQ(panel->contentText->text(), LocalizationHelper::GetText("QuitAlertMessage"));
    EXPECT_EQ(panel->yesText->text(), "Yes");
    EXPECT_EQ(panel->noText->text(), "No");
    EXPECT_TRUE(Shown(panel->yesButton) && Shown(panel->noButton));
    // The title and message were compared with their own lookups, which would agree even on a
    // blank text. This scan requires real words.
    const std::vector<std::string> faults = game_testing::ShownTextFaults();
    EXPECT_TRUE(faults.empty()) << game_testing::Lines(faults);

    panel->OnRejectButtonClick();
    Frames(2);
    EXPECT_FALSE(Shown(&panel->sceneObject()));
    EXPECT_FALSE(engine::Application::isQuitting());
}

// The checker itself: it names an empty label and a raw key, and passes a filled screen.
TEST_F(ShippedTextsScreens, TheCheckerNamesAnEmptyLabelAndARawKey) {
    BootShipped();
    engine::SceneObject* menu = Menu().menuObject.get();
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* shown;
        bool fault;
    };
    // Blank, all-space and key-like texts must be reported. Short labels such as "OK", "x3" and
    // "100%" must pass, though they are hardly words.
    const Case cases[] = {{"", true},          {"   ", true},     {"QuitAlertTitle", true}, {"LEVEL_NO_RECORD", true},
                          {"NoAdAvailable", true}, {"Level 3", false}, {"OK", false},           {"x3", false},
                          {"100%", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Placed under the menu, so it is part of what is shown. Expecting exactly one fault also
        // proves that the menu adds none.
        engine::SceneObject* label = engine::SceneObject::create("Probe", menu);
        label->addComponent<engine::RectTransform>();
        label->addComponent<engine::Text>()->setText(c.shown);
        const std::vector<std::string> faults = game_testing::ShownTextFaults();
        ASSERT_EQ(faults.size(), c.fault ? 1u : 0u) << game_testing::Lines(faults);
        if (c.fault) {
            EXPECT_NE(faults[0].find("/Probe:"), std::string::npos) << faults[0];
        }
        label->setActive(false);
        EXPECT_TRUE(game_testing::ShownTextFaults().empty()) << "a hidden label is not read";
        // Removed, with a frame in between, before the next case creates its own probe.
        engine::Object::destroy(label);
        Frames(1);
    }
}

}  // namespace
