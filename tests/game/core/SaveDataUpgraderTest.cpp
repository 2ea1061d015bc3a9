/*
 * Checks how a save moves from its stored version to the app's version, and what the 2.4.31 step
 * pays back on the way. NeedUpgradeData is called first and gives a save without a version its
 * starting one; UpgradeToLatestVersion then runs the due steps and stores the app's version. The
 * refund tests call the step directly, so no version check takes part in them.
 */
#include "game/core/SaveDataUpgrader.h"

#include "engine/log/Log.h"
#include "game/meta/ProgressionManager.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using game_testing::GameTestApp;

engine::testing::TestAppOptions AppAt(const std::string& version) {
    engine::testing::TestAppOptions options;
    options.identity.appVersion = version;
    return options;
}

// The fallback -1 is no valid version, so it tells a save without the key from one that holds 0 or
// 100.
int StoredVersion(GameTestApp& t) { return t.Store().GetInt(SaveDataUpgrader::VERSION_KEY, -1); }

TEST(SaveDataUpgraderTest, VersionTextsBecomeOneNumber) {
    struct Case {
        const char* text;
        int value;
    };
    // The parts combine as major * 10000 + minor * 100 + patch, so 2.4.31 gives 20431. A fourth
    // part is ignored. Fewer than three parts, an empty or non-numeric part, or a number too large
    // for an int gives 0.
    const Case cases[] = {
        {"2.4.31", 20431}, {"2.5.0", 20500}, {"0.1.0", 100}, {"2.5", 0},   {"3.1.2.9", 30102},
        {"", 0},           {"2..1", 0},      {"a.b.c", 0},   {"1.2.x", 0}, {"99999999.0.0", 0},
    };
    GameTestApp t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SaveDataUpgrader::StringToSaveDataVersionValue(c.text), c.value);
    }
    EXPECT_EQ(SaveDataUpgrader::StringToSaveDataVersion("2.4.31"), SaveDataVersion::v2_4_31);
}

TEST(SaveDataUpgraderTest, FreshInstallRunsTheStepOnceAndStoresTheAppVersion) {
    GameTestApp t(AppAt("2.5.0"));
    SaveDataUpgrader& upgrader = SaveDataUpgrader::Instance();
    EXPECT_EQ(upgrader.defaultVersion, static_cast<SaveDataVersion>(20500));
    engine::LogCapture log;
    ASSERT_TRUE(upgrader.NeedUpgradeData());
    // The question alone already writes the starting version 0.1.0, which is 100.
    EXPECT_EQ(StoredVersion(t), 100);
    upgrader.UpgradeToLatestVersion();
    EXPECT_EQ(StoredVersion(t), 20500);
    EXPECT_FALSE(t.Store().HasKey("PendingRefundAmount")) << "no stock, no refund";
    EXPECT_TRUE(log.contains("Old version: v0_1_0"));
    EXPECT_TRUE(log.contains("Start upgrade version: v2_4_31"));
    EXPECT_TRUE(log.contains("Upgrade save data version v2_4_31 finish."));
    // 2.5.0 appears as a number here, while the versions with a step are logged by name. The
    // starting version has no step of its own, so no start message may name it.
    EXPECT_TRUE(log.contains("Current version: 20500"));
    EXPECT_FALSE(log.contains("Start upgrade version: v0_1_0"));
    EXPECT_FALSE(upgrader.NeedUpgradeData());
}

TEST(SaveDataUpgraderTest, BoostersOwnedAt2_4_31AreRefundedOneGemEach) {
    GameTestApp t(AppAt("2.4.31"));
    t.Store().SetEnum(SaveDataUpgrader::VERSION_KEY, SaveDataVersion::v0_1_0);
    t.Store().SetInt("SpeedUp", 3);
    t.Store().SetInt("LongerTurbo", 0);
    t.Store().SetInt("Invicible", 2);
    t.Store().SetInt("Currency_Amount", 40);
    t.Store().SetInt("PendingRefundAmount", 1);
    SaveDataUpgrader& upgrader = SaveDataUpgrader::Instance();
    ASSERT_TRUE(upgrader.NeedUpgradeData());
    upgrader.UpgradeToLatestVersion();
    EXPECT_EQ(t.Store().GetInt("SpeedUp", -1), 0);
    EXPECT_EQ(t.Store().GetInt("LongerTurbo", -1), 0);
    EXPECT_EQ(t.Store().GetInt("Invicible", -1), 0);
    // Three SpeedUp and two Invicible make 5 gems. They are added to what is there: 40 becomes 45,
    // and the pending amount goes from 1 to 6.
    EXPECT_EQ(t.Store().GetInt("Currency_Amount", 0), 45);
    EXPECT_EQ(t.Store().GetInt("PendingRefundAmount", 0), 6);
    EXPECT_EQ(StoredVersion(t), 20431);
}

TEST(SaveDataUpgraderTest, RefundVectors) {
    struct Case {
        int speedUp, longerTurbo, invicible;
        int refund;
    };
    // Negative stocks do not reduce the refund: -4, 2 and 0 pay 2. Where nothing is due, the
    // currency key is not even created.
    const Case cases[] = {{0, 0, 0, 0}, {3, 0, 2, 5}, {1, 1, 1, 3}, {-4, 2, 0, 2}, {200, 200, 200, 600}};
    for (const auto& c : cases) {
        GameTestApp t(AppAt("2.4.31"));
        t.Store().SetInt("SpeedUp", c.speedUp);
        t.Store().SetInt("LongerTurbo", c.longerTurbo);
        t.Store().SetInt("Invicible", c.invicible);
        UpgradeToV2_4_31().Upgrade();
        SCOPED_TRACE(std::to_string(c.speedUp) + "/" + std::to_string(c.longerTurbo) + "/" + std::to_string(c.invicible));
        EXPECT_EQ(t.Store().GetInt("Currency_Amount", 0), c.refund);
        EXPECT_EQ(t.Store().GetInt("PendingRefundAmount", 0), c.refund);
        EXPECT_EQ(t.Store().HasKey("Currency_Amount"), c.refund > 0);
        // A stock at or below zero is left as it was.
        EXPECT_EQ(t.Store().GetInt("SpeedUp", 0), c.speedUp > 0 ? 0 : c.speedUp);
    }
}

TEST(SaveDataUpgraderTest, SaveAtTheLastStepIsNeverUpgradedAgain) {
    GameTestApp t(AppAt("3.0.0"));
    t.Store().SetEnum(SaveDataUpgrader::VERSION_KEY, SaveDataVersion::v2_4_31);
    t.Store().SetInt("SpeedUp", 9);
    // The save is compared with the last step and not with the app version, so 20431 needs nothing
    // although the app is at 30000.
    EXPECT_FALSE(SaveDataUpgrader::Instance().NeedUpgradeData());
    EXPECT_EQ(t.Store().GetInt("SpeedUp", 0), 9);
}

TEST(SaveDataUpgraderTest, OlderAppStoresItsVersionWithoutTheStepAndANewerOneRunsIt) {
    std::string folder;
    {
        GameTestApp t(AppAt("2.4.30"));
        // The folder has to outlive the first app, because the second one loads its save from
        // there. The test therefore removes it by hand at the end.
        t.app.keepDataFolder();
        folder = t.app.dataFolder();
        t.Store().SetInt("SpeedUp", 2);
        ASSERT_TRUE(SaveDataUpgrader::Instance().NeedUpgradeData());
        SaveDataUpgrader::Instance().UpgradeToLatestVersion();
        // The app's 20430 lies below the step's 20431, so the step stays out and the boosters
        // remain. The stored 20430 lets the newer app run it later.
        EXPECT_EQ(StoredVersion(t), 20430);
        EXPECT_EQ(t.Store().GetInt("SpeedUp", 0), 2);
        t.Store().SaveImmediate();
    }
    {
        engine::testing::TestAppOptions newer = AppAt("2.4.31");
        newer.dataFolder = folder;
        GameTestApp next(newer);
        EXPECT_TRUE(SaveDataUpgrader::Instance().NeedUpgradeData());
        SaveDataUpgrader::Instance().UpgradeToLatestVersion();
        EXPECT_EQ(StoredVersion(next), 20431);
        EXPECT_EQ(next.Store().GetInt("Currency_Amount", 0), 2);
    }
    std::filesystem::remove_all(folder);
}

TEST(SaveDataUpgraderTest, TwoPartAppVersionDisablesUpgrades) {
    GameTestApp t(AppAt("2.5"));
    t.Store().SetInt("SpeedUp", 2);
    // The app version 2.5 parses to 0, which leaves nothing to upgrade to. The starting version
    // 100 is still written.
    EXPECT_FALSE(SaveDataUpgrader::Instance().NeedUpgradeData());
    EXPECT_EQ(StoredVersion(t), 100);
}

TEST(SaveDataUpgraderTest, SkinRefundTakesTheSkinBackAndUndressesIt) {
    GameTestApp t;
    auto* object = engine::SceneObject::create("Skins");
    ProgressionManager* skins = object->addComponent<ProgressionManager>();
    game_testing::UseBuiltInSkins(*skins, {game_testing::Skin(0, "Ball"), game_testing::Skin(12, "Cat")});
    // The skin is both used and selected, so the refund has to reset both to index 0.
    skins->SetCurrentUsedSkinIndex(12);
    skins->SetCurrentSelectedSkinIndex(12);
    EXPECT_EQ(UpgradeToV2_4_31::RefundSkinIfOwned(12, 300), 0) << "a skin not owned pays nothing";
    t.Store().SetBool("SkinUnlockState12", true);
    t.Store().SetBool("SkinUnlockReady12", true);
    EXPECT_EQ(UpgradeToV2_4_31::RefundSkinIfOwned(12, 300), 300);
    // With true as the fallback a deleted key would fail as well: both flags must be stored as
    // false.
    EXPECT_FALSE(t.Store().GetBool("SkinUnlockState12", true));
    EXPECT_FALSE(t.Store().GetBool("SkinUnlockReady12", true));
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 0);
    EXPECT_EQ(skins->CurrentSelectedSkinIndex(), 0);
}

}  // namespace
