/*
 * Checks the generated skins from the seed to the moving model. Generate turns a seed into a list
 * of Skin entries, Shipped gives the list the game uses, and SkinContent writes such a list out as
 * the list file, the customization rows, the localization table and the catalogue entries. The
 * first tests compare these texts with the files in the game's resources, or read them back. The
 * SkinModels tests put the entries into a catalogue, load each model by its nameKey and play its
 * animator through bouncing, falling and the preview stage.
 */
#include "game/meta/SkinContent.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/core/HtmlColor.h"
#include "engine/core/SceneObject.h"
#include "engine/csv/Csv.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/render/MeshRenderer.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/SkinModelInfo.h"
#include "game/meta/StateMachineBehaviour/CharacterIdleBehaviour.h"
#include "game/meta/StateMachineBehaviour/ItemIdleBehaviour.h"
#include "game/tower/SkinAnimationEventSender.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/support/ShippedResources.h"

#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using Skin = SkinContent::Skin;

std::string Shipped(const std::string& file) {
    // Read as binary so that line endings survive the exact comparisons. A file that cannot be
    // opened gives an empty text and no error here; the caller's comparison or parse has to notice
    // it.
    std::ifstream in(test_support::shippedResources() / file,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Regenerate with scripts/generate-skins.sh when these fail after a change to the generator.
TEST(SkinContentTest, TheShippedListAndRowsAreWhatTheGeneratorMakes) {
    // With == inside EXPECT_TRUE a mismatch reports just false and does not print two whole files.
    EXPECT_TRUE(Shipped("content/skins/ProgressionList.json") == SkinContent::ListFileText(SkinContent::Shipped()));
    auto flight = engine::Json::parse(Shipped("flight.txt"));
    ASSERT_TRUE(flight.ok());
    std::vector<std::string> rows;
    for (const engine::Value& row : (*flight)["result"]["summaryData"].asList())
        if (row["dataType"].asText() == "Customization") rows.push_back(row["dataValue"].asText());
    // The order and number of the rows count as well, so an extra or moved skin row fails here.
    EXPECT_EQ(rows, SkinContent::CustomizationRows(SkinContent::Shipped()));
}

// Both tables the game reads: the built-in one and the downloadable one that replaces it.
TEST(SkinContentTest, TheShippedLocalizationTablesNameEverySkin) {
    for (const char* file : {"Localization.txt", "content/localization.txt"}) {
        SCOPED_TRACE(file);
        const std::string table = Shipped(file);
        // The shipped table is fed back in as its own input: if the skins are up to date,
        // rewriting it must give the same text.
        EXPECT_TRUE(table == SkinContent::LocalizationText(SkinContent::Shipped(), table)) << "regenerate the skins";
        std::map<std::string, std::string> names;
        for (const engine::CsvRow& row : engine::readCsv(table))
            if (row.size() > 1) names[row[0]] = row[1];
        // A key missing from the table reads as an empty name through operator[], so the
        // comparison fails and nothing is read out of bounds.
        for (const Skin& skin : SkinContent::Shipped()) EXPECT_EQ(names[skin.nameKey], SkinContent::DisplayName(skin));
    }
    EXPECT_EQ(SkinContent::DisplayName(SkinContent::Shipped()[0]), "Ball");
}

TEST(SkinContentTest, TheSkinNamesTakeThePlaceOfTheSkinRowsAndLeaveTheOthers) {
    const std::vector<Skin> skins = SkinContent::Generate({7});
    std::vector<std::string> skinKeys;
    for (const Skin& skin : skins) skinKeys.push_back(skin.nameKey);
    // Builds the expected key order: the rows before the skins, then every generated skin, then
    // the rows after. In the first case that is Key, PLAY, the skins, DISCOUNT_OFF, with Skin_Gone
    // no longer there.
    auto keysWith = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), skinKeys.begin(), skinKeys.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> keys;
        std::size_t languages;
    };
    // Where the table has no skin rows, the skins go right below the header, ahead of Loading.
    // With no table at all, a header with one language is made.
    const Case cases[] = {
        {"skin rows in the middle, one of a skin no longer made",
         "Key,English,French\nPLAY,Play,Jouer\nSkin_Gone,Gone,Parti\nSkin_Ball,Ball,Balle\n"
         "DISCOUNT_OFF,\"{0}% off, now\",\"-{0}%\"\n",
         keysWith({"Key", "PLAY"}, {"DISCOUNT_OFF"}), 2},
        {"no skin rows", "Key,English\nLoading,Loading...\n", keysWith({"Key"}, {"Loading"}), 1},
        {"no table", "", keysWith({"Key"}, {}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = SkinContent::LocalizationText(skins, c.table);
        const std::vector<engine::CsvRow> rows = engine::readCsv(text);
        std::vector<std::string> keys;
        // An empty row has no first cell to read, so it is noted as an empty key and shows up in
        // the comparison.
        for (const engine::CsvRow& row : rows) keys.push_back(row.empty() ? "" : row[0]);
        EXPECT_EQ(keys, c.keys);
        for (const engine::CsvRow& row : rows) {
            // Two languages mean three cells, the key included; the skin rows must be as wide as
            // the table they are put into.
            ASSERT_EQ(row.size(), c.languages + 1) << row[0];
            const std::string prefix = SkinContent::KEY_PREFIX;
            // Searching backwards from position 0 matches only at the very start, so this skips
            // the rows that are not skins.
            if (row[0].rfind(prefix, 0) != 0) continue;
            for (std::size_t language = 1; language < row.size(); ++language)
                EXPECT_EQ(row[language], row[0].substr(prefix.size())) << "the name in every language";
        }
        EXPECT_EQ(SkinContent::LocalizationText(skins, text), text) << "a second pass changes nothing";
    }
    // The first case again, for the cell with a comma in it: its quotes must be written back, or
    // the row would split into four cells.
    const std::vector<engine::CsvRow> kept = engine::readCsv(SkinContent::LocalizationText(skins, cases[0].table));
    EXPECT_EQ(kept.back(), (engine::CsvRow{"DISCOUNT_OFF", "{0}% off, now", "-{0}%"}));
}

TEST(SkinContentTest, TheCatalogueNamesEveryGeneratedModel) {
    auto catalogue = engine::Json::parse(Shipped("content/catalogue.json"));
    ASSERT_TRUE(catalogue.ok());
    for (const Skin& skin : SkinContent::Shipped()) {
        // The default skin has id 0 and is passed over here and in the model tests.
        if (skin.id == 0) continue;
        SCOPED_TRACE(skin.nameKey);
        const engine::Value& entry = (*catalogue)["assets"][skin.nameKey];
        EXPECT_EQ(entry["kind"].asText(), "template");
        EXPECT_EQ(entry["builder"].asText(), SkinContent::MODEL_BUILDER);
    }
}

TEST(SkinContentTest, EverySeedGivesEveryUnlockKindWithNamesOfItsOwn) {
    for (std::uint32_t seed : {24u, 7u, 123456u}) {
        SCOPED_TRACE(seed);
        const auto skins = SkinContent::Generate({seed});
        const auto again = SkinContent::Generate({seed});
        EXPECT_EQ(SkinContent::ListFileText(skins), SkinContent::ListFileText(again)) << "the seed decides";
        // An assertion that stops the test, because the first skin is read straight after it.
        ASSERT_EQ(skins.size(), 12u);
        EXPECT_EQ(skins[0].nameKey, SkinContent::DEFAULT_SKIN);
        EXPECT_EQ(skins[0].requirement, UnlockRequirement::Default);
        std::set<std::string> names;
        std::set<UnlockRequirement> kinds;
        std::vector<int> levelOrder;
        for (std::size_t i = 0; i < skins.size(); ++i) {
            // The id is also the place in the list, so ids start at 0 and have no gaps.
            EXPECT_EQ(skins[i].id, static_cast<int>(i));
            // The key doubles as the asset key of the model, so it must not look like a path or a
            // file name.
            EXPECT_EQ(skins[i].nameKey.find_first_of("/\\."), std::string::npos);
            names.insert(skins[i].nameKey);
            kinds.insert(skins[i].requirement);
            if (skins[i].requirement == UnlockRequirement::Price) {
                EXPECT_GT(skins[i].price, 0);
            }
            // An order of zero or less means that the skin has no place in the level sequence.
            if (skins[i].unlockOrder > 0) levelOrder.push_back(skins[i].unlockOrder);
        }
        EXPECT_EQ(names.size(), skins.size());
        // Compared as whole sets, so a missing kind fails and so does one that is not listed here.
        EXPECT_EQ(kinds, (std::set<UnlockRequirement>{UnlockRequirement::Default, UnlockRequirement::AdsCount,
                                                     UnlockRequirement::LevelCount, UnlockRequirement::DailyLevelCount,
                                                     UnlockRequirement::ConsecutiveDays, UnlockRequirement::Score,
                                                     UnlockRequirement::Price}));
        // The orders are collected in list order, so they must rise from 1 without a gap or a
        // repeat.
        EXPECT_EQ(levelOrder, (std::vector<int>{1, 2, 3}));
    }
    // Without this a generator that ignored its seed would pass the loop above.
    EXPECT_NE(SkinContent::ListFileText(SkinContent::Generate({7})), SkinContent::ListFileText(SkinContent::Generate({24})));
}

TEST(SkinContentTest, TheListReadsBackAsTheSkinRecords) {
    auto list = engine::Json::parse(SkinContent::ListFileText(SkinContent::Shipped()));
    ASSERT_TRUE(list.ok());
    const auto& records = (*list)["progressions"].asList();
    // Stops on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(records.size(), SkinContent::Shipped().size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Skin& skin = SkinContent::Shipped()[i];
        auto setting = ProgressionSetting::FromValue(records[i]);
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(setting->Id, skin.id);
        EXPECT_EQ(setting->NameKey, skin.nameKey);
        EXPECT_EQ(setting->isHumanoidCharacter, skin.shape == SkinContent::Shape::Critter);
        EXPECT_EQ(setting->StrikeEffectKey(), SkinContent::DEFAULT_TRAIL);
        ASSERT_NE(setting->Icon, nullptr);
        // A picture of the skin as it looks, its body's colour on most of it.
        ASSERT_TRUE(setting->Icon->texture);
        // More than 40 percent of the picture must show the body's colour, which leaves room for
        // shading and other parts.
        EXPECT_GT(game_testing::ShareShowing(*setting->Icon, skin.body), 0.4f) << skin.nameKey;
        // Shaded or faceted, not one flat colour: a gem's four facets at the least.
        std::set<uint32_t> tones;
        // Collects the distinct colours of the visible pixels, each packed into one number: red
        // 255, green 128, blue 0 becomes 0xFF8000. Fully transparent pixels are left out, since
        // their colour is never seen.
        for (const engine::Color32& p : setting->Icon->texture->pixels32())
            if (p.a) tones.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
        EXPECT_GE(tones.size(), 4u) << skin.nameKey;
    }
}

struct SkinModels : engine::testing::ContentFixture {
    void SetUp() override {
        std::string entries = SkinContent::CatalogueEntries(SkinContent::Shipped());
        // Listed with the right builder but without a skin behind it, so its load gets as far as
        // the builder and fails there, not at the catalogue.
        entries += R"(, "Skin_Nobody": {"kind": "template", "builder": "SkinModel"})";
        catalogue(entries);
        initialize();
    }
    // The skin's model, made from its template and awake; none (with the failure) when it does not load.
    engine::SceneObject* Model(const Skin& skin) {
        // The handle stays in loads until TearDown, which keeps the template loaded while its copy
        // is in use. The reference holds only within this call, as a later one may move the
        // vector's elements.
        auto& handle = loads.emplace_back(engine::Assets::loadTemplate(skin.nameKey));
        if (!wait(handle) || !handle.succeeded()) {
            ADD_FAILURE() << skin.nameKey << " does not load: " << handle.error();
            return nullptr;
        }
        // The copy belongs to the caller, which destroys it before it goes on to the next skin.
        engine::SceneObject* model = engine::SceneObject::instantiate(*handle.result());
        model->setActive(true);
        return model;
    }
    void TearDown() override {
        for (auto& handle : loads) handle.release();
    }
    std::vector<engine::AssetHandle<engine::Handle<engine::SceneObject>>> loads;
};

TEST_F(SkinModels, EveryModelIsMadeInCodeAndIdlesOnThePreviewStage) {
    std::set<SkinContent::Shape> shapes;
    for (const Skin& skin : SkinContent::Shipped()) {
        if (skin.id == 0) continue;
        SCOPED_TRACE(skin.nameKey);
        engine::SceneObject* model = Model(skin);
        ASSERT_NE(model, nullptr);
        auto* info = model->getComponent<SkinModelInfo>();
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->ModelTransform);
        EXPECT_NE(info->ModelTransform->getComponent<engine::MeshRenderer>(), nullptr);
        // The body is the ball the player (and the play bot) watches, whatever its shape.
        auto* body = info->ModelTransform->getComponent<engine::MeshFilter>();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->mesh(), nullptr);
        EXPECT_EQ(body->mesh()->name(), "Ball");
        auto* animator = model->getComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        const bool humanoid = skin.shape == SkinContent::Shape::Critter;
        // Exactly one of the two idle scripts must be present: a critter has the character's, any
        // other shape has the item's, along with the jump states.
        EXPECT_EQ(animator->getStateScript<CharacterIdleBehaviour>() != nullptr, humanoid);
        EXPECT_EQ(animator->getStateScript<ItemIdleBehaviour>() != nullptr, !humanoid);
        for (const char* jump : {"Jump2", "Jump3", "Jump4", "Jump5"}) EXPECT_EQ(animator->hasState(jump), !humanoid);
        app.runFrames(3);
        EXPECT_TRUE(animator->currentStateInfo().isName("Bounce")) << "on the ball it bounces";
        animator->setBool("Preview", true);
        // Half a second at 60 frames a second for the change to the preview. An item may already
        // be in a hop by then, so a jump state is accepted next to Idle.
        app.runFrames(30);
        engine::AnimatorStateInfo state = animator->currentStateInfo();
        EXPECT_TRUE(state.isName("Idle") || state.name().rfind("Jump", 0) == 0) << state.name();
        // Items hop now and then and land again; critters stand.
        float highest = 0, lowest = 1;
        // Six seconds in steps of 1/60. The highest point starts at 0 and the lowest at 1, so both
        // are soon replaced by real heights.
        for (int frame = 0; frame < 60 * 6; ++frame) {
            app.step(1.0 / 60);
            float y = info->ModelTransform->transform().localPosition().y;
            highest = std::max(highest, y);
            lowest = std::min(lowest, y);
        }
        // The comparison works both ways: an item has to rise above 0.05, and a critter must not.
        EXPECT_EQ(highest > 0.05f, !humanoid) << highest;
        EXPECT_LT(lowest, 0.001f);
        shapes.insert(skin.shape);
        engine::Object::destroy(model);
    }
    EXPECT_GE(shapes.size(), 3u) << "the shipped skins look different";
}

// Released on the ball the model bounces, and the end of each bounce is its touch-down, which the
// ball's hit burst answers; falling, and idling on the preview stage, it never touches down.
TEST_F(SkinModels, OnTheBallEachBounceEndsInATouchDownAndNothingElseTouchesDown) {
    for (const Skin& skin : SkinContent::Shipped()) {
        if (skin.id == 0) continue;
        SCOPED_TRACE(skin.nameKey);
        engine::SceneObject* model = Model(skin);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->getComponent<SkinAnimationEventSender>(), nullptr);
        // Points into the model, so it must not be used once the model is destroyed at the end of
        // the loop.
        engine::Transform& body = model->getComponent<SkinModelInfo>()->ModelTransform->transform();
        auto* animator = model->getComponent<engine::Animator>();
        std::vector<float> touchDowns;
        // Its address, together with this, identifies the listener: the same pair is given again
        // below to take it off, with an empty function.
        const char tag = 0;
        Larkspan::EventCenter::RegisterEvent<OnModelHitGround>(
            Larkspan::EventCallback(this, &tag, [&] { touchDowns.push_back(body.localPosition().y); }));
        float highest = 0;
        // Three bounces of half a second.
        for (int frame = 0; frame < 115; ++frame) {
            app.step(1.0 / 60);
            highest = std::max(highest, body.localPosition().y);
        }
        EXPECT_EQ(touchDowns.size(), 3u);
        for (float y : touchDowns) EXPECT_LT(y, 0.02f) << "on the ground when it touches down";
        EXPECT_GT(highest, 0.05f) << "up in the air between";
        // Emptied here so that the check at the end covers just the fall and the preview, not the
        // bounces.
        touchDowns.clear();
        animator->setBool("Down", true);
        app.runFrames(60);
        EXPECT_TRUE(animator->currentStateInfo().isName("Fall"));
        EXPECT_LT(body.localPosition().y, 0.001f);
        // The fall is switched off before the preview is switched on, so that the three seconds
        // below are spent idling on the stage.
        animator->setBool("Down", false);
        animator->setBool("Preview", true);
        for (int frame = 0; frame < 180; ++frame) app.step(1.0 / 60);
        EXPECT_TRUE(touchDowns.empty()) << "pressed and on the preview stage";
        // The listener refers to touchDowns and body, which end with this round of the loop, so it
        // has to be gone before the next skin bounces.
        Larkspan::EventCenter::UnregisterEvent<OnModelHitGround>(Larkspan::EventCallback(this, &tag, {}));
        engine::Object::destroy(model);
    }
}

TEST_F(SkinModels, AKeyWithoutAGeneratedSkinFailsItsLoad) {
    engine::LogCapture log;
    auto handle = engine::Assets::loadTemplate("Skin_Nobody");
    // The wait also ends for a load that fails, so success is asked for separately on the next
    // line.
    ASSERT_TRUE(wait(handle));
    EXPECT_FALSE(handle.succeeded());
    EXPECT_NE(handle.error().find("no generated skin is named Skin_Nobody"), std::string::npos) << handle.error();
}

}  // namespace
