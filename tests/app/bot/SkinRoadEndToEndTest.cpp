/*
 * Plays the whole game through the bot, from the bootstrap scene to a saved purchase. The fixture
 * prepares the environment, table rows, ads client, services and scenes, then boots; the test wins
 * three levels, follows the skin bar to the unlock, wears the skin and later buys another with
 * gems. What the player wears is judged from the materials in the collected render frame as well
 * as from the progression state. The steps build on one another: the skin worn after the third win
 * is the one expected to be still equipped after the purchase.
 */
#include "app/bot/TowerRun.h"

#include "ads/manager/AdsManager.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModel.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/SkinContent.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/tower/PlayerHitParticle.h"
#include "game/tower/PlayerModelController.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

engine::testing::TestAppOptions Options() {
    engine::testing::TestAppOptions options;
    options.resourcesFolder = test_support::shippedResources().string();
    return options;
}

// The whole game as ./play runs it with the second generation of screens ("EnableNewUi" on),
// offline on the virtual clock, with the shipped skins and their table: the bot wins levels, the
// win screen's skin bar moves the first level-count skin on and unlocks it, and the player wears
// it from the popup; later a gem skin is bought with exactly its price.
struct SkinRoadEndToEndTest : ::testing::Test {
    // Declared before the bot's run, which takes this app's input while it is being constructed;
    // members are initialised in the order of their declaration.
    engine::testing::TestApp app{Options()};
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    bot::TowerRun run{app.input(), [this] { app.step(); }};
    ProgressionManager* skins = nullptr;

    SkinRoadEndToEndTest() {
        // The shipped built-in localization table, as the shipped configuration names it.
        Larkspan::testing::UseEnvironment(
            {{"isDebugBuild", engine::Value(true)}, {"localizationCsvFile", engine::Value("Localization")}});
        // One row turns the new screens on, and the shipped skins add their own rows to the same
        // list, so the skin table and the skin content come from one source.
        std::vector<game_testing::FlightRow> rows{{"EnableFeatures", "pk_name=EnableNewUi;value=1;"}};
        for (const std::string& row : SkinContent::CustomizationRows(SkinContent::Shipped())) rows.push_back({"Customization", row});
        game_testing::UseBuiltInFlight(rows);
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        // Booting comes last, so the first scene starts with everything above already in place.
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }

    // The materials the frame draws the ball's model with.
    static std::vector<std::string> WornLook() {
        engine::RenderFrame frame;
        engine::RenderModel::collect(frame);
        // With no player model the pointer stays null, no object on the way up matches it, and the
        // list comes back empty.
        const engine::SceneObject* ball = PlayerModelController::Instance ? &PlayerModelController::Instance->sceneObject() : nullptr;
        std::vector<std::string> materials;
        for (const engine::MeshDraw& draw : frame.meshes) {
            if (!draw.material || !draw.renderer) continue;
            // The drawn mesh may sit at any depth below the ball, so the climb goes through all
            // its parents; the ball can occur only once on that path, so a draw adds its material
            // once at most.
            for (const engine::SceneObject* o = &draw.renderer->sceneObject(); o; o = o->parent())
                if (o == ball) materials.push_back(draw.material->name());
        }
        return materials;
    }
    static bool Wears(const SkinContent::Skin& skin) {
        const std::vector<std::string> look = WornLook();
        // Only the first collected material decides, and the empty check has to come before
        // front().
        return !look.empty() && look.front() == skin.nameKey + "_Body";
    }
};

TEST_F(SkinRoadEndToEndTest, ThreeWonLevelsUnlockTheLevelSkinWornOnTheBallThenAGemSkinIsBoughtWithItsPrice) {
    ASSERT_TRUE(run.WaitForGame());
    ASSERT_EQ(engine::SceneManager::activeScene().name(), "Game_newUI");
    skins = ProgressionManager::Instance();
    ASSERT_NE(skins, nullptr);
    // The id found below is used as an index into the shipped list, so the two must be of equal
    // size.
    ASSERT_EQ(skins->ProgressionSettings().size(), SkinContent::Shipped().size());
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 0);
    int id = -1;
    ASSERT_TRUE(skins->GetNextLevelProgressionKey(id));
    const SkinContent::Skin& levelSkin = SkinContent::Shipped()[static_cast<std::size_t>(id)];
    ASSERT_EQ(levelSkin.requirement, UnlockRequirement::LevelCount);
    // The three wins and three percentages below are written for exactly this requirement.
    ASSERT_EQ(levelSkin.requirementValue, 3);
    EXPECT_FALSE(WornLook().empty());
    EXPECT_FALSE(Wears(levelSkin)) << "the plain ball first";

    // The bar's text after each win, rounded: 1/3 is 33%, 2/3 is 67%, 3/3 is 100%.
    const char* const percent[] = {"33%", "67%", "100%"};
    for (int win = 1; win <= 3; ++win) {
        SCOPED_TRACE(win);
        // The first level is already there once WaitForGame() succeeds; only the second and third
        // have to be asked for.
        if (win > 1) { ASSERT_TRUE(run.NextLevel()); }
        auto result = run.PlayLevel();
        ASSERT_TRUE(result) << "the level did not end";
        ASSERT_TRUE(result->won) << bot::TowerRun::Describe(*result);
        EXPECT_EQ(result->mode, LevelMode::Normal);
        // The bar fills for a second, then the preview shows the skin.
        run.Frames(90);
        EXPECT_TRUE(run.Screen().Shows(percent[win - 1]));
        if (win < 3) {
            // These hold only before the last win: after the first the text is "1/3", the skin is
            // still locked and no popup shows.
            EXPECT_EQ(skins->GetProgressInfo(id).ProgressionText, std::to_string(win) + "/3");
            EXPECT_FALSE(skins->CheckUnlockState(id));
            EXPECT_FALSE(run.Screen().Shows("NEW SKIN!"));
        }
    }
    EXPECT_TRUE(skins->CheckUnlockState(id));
    EXPECT_EQ(PlayerPrefsProperties::CurrentLevelLockSkinProgress(), 0) << "the next level skin starts from 0";
    EXPECT_TRUE(run.Screen().Shows("NEW SKIN!"));
    EXPECT_TRUE(run.Screen().Shows(SkinContent::DisplayName(levelSkin))) << "its name, not its key";
    EXPECT_EQ(ModelPreviewController::instance()->modelKey, levelSkin.nameKey);
    ASSERT_TRUE(run.Press("WEAR IT"));
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), id);
    // The equipped index is checked at once, but the look is read from the renderers, so the game
    // gets two frames first.
    run.Frames(2);
    EXPECT_TRUE(Wears(levelSkin));

    // The next game plays with the skin on the ball, which touches down on its ring.
    ASSERT_TRUE(run.NextLevel());
    EXPECT_TRUE(Wears(levelSkin));
    // Looked up only after NextLevel(), so that it belongs to the game now being played.
    auto* hit = engine::SceneObject::findObjectOfType<PlayerHitParticle>();
    ASSERT_NE(hit, nullptr);
    bool touchedDown = false;
    for (int frame = 0; frame < 90 && !touchedDown; ++frame) {
        run.Frames(1);
        // The pool may not exist yet, so it is tested anew each frame; one active copy is enough,
        // and the flag then ends the loop before its 90 frames are up.
        if (hit->hitParticlePool)
            for (auto& copy : hit->hitParticlePool->PooledObjects()) touchedDown = touchedDown || copy->activeSelf();
    }
    EXPECT_TRUE(touchedDown) << "the worn skin's bounce lands with the hit burst";

    const SkinContent::Skin* gem = nullptr;
    // Takes the first skin with a price in shipped order, which need not be the cheapest.
    for (const auto& skin : SkinContent::Shipped())
        if (!gem && skin.requirement == UnlockRequirement::Price) gem = &skin;
    ASSERT_NE(gem, nullptr);
    // One gem short, then exactly enough: the ready state is refreshed by hand after each change
    // of the wallet, and the purchase must leave 0.
    GameCurrencyManager::SetCurrencyAmount(gem->price - 1);
    skins->UpdateReadyState(gem->id);
    EXPECT_FALSE(skins->CheckReadyState(gem->id)) << "one gem short";
    GameCurrencyManager::AddCurrencyAmount(1);
    skins->UpdateReadyState(gem->id);
    ASSERT_TRUE(skins->CheckReadyState(gem->id));
    // Created after the gem was added, so the single event it is expected to hold is the
    // purchase's own.
    game_testing::PostRecorder<CurrencyAmountChangeEvent> wallet;
    std::vector<bool> answers;
    skins->BuySkin(gem->id, [&](bool bought) { answers.push_back(bought); });
    // No frame has run since the call, so the answer has to arrive before BuySkin() returns, and
    // just once.
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    ASSERT_EQ(wallet.posted.size(), 1u);
    EXPECT_EQ(wallet.posted[0].DeltaAmount, -gem->price);
    EXPECT_TRUE(skins->CheckUnlockState(gem->id));
    run.Frames(2);
    Larkspan::SaveDataHelper& save = Larkspan::SaveDataHelper::Instance();
    // The fallbacks -1 and false differ from the expected values, so a key that was not saved
    // fails the check.
    EXPECT_EQ(save.GetInt("Currency_Amount", -1), 0);
    EXPECT_TRUE(save.GetBool(ProgressionManager::OWNED_KEY + std::to_string(gem->id), false));
    EXPECT_EQ(save.GetInt(ProgressionManager::EQUIPPED_KEY, -1), id) << "buying does not wear it";
}

}  // namespace
