/*
 * Plays one player's way through the skin system on a headless app: three wins unlock and equip a
 * level-count skin, then gems buy a price skin. The fixture lays out the shipped skins as content
 * files and flight rows, boots, and waits until the skin data and the new UI scene are there. The
 * test then drives ProgressionManager directly, compares the previewed model with each newly worn
 * skin, and ends by reading the wallet and the worn skin back from the save data. Each stage
 * starts from the state the one before it left, so the order matters.
 */
#include "engine/scene/Scene.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/SkinContent.h"
#include "game/template/SceneLoader.h"
#include "tests/game/support/StartupFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;

// The app started headless with the shipped skins and their table, then the skin road played as
// the win screen and the store walk it: a level-count skin over three wins, then a gem skin.
struct SkinRoad : game_testing::StartupFixture {
    ProgressionManager* skins = nullptr;

    void SetUp() override {
        StartupFixture::SetUp();
        const auto& shipped = SkinContent::Shipped();
        Content(R"("Init": {"kind": "scene"}, "Game": {"kind": "scene"}, "Game_newUI": {"kind": "scene"},
                   "ProgressionList": {"kind": "data", "file": "skins.json", "type": "ProgressionList"},)" +
                SkinContent::CatalogueEntries(shipped));
        Write("content/skins.json", SkinContent::ListFileText(shipped));
        // The wait below ends on "Game_newUI" and not on "Game", so the new UI switch goes in
        // beside the one Customization row per skin.
        std::vector<FlightRow> rows{{"EnableFeatures", "pk_id=EnableNewUi;value=True;"}};
        for (const std::string& row : SkinContent::CustomizationRows(shipped)) rows.push_back({"Customization", row});
        game_testing::UseBuiltInFlight(rows);
        Boot();
        // The loader may not exist in the first frames, so it is tested for null before its flag
        // is read.
        ASSERT_TRUE(RunUntil([] {
            auto* loader = Orchard::SceneLoader::instance();
            return loader && loader->isSkinDataLoaded && engine::SceneManager::activeScene().name() == "Game_newUI";
        }));
        skins = ProgressionManager::Instance();
        ASSERT_NE(skins, nullptr);
    }

    // What a won level does for the level-count skin on the win screen: one step of progress,
    // and at the target the skin is unlocked and worn.
    void Win(int skin) {
        PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(PlayerPrefsProperties::CurrentLevelLockSkinProgress() + 1);
        // Readiness is worked out from the counter just raised, so the update must follow the
        // increment. With a target of 3, wins 1 and 2 skip the branch and win 3 takes it.
        skins->UpdateReadyState(skin);
        if (skins->CheckReadyState(skin)) {
            skins->UnlockSkin(skin);
            skins->SetCurrentUsedSkinIndex(skin);
        }
        app.runFrames(5);
    }
    // Asks the preview for the worn skin and runs frames until loading ends. The returned
    // reference is to the controller's own key, so compare it before the next model change.
    const std::string& ShownModel() {
        ModelPreviewController* preview = ModelPreviewController::instance();
        preview->ChangeModel(skins->CurrentUsedSkinIndex());
        EXPECT_TRUE(RunUntil([&] { return !preview->IsLoading(); }));
        EXPECT_TRUE(preview->previewModel) << preview->modelKey;
        return preview->modelKey;
    }
};

TEST_F(SkinRoad, ALevelSkinOverThreeWinsThenAGemSkinBoughtWithExactlyEnoughGems) {
    ASSERT_EQ(skins->ProgressionSettings().size(), SkinContent::Shipped().size());
    EXPECT_TRUE(skins->CheckUnlockState(0)) << "the plain ball is free";
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 0);

    int level = -1;
    std::optional<ProgressionInfo> offer = skins->GetNextLevelProgressionKey(level);
    ASSERT_TRUE(offer);
    // The index written by the manager is used both as a skin id and as a position in the shipped
    // list, so the two orders have to agree.
    const SkinContent::Skin& levelSkin = SkinContent::Shipped()[static_cast<std::size_t>(level)];
    EXPECT_EQ(levelSkin.requirement, UnlockRequirement::LevelCount);
    EXPECT_EQ(offer->RequirementValue, 3);
    for (int win = 1; win <= 3; ++win) {
        SCOPED_TRACE(win);
        Win(level);
        EXPECT_EQ(skins->GetProgressInfo(level).ProgressionText, std::to_string(win) + "/3");
        EXPECT_EQ(skins->CheckUnlockState(level), win == 3);
    }
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), level);
    EXPECT_EQ(skins->CurrentUsedSkinProgressionSetting()->NameKey, levelSkin.nameKey);
    EXPECT_EQ(ShownModel(), levelSkin.nameKey);
    int next = -1;
    skins->GetNextLevelProgressionKey(next);
    EXPECT_NE(next, level) << "the road moves on to the next level skin";

    const SkinContent::Skin* gem = nullptr;
    for (const auto& skin : SkinContent::Shipped())
        if (!gem && skin.requirement == UnlockRequirement::Price) gem = &skin;
    ASSERT_NE(gem, nullptr);
    // Readiness is not read from the live balance, so it is updated after each change. For a price
    // of 300 the balance goes from 299, not ready, to exactly 300, ready.
    GameCurrencyManager::SetCurrencyAmount(gem->price - 1);
    skins->UpdateReadyState(gem->id);
    EXPECT_FALSE(skins->CheckReadyState(gem->id)) << "one gem short";
    GameCurrencyManager::AddCurrencyAmount(1);
    skins->UpdateReadyState(gem->id);
    ASSERT_TRUE(skins->CheckReadyState(gem->id));
    // Created only after the top-up, so that the purchase is the one change it records.
    game_testing::PostRecorder<CurrencyAmountChangeEvent> wallet;
    std::vector<bool> answers;
    skins->BuySkin(gem->id, [&](bool bought) { answers.push_back(bought); });
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    ASSERT_EQ(wallet.posted.size(), 1u);
    EXPECT_EQ(wallet.posted[0].DeltaAmount, -gem->price);
    EXPECT_TRUE(skins->CheckUnlockState(gem->id));
    skins->SetCurrentUsedSkinIndex(gem->id);
    EXPECT_EQ(ShownModel(), gem->nameKey);
    app.runFrames(2);
    // The default of -1 tells a balance that was never saved from a saved 0.
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().GetInt("Currency_Amount", -1), 0);
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().GetInt(ProgressionManager::EQUIPPED_KEY, -1), gem->id);
}

}  // namespace
