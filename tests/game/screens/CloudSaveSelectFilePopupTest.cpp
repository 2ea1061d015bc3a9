/*
 * Sets an older device save against a newer cloud save and checks what each button of the choice
 * popup does with them. SetUp builds both saves and a popup whose callback records the reported
 * choices. HoldLaunchCheck, called by the tests that need it, brings the cloud save manager to the
 * point where its launch check waits for an answer, because the cloud and close buttons are tested
 * against that state. The results are read from the save store, the recorded choices, the scene
 * and the calls made to Java.
 */
#include "game/screens/CloudSaveSelectFilePopup.h"

#include "engine/android/JavaRuntime.h"
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/SaveDataUpgrader.h"
#include "game/meta/ProgressionManager.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/cloudsave/GooglePlayLogin.h"
#include "engine/sdk/GamesService.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

namespace {

using Larkspan::SaveDataHelper;

struct CloudSaveSelectFilePopupTest : ::testing::Test {
    game_testing::GameTestApp t;
    CloudSaveSelectFilePopup* popup = nullptr;
    Larkspan::SaveData cloud;
    // One entry for each callback, so comparing with a single true proves both the value and that
    // it ran exactly once.
    std::vector<bool> choices;

    void SetUp() override {
        // The device's save is changed (and stamped) at this time, before the cloud copy's.
        t.app.clock().setUtcNow(engine::DateTime::parse("2025-01-01 08:00:00").value().toTimePoint());
        Larkspan::GlobalContext::CreateGlobalContext();
        auto* skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        game_testing::UseBuiltInSkins(
            *skins, {game_testing::Skin(0, "Ball"), game_testing::Skin(3, "Cat"), game_testing::Skin(4, "Dog")});
        // One unlock flag on the device against two in the cloud gives the counts 1 and 2 on the
        // labels; skin 0 is in the catalogue but adds to neither.
        SaveDataHelper::Instance().SetBool("SkinUnlockState3", true);
        cloud.SetInt("User_Level", 9);
        cloud.SetBool("SkinUnlockState3", true);
        cloud.SetBool("SkinUnlockState4", true);
        cloud.SetLastUpdateTime(engine::DateTime::parse("2025-06-01 08:00:00").value());
        popup = MakePopup();
    }
    CloudSaveSelectFilePopup* MakePopup() {
        engine::SceneObject* object = engine::SceneObject::create("Popup");
        auto* made = object->addComponent<CloudSaveSelectFilePopup>();
        // The labels have to be in place before SetData, which fills them at once: the first test
        // reads the texts without running a frame.
        for (auto* text : {&made->deviceTimeText, &made->cloudTimeText, &made->deviceSkinText, &made->cloudSkinText})
            *text = engine::SceneObject::create("Label", object)->addComponent<engine::Text>();
        made->SetData(engine::DateTime::parse("2025-01-01 08:00:00").value(), cloud,
                      [this](bool choice) { choices.push_back(choice); });
        return made;
    }
    // The launch check under way, waiting for the choice.
    void HoldLaunchCheck() {
        // The feature row, the network state and the stored cloud file are all set up before the
        // login and the check start.
        game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=enableLsCloudSave;value=True;"}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        std::string text = cloud.Serialize();
        // The cloud file is the serialized save as raw bytes, stored under the name the manager
        // looks up.
        engine::GamesService::store("GameSave", {std::vector<std::uint8_t>(text.begin(), text.end()), 0, "", {}});
        SaveDataHelper::Instance().SaveImmediate();
        // Read back as the next launch finds it, stamped before the cloud copy.
        SaveDataHelper::Instance().Initialize();
        // Confirms that the reload picked up the stamp made under the 2025 clock; without it the
        // two saves could not be compared as intended.
        ASSERT_EQ(SaveDataHelper::Instance().LastUpdateTimeBeforeLaunch().year(), 2025);
        Larkspan::GooglePlayLogin::Instance().Init([] {});
        t.app.step();
        Larkspan::GoogleCloudSaveManager::Instance().CheckCloudSave([](auto&&...) {}, [] {});
        // The check gets three frames to reach the waiting state; its own callbacks are empty,
        // since the tests follow the popup's.
        t.app.runFrames(3);
    }
};

TEST_F(CloudSaveSelectFilePopupTest, ShowsBothTimesAndSkinCounts) {
    EXPECT_EQ(popup->deviceTimeText->text(), "01/01/2025 08:00:00");
    EXPECT_EQ(popup->cloudTimeText->text(), "06/01/2025 08:00:00");
    EXPECT_EQ(popup->deviceSkinText->text(), "Skins: 1");
    EXPECT_EQ(popup->cloudSkinText->text(), "Skins: 2");
}

TEST_F(CloudSaveSelectFilePopupTest, TheCloudChoiceDuringTheLaunchReplacesTheSaveAndRunsItsStartSteps) {
    HoldLaunchCheck();
    ASSERT_TRUE(Larkspan::GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    popup->OnCloudButtonClick();
    // Frames are run until the callback arrives, so the test does not depend on the replacement
    // finishing inside the click.
    ASSERT_TRUE(t.app.runUntil([&] { return !choices.empty(); }, 10));
    EXPECT_EQ(choices, std::vector<bool>{true});
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 0), 9);
    EXPECT_EQ(SaveDataHelper::Instance().SingleSaveKeys().size(), 5u);
    // SetUp writes this key to neither save, so finding it after the replacement shows that the
    // start steps ran on the new data.
    EXPECT_TRUE(SaveDataHelper::Instance().HasKey(SaveDataUpgrader::VERSION_KEY));
    t.app.step();
    EXPECT_EQ(engine::SceneObject::find("Popup"), nullptr) << "the popup is gone";
}

TEST_F(CloudSaveSelectFilePopupTest, TheDeviceChoiceKeepsTheLocalSave) {
    popup->OnDeviceButtonClick();
    EXPECT_EQ(choices, std::vector<bool>{true});
    // The device save never sets a level, so getting the default 1 back means the cloud's 9 was
    // not copied over.
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 1), 1);
}

TEST_F(CloudSaveSelectFilePopupTest, CloseActsAsTheDeviceChoiceOnlyDuringTheLaunch) {
    HoldLaunchCheck();
    popup->OnCloseButtonClick();
    EXPECT_EQ(choices, std::vector<bool>{true});
}

TEST_F(CloudSaveSelectFilePopupTest, TheCloudChoiceAfterTheLaunchRestartsTheApp) {
    HoldLaunchCheck();
    // Running a second check with an emptied cloud record brings the manager out of its launch
    // phase, which the assertion below confirms.
    engine::GamesService::store("GameSave", {});
    Larkspan::GoogleCloudSaveManager::Instance().CheckCloudSave([](auto&&...) {}, [] {});
    t.app.runFrames(3);
    ASSERT_FALSE(Larkspan::GoogleCloudSaveManager::Instance().IsAppLaunchChecking());
    // The Java method must be defined before the click for the restart call to have a target and
    // be recorded.
    engine::JavaRuntime::define(CloudSaveSelectFilePopup::PLUGIN_NAME).staticMethod("doRestart", engine::JavaRuntime::returns({}));
    popup->OnCloudButtonClick();
    t.app.runFrames(3);
    auto restarts = engine::JavaRuntime::callsTo(CloudSaveSelectFilePopup::PLUGIN_NAME, "doRestart");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].describe(), "com.larkspan.trellis.utils.Utilities.doRestart(1500)");
    // With the class gone the same click cannot restart, and the popup has to log that instead. A
    // new popup is used for this second choice.
    engine::JavaRuntime::remove(CloudSaveSelectFilePopup::PLUGIN_NAME);
    engine::LogCapture log;
    MakePopup()->OnCloudButtonClick();
    t.app.runFrames(3);
    EXPECT_TRUE(log.contains("CloudSavePanel.RestartApplication: Can not restart application."));
}

}  // namespace
