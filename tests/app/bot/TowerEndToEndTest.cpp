#include "app/bot/TowerRun.h"

#include "ads/manager/AdsManager.h"
#include "app/bot/SkinShopper.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

std::string ShippedResources() {
    return test_support::shippedResources().string();
}

engine::testing::TestAppOptions Options() {
    engine::testing::TestAppOptions options;
    options.resourcesFolder = ShippedResources();
    return options;
}

// The whole game as ./play runs it, offline on the virtual clock, with the shipped content and a
// scripted ads client: the start-up into the game scene, then the bot at the finger.
struct TowerEndToEndTest : ::testing::Test {
    engine::testing::TestApp app{Options()};
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    bot::TowerRun run{app.input(), [this] { app.step(); }};

    TowerEndToEndTest() {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }
};

TEST_F(TowerEndToEndTest, TheBotWinsTheFirstTenLevelsSpendsItsGemsOnASkinAndTheSaveKeepsThem) {
    ASSERT_TRUE(run.WaitForGame());
    std::vector<bot::LevelResult> normal;
    std::vector<bot::SkinPurchase> bought;
    int balance = GameCurrencyManager::CurrencyAmount();
    for (int played = 0; played < 14 && normal.size() < 10; ++played) {
        if (played > 0) {
            ASSERT_TRUE(run.NextLevel());
            // Between levels, as ./play does.
            if (auto purchase = bot::BuyAffordableSkin()) bought.push_back(*purchase);
            balance = GameCurrencyManager::CurrencyAmount();
        }
        auto result = run.PlayLevel();
        ASSERT_TRUE(result) << "level " << normal.size() + 1 << " did not end";
        EXPECT_TRUE(result->won) << bot::TowerRun::Describe(*result);
        if (result->mode == LevelMode::Normal) {
            EXPECT_EQ(result->level, static_cast<int>(normal.size()) + 1);
            EXPECT_EQ(GameCurrencyManager::CurrencyAmount() - balance, 50) << "a won level pays its reward";
            normal.push_back(*result);
        }
    }
    // Five levels and the currency level before level 6 pay for the cheapest gem skin.
    ASSERT_FALSE(bought.empty());
    EXPECT_EQ(bought.front().price, 300);
    EXPECT_EQ(ProgressionManager::Instance()->CurrentUsedSkinIndex(), bought.back().skin);
    EXPECT_TRUE(ProgressionManager::Instance()->CheckUnlockState(bought.front().skin));
    ASSERT_EQ(normal.size(), 10u);
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), 11);
    const int score = Larkspan::SaveDataHelper::Instance().GetInt("playerScore", 0);
    EXPECT_EQ(score, normal.back().score);
    // What the save file holds after a restart of the app.
    app.restart();
    Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), 11);
    EXPECT_EQ(Larkspan::SaveDataHelper::Instance().GetInt("playerScore", 0), score);
    EXPECT_GE(PlayerPrefsProperties::GameCount(), 10);
}

TEST_F(TowerEndToEndTest, ALossOnPurposeIsOfferedTheReviveWithAVideoReadyAndRevivesOnce) {
    ads->rewardedReady = true;
    ASSERT_TRUE(run.WaitForGame());
    // A first level gives the running score the revive asks for.
    auto first = run.PlayLevel();
    ASSERT_TRUE(first && first->won);
    ASSERT_GE(first->score, GameController::minReviveScore);
    ASSERT_TRUE(run.NextLevel());
    run.Bot().LoseOnPurpose();
    int offers = 0;
    auto second = run.PlayLevel(60000, [&] {
        ++offers;
        // The revive button of the losing screen, and the video watched to its end.
        EXPECT_TRUE(run.Press("REVIVE"));
        EXPECT_EQ(ads->CallCount("ShowRewardedVideoAd"), 1);
        ads->FinishRewardedVideo(true);
        app.step();
        EXPECT_TRUE(GameController::instance->revived);
        EXPECT_TRUE(PlayerController::instance->isEnabled);
        return true;
    });
    ASSERT_TRUE(second);
    EXPECT_EQ(offers, 1) << bot::TowerRun::Describe(*second);
    EXPECT_TRUE(second->revived);
    // After the revive the game ends as the rules say: won, or lost without a second offer.
    EXPECT_EQ(std::count(second->screens.begin(), second->screens.end(), "revive offer"), 1);
    EXPECT_EQ(PlayerPrefsProperties::UserCurrLevel(), second->won ? 3 : 2);
}
// Counts the heap allocations of a frame's fixed steps (from the first one to the per-frame
// updates), as the benchmark does, and whether the level was live through the frame.
struct FixedStepAllocations : engine::Component {
    static constexpr bool kCopyable = false;
    int executionOrder() const override { return -1000000; }
    void onFixedUpdate() override {
        if (!count) count.emplace();
    }
    void onUpdate() override {
        if (count) counted = count->allocationsBeyondPool();
        count.reset();
    }
    void OnGameStart() { live = true; }
    void OnGameEnd() {
        live = false;
        ended = true;
    }
    std::optional<engine::testing::AllocationCount> count;
    int counted = -1;
    bool live = false;
    bool ended = false;
};

// Once a level is built, its fall allocates nothing from one fixed step to the next: rings
// break, pieces fly, the break sound plays and the ball falls on to the next ring. The frame a
// level ends in (result screens, saves, boards) is left out. The first level played too: the
// lasting tables (the block pool's blocks for the falls and the flying parts, the shader's
// property slots, the parts' list) are filled while the game starts and builds the level.
TEST_F(TowerEndToEndTest, ThePlayedFallAllocatesNothingPerFixedStep) {
    if (!engine::testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    engine::SceneObject* marksObject = engine::SceneObject::create("FixedStepAllocations");
    engine::Object::dontDestroyOnLoad(marksObject);
    auto* marks = marksObject->addComponent<FixedStepAllocations>();
    Larkspan::EventCenter::RegisterEvent<OnGameEndEvent>(marks, &FixedStepAllocations::OnGameEnd);
    Larkspan::EventCenter::RegisterEvent<OnGameStartEvent>(marks, &FixedStepAllocations::OnGameStart);
    std::vector<int> perLevel;
    std::vector<int> steadyFrames;
    int breaks = 0;
    bot::TowerRun counted(app.input(), [&] {
        PlayerController* ball = PlayerController::instance;
        const bool falling = ball && ball->jumpCoroutine.running();
        const bool live = marks->live;
        marks->counted = -1;
        marks->ended = false;
        app.step();
        const bool stopped = !(PlayerController::instance && PlayerController::instance->isEnabled);
        if (!falling || !live || marks->ended || stopped || marks->counted < 0 || perLevel.empty()) return;
        perLevel.back() += marks->counted;
        ++steadyFrames.back();
    });
    ASSERT_TRUE(counted.WaitForGame());
    for (int level = 0; level < 3; ++level) {
        if (level > 0) {
            ASSERT_TRUE(counted.NextLevel());
        }
        perLevel.push_back(0);
        steadyFrames.push_back(0);
        auto result = counted.PlayLevel();
        ASSERT_TRUE(result && result->won);
        breaks += result->rings;
        EXPECT_GT(steadyFrames.back(), 30) << "level " << level + 1;
    }
    EXPECT_GT(breaks, 20);
    EXPECT_EQ(perLevel[0], 0) << "the first level's steady fall";
    EXPECT_EQ(perLevel[1], 0) << "the second level's steady fall";
    EXPECT_EQ(perLevel[2], 0) << "the third level's steady fall";
}

}  // namespace
