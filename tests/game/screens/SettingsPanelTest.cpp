/*
 * Drives the settings panel through a simulated app and checks what it shows, what it stores and
 * what it asks of the platform. Most tests use SettingsApp: they set stored values, flight
 * features or fake Java classes first, then call Open, which builds the panel, and then click or
 * step time. That order matters because the rows are checked against what was stored before the
 * build. Time moves when a test steps the app or its clock, so delays are checked by stopping just
 * short of a limit and then just past it. The last two tests run the panel inside the full game,
 * where a hub exists.
 */
#include "game/screens/SettingsPanel.h"

#include "ads/manager/AdsManager.h"
#include "ads/manager/AppOpenAdsManager.h"
#include "engine/android/JavaObject.h"
#include "engine/android/JavaRuntime.h"
#include "engine/device/Device.h"
#include "engine/io/Files.h"
#include "framework/util/ApplicationInfo.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/scenes/PeripheralScreens.h"
#include "game/template/AudioController.h"
#include "game/scenes/GameServices.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "plugins/alerts/NativeAlertView.h"
#include "plugins/haptics/VibrationHelper.h"
#include "plugins/localization/LocalizationHelper.h"
#include "plugins/support/ParleyboxPlugin.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/UIController.h"
#include "tests/game/screens/support/ScreensTestApp.h"
#include "tests/game/support/ServiceDoubles.h"
#include "tests/game/tower/support/TowerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::JavaRuntime;
using game_testing::PostCounter;
using Larkspan::SaveDataHelper;
using Orchard::AudioController;

// The operating system string carries an API level and build id after the slash, so a test can see
// that the panel cuts them off.
engine::testing::TestAppOptions AndroidPhone() {
    engine::testing::TestAppOptions options;
    options.identity.platform = engine::Platform::Android;
    options.identity.deviceModel = "Pixel 7";
    options.identity.operatingSystem = "Android OS 13 / API-33 (TQ3A.230805.001)";
    options.identity.appVersion = "2.4.1";
    options.identity.deviceId = "device-42";
    return options;
}

// Creates the global context in the constructor, so a test can change its environment or flight
// before Open builds the panel.
struct SettingsApp : game_testing::ScreensTestApp {
    SettingsApp() { Larkspan::GlobalContext::CreateGlobalContext(); }

    // Builds the panel on the first call and returns the same one afterwards. Settings a test
    // wants to see on the rows have to be stored before that first call.
    SettingsPanel* Open() {
        if (!panel) panel = PeripheralScreens::BuildSettingsPanel(canvasObject);
        panel->sceneObject().setActive(true);
        return panel;
    }
    static engine::Button* ButtonOf(engine::SceneObject& object) { return object.getComponent<engine::Button>(); }
    // Needs Open first, since it searches below the panel. A name with no child under Card gives
    // null, and so does a child without a Button of its own.
    engine::Button* Named(const std::string& name) {
        engine::SceneObject* found = panel->sceneObject().findChild("Card/" + name);
        return found ? ButtonOf(*found) : nullptr;
    }
    // Compares the sprite on display with the row's on sprite instead of reading the panel's
    // flags, so a flag that changes without a redraw is caught.
    static bool IsOn(const engine::Handle<SettingToggleGroupControl>& row) {
        return row->toggleBtnImage->sprite() == row->onSprite;
    }
    // A native alert plug-in that records each dialog and keeps its listener.
    void ScriptAlerts() {
        // The four text fields start empty. The message must exist as a field, because the fake
        // showAlertView below reads it with at().
        JavaRuntime::define(Larkspan::NativeAlertView::DATA)
            .constructor([](const engine::JavaCall&) {})
            .field("title", "")
            .field("message", "")
            .field("acceptButtonText", "")
            .field("cancelButtonText", "");
        // Argument 0 is the dialog's data and argument 1 its listener. The listener is kept after
        // the call returns, so a test can answer the dialog later. The lambda holds this, so the
        // fixture has to outlive any alert.
        JavaRuntime::define(Larkspan::NativeAlertView::PLUGIN).staticMethod("showAlertView", [this](const engine::JavaCall& call) {
            alertMessages.push_back(call.object(0)->fields.at("message").asString());
            alertListener = call.proxy(1);
            return engine::JavaValue();
        });
    }
    // Taps the cloud-save row `count` times, `gap` seconds apart.
    void TapCloudSave(int count, double gap) {
        for (int i = 0; i < count; ++i) {
            // Time moves before each tap, the first one included. A call with count 1 and gap 0.6
            // therefore puts 0.6 seconds between the previous call's last tap and this one.
            app.step(gap);
            panel->OnLsCloudSaveToggleClick();
        }
    }
    bool QuitAsked() { return app.app().quitRequested(); }

    // Null until Open; TapCloudSave and Named use it without a check.
    SettingsPanel* panel = nullptr;
    std::vector<std::string> alertMessages;
    // Stays null until a dialog has been shown, which is why a test asserts it before invoking it.
    std::shared_ptr<engine::JavaProxy> alertListener;
};

TEST(SettingsPanelTest, TheRowsShowTheStoredSettingsWhenTheScreenIsCreated) {
    struct Case {
        float sound;
        float music;
        bool vibration;
        bool cloudSave;
    };
    // The second case stores a sound volume of 0.5: a row counts as on at exactly 1.0, so half
    // volume is expected to show as off.
    const Case cases[] = {{1.0f, 1.0f, true, true}, {0.5f, 0.0f, false, false}, {0.0f, 1.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        // A new app for each case, with all four settings written before Open, so each build
        // starts from that case's values.
        SettingsApp t;
        AudioController::SetSoundVolume(c.sound);
        AudioController::SetMusicVolume(c.music);
        SaveDataHelper::Instance().SetBool(SettingsPanel::VIBRATION_ON, c.vibration);
        Larkspan::GoogleCloudSaveManager::Instance().SetSettingOn(c.cloudSave);
        SettingsPanel* panel = t.Open();
        EXPECT_EQ(panel->isSoundActive, c.sound == 1.0f);
        EXPECT_EQ(SettingsApp::IsOn(panel->soundStateToggle), c.sound == 1.0f);
        EXPECT_EQ(SettingsApp::IsOn(panel->musicStateToggle), c.music == 1.0f);
        EXPECT_EQ(SettingsApp::IsOn(panel->vibrationStateToggle), c.vibration);
        // Building the panel must also leave the vibration helper in the stored state, not just
        // draw the row.
        EXPECT_EQ(Larkspan::VibrationHelper::Instance().IsOn(), c.vibration);
        EXPECT_EQ(SettingsApp::IsOn(panel->lsCloudSaveStateToggle), c.cloudSave);
        // The row stays hidden while its flag is still expected to be true, so the setting is on
        // without the player seeing a switch for it.
        EXPECT_FALSE(panel->simplifyUiToggle->sceneObject().activeSelf()) << "never shown";
        EXPECT_TRUE(panel->isSimplifyUiActive);
        EXPECT_TRUE(panel->moreGamesObj->activeSelf());
        EXPECT_EQ(panel->soundStateToggle->nameText->color(), c.sound == 1.0f ? engine::Color::white()
                                                                             : panel->soundStateToggle->offColor);
    }
}

TEST(SettingsPanelTest, TheVersionLineJoinsAppVersionBundleVersionAndFlight) {
    SettingsApp t;
    // Has to be set before Open, which builds the version line. With app version 1.0 and flight 7
    // the text would read "1.0 (241) 7".
    Larkspan::GlobalContext::Environment().bundleVersion = "241";
    SettingsPanel* panel = t.Open();
    EXPECT_EQ(panel->versionCode->text(), engine::Application::identity().appVersion + " (241) " +
                                              std::to_string(Larkspan::GlobalContext::Flight().FlightNumber()));
}

TEST(SettingsPanelTest, TheCloudSaveRowShowsOnlyWhenCloudSaveIsEnabled) {
    for (bool enabled : {false, true}) {
        SettingsApp t;
        // The flight is replaced after the app exists and before the panel is built. For the
        // second round the feature string is "pk_id=enableLsCloudSave;value=True;".
        game_testing::UseBuiltInFlight({{"EnableFeatures", std::string("pk_id=enableLsCloudSave;value=") +
                                                               (enabled ? "True" : "False") + ";"}});
        EXPECT_EQ(t.Open()->lsCloudSaveVisibleObj->activeSelf(), enabled) << enabled;
    }
}

TEST(SettingsPanelTest, EachToggleFlipsItsRowAndStoresTheSetting) {
    SettingsApp t;
    // Half volume shows as off, so the first click must go up to 1.0 and the second down to 0.0. A
    // toggle that treated any volume above zero as on would go to 0.0 first.
    AudioController::SetSoundVolume(0.5f);
    SettingsPanel* panel = t.Open();
    SaveDataHelper& store = SaveDataHelper::Instance();

    t.Named("Sound")->click();
    EXPECT_TRUE(SettingsApp::IsOn(panel->soundStateToggle));
    EXPECT_EQ(AudioController::GetSoundVolume(), 1.0f);
    // The fallback of -1 is no volume the toggle writes, so a key that was never stored fails the
    // check. The boolean reads below do the same by passing the opposite of the expected value.
    EXPECT_EQ(store.GetFloat(AudioController::UI_BUTTON_SOUND_KEY, -1), 1.0f);
    panel->OnSoundToggleClick();
    EXPECT_EQ(AudioController::GetSoundVolume(), 0.0f);
    EXPECT_EQ(store.GetFloat(AudioController::UI_BUTTON_SOUND_KEY, -1), 0.0f);

    panel->OnMusicToggleClick();
    EXPECT_EQ(AudioController::GetMusicVolume(), 0.0f);
    EXPECT_FALSE(SettingsApp::IsOn(panel->musicStateToggle));

    // Counted before the first click. Switching off must add no buzz and switching on exactly one,
    // which means the haptic has to follow the new setting and not the old one.
    const int buzzes = engine::Device::vibrationCount();
    panel->OnVibrationToggleClick();
    EXPECT_FALSE(store.GetBool(SettingsPanel::VIBRATION_ON, true));
    EXPECT_FALSE(Larkspan::VibrationHelper::Instance().IsOn());
    EXPECT_FALSE(SettingsApp::IsOn(panel->vibrationStateToggle));
    EXPECT_EQ(engine::Device::vibrationCount(), buzzes) << "the selection haptic is silent with the switch off";
    panel->OnVibrationToggleClick();
    EXPECT_TRUE(store.GetBool(SettingsPanel::VIBRATION_ON, false));
    EXPECT_EQ(engine::Device::vibrationCount(), buzzes + 1);

    // Created just before the click, so an event posted while the panel was being built is not
    // counted.
    PostCounter<LiveEventEntranceUpdateEvent> entrance;
    panel->OnSimplifyUiToggleClick();
    EXPECT_FALSE(store.GetBool(SettingsPanel::SIMPLIFY_UI_ON, true));
    EXPECT_EQ(entrance.count, 1);

    panel->OnLsCloudSaveToggleClick();
    // The starting state of cloud save is not set in this test, so the manager and the store are
    // compared with the panel's own flag instead of a fixed value.
    EXPECT_EQ(Larkspan::GoogleCloudSaveManager::Instance().SettingOn(), panel->isLsCloudSaveActive);
    EXPECT_EQ(store.GetBool("LsCloudSave_On", true), panel->isLsCloudSaveActive);
}

// Where a row's switch shows its knob, from the left edge (0) to the right (1): the middle of its
// white pixels.
float KnobAt(const engine::Handle<SettingToggleGroupControl>& row) {
    // Returns -1 when there is no sprite, no texture or no white pixel. That lies outside the 0 to
    // 1 range, so a missing knob can be told from one at the left edge.
    const auto& sprite = row->toggleBtnImage->sprite();
    if (!sprite || !sprite->texture) return -1;
    const engine::Texture& texture = *sprite->texture;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < texture.height(); ++y)
        for (int x = 0; x < texture.width(); ++x) {
            const engine::Color c = texture.getPixel(x, y);
            // A pixel counts when it is nearly opaque and its weakest channel is above 0.95, which
            // leaves out tinted and half-transparent edge pixels.
            if (c.a > 0.9f && std::min({c.r, c.g, c.b}) > 0.95f) {
                // The half moves from the pixel's left edge to its centre. White columns 60 to 79
                // of a texture 100 wide average 70.0, which gives 0.7.
                sum += x + 0.5;
                ++count;
            }
        }
    return count ? static_cast<float>(sum / count / texture.width()) : -1;
}

// Switching a row moves its switch's knob across, to the right when on and back when off.
TEST(SettingsPanelTest, ASwitchsKnobMovesToTheRightWhenOnAndBackWhenOff) {
    SettingsApp t;
    AudioController::SetSoundVolume(1.0f);
    SettingsPanel* panel = t.Open();
    ASSERT_TRUE(SettingsApp::IsOn(panel->soundStateToggle));
    // The limits 0.6 and 0.4 leave a band around the middle that passes neither way, so a knob
    // that stays centred fails in both states.
    EXPECT_GT(KnobAt(panel->soundStateToggle), 0.6f) << "on: the knob at the right";
    t.Named("Sound")->click();
    ASSERT_FALSE(SettingsApp::IsOn(panel->soundStateToggle));
    const float off = KnobAt(panel->soundStateToggle);
    // Needed beside the next check: KnobAt's -1 for a missing knob would pass "less than 0.4" on
    // its own.
    EXPECT_GE(off, 0) << "off: a knob still shows";
    EXPECT_LT(off, 0.4f) << "off: the knob at the left";
    t.Named("Sound")->click();
    EXPECT_GT(KnobAt(panel->soundStateToggle), 0.6f) << "on again";
}

TEST(SettingsPanelTest, TheEleventhQuickTapOnTheCloudSaveRowOpensTheResetAlertOncePerRun) {
    struct Case {
        int taps;
        int alerts;
    };
    // Ten taps stop one short and eleven open the alert. Twenty-five would hold two runs of
    // eleven, yet one alert is expected, because with 0.2 seconds between taps they all belong to
    // a single run.
    const Case cases[] = {{10, 0}, {11, 1}, {25, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        SettingsApp t;
        t.ScriptAlerts();
        t.Open();
        // Puts the first tap well over half a second after opening, so the count starts from a
        // clear pause.
        t.app.step(1.0);
        t.TapCloudSave(c.taps, 0.2);
        EXPECT_EQ(static_cast<int>(t.alertMessages.size()), c.alerts);
    }
}

TEST(SettingsPanelTest, APauseLongerThanHalfASecondRestartsTheCount) {
    SettingsApp t;
    t.ScriptAlerts();
    t.Open();
    t.app.step(1.0);
    t.TapCloudSave(10, 0.2);
    // This tap comes 0.6 seconds after the tenth and counts as the first of a new run. Nine more
    // make ten, so no alert yet, and the last tap is the eleventh. Without the restart, this one
    // would already have been the eleventh.
    t.TapCloudSave(1, 0.6);
    t.TapCloudSave(9, 0.2);
    EXPECT_TRUE(t.alertMessages.empty()) << "the slow tap started a new run";
    t.TapCloudSave(1, 0.2);
    ASSERT_EQ(t.alertMessages.size(), 1u);
    EXPECT_EQ(t.alertMessages[0], "Are you want to reset the game data?\nThe game will auto-close after 2 seconds.");
}

TEST(SettingsPanelTest, ElevenQuickTapsStartingWithCloudSaveOnLeaveItOff) {
    SettingsApp t;
    t.ScriptAlerts();
    Larkspan::GoogleCloudSaveManager::Instance().SetSettingOn(true);
    t.Open();
    t.app.step(1.0);
    // Eleven flips from on end at off, while ten would end at on. So the tap that opens the alert
    // must still toggle the setting like the others.
    t.TapCloudSave(11, 0.1);
    EXPECT_FALSE(Larkspan::GoogleCloudSaveManager::Instance().SettingOn());
}

TEST(SettingsPanelTest, AcceptingTheResetAlertDeletesTheSaveAndQuitsTwoSecondsLater) {
    SettingsApp t;
    t.ScriptAlerts();
    // A level of 9 is stored first so that the deletion has something to remove. Reading it later
    // with a fallback of 1 gives 1 only if the key is gone.
    SaveDataHelper::Instance().SetInt("User_Level", 9);
    SaveDataHelper::Instance().Save();
    t.app.step();
    t.Open();
    t.app.step(1.0);
    t.TapCloudSave(11, 0.1);
    t.app.step();
    ASSERT_NE(t.alertListener, nullptr);
    // Answers the dialog by calling the listener method by name, as the Java side would. One step
    // passes before the results are read.
    t.alertListener->invoke("OnAccept");
    t.app.step();
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 1), 1);
    EXPECT_FALSE(engine::Files::exists(Larkspan::Paths::Combine(Larkspan::Paths::DocumentsDirectory(), SaveDataHelper::FILENAME)));
    // The two waits add up to 2.1 seconds: the app must still be running after 1.5 and be asked to
    // quit once the two seconds are over.
    t.Seconds(1.5);
    EXPECT_FALSE(t.QuitAsked());
    t.Seconds(0.6);
    EXPECT_TRUE(t.QuitAsked());
}

TEST(SettingsPanelTest, TheResetPanelCountsDownFiveRealSecondsBeforeItsConfirmWorks) {
    SettingsApp t;
    SettingsPanel* panel = t.Open();
    t.Named("ResetData")->click();
    DeleteDataPanel* reset = panel->ResetDataPanel->getComponent<DeleteDataPanel>();
    ASSERT_TRUE(panel->ResetDataPanel->activeSelf());
    std::vector<std::string> shown;
    // Each pass reads the text before it steps, so the passes see 5, 4, 3, 2 and 1, and the read
    // after the loop sees 0. Until then the disabled button stands in for the confirm button.
    for (int second = 0; second < 5; ++second) {
        shown.push_back(reset->timerText->text());
        EXPECT_FALSE(reset->enableBtn->activeSelf());
        EXPECT_TRUE(reset->disableBtn->activeSelf());
        t.app.step(1.0);
    }
    shown.push_back(reset->timerText->text());
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_TRUE(reset->enableBtn->activeSelf());
    EXPECT_FALSE(reset->disableBtn->activeSelf());

    // Closing and opening again must restart the count, otherwise the confirm button would be
    // ready at once the second time. Two steps then bring 5 down to 3.
    reset->OnCloseBtnClick();
    EXPECT_FALSE(panel->ResetDataPanel->activeSelf());
    panel->OnResetDataClick();
    EXPECT_EQ(reset->timerText->text(), "5") << "opened again, the count-down starts over";
    EXPECT_FALSE(reset->enableBtn->activeSelf());
    t.app.step(1.0);
    t.app.step(1.0);
    EXPECT_EQ(reset->timerText->text(), "3");
}

TEST(SettingsPanelTest, ConfirmingTheResetDeletesTheSaveAndQuitsOneSecondLater) {
    SettingsApp t;
    SaveDataHelper::Instance().SetInt("User_Level", 9);
    SettingsPanel* panel = t.Open();
    panel->OnResetDataClick();
    // Six one-second steps, one more than the five-second count-down needs, so the confirm button
    // is active when it is clicked.
    for (int i = 0; i < 6; ++i) t.app.step(1.0);
    DeleteDataPanel* reset = panel->ResetDataPanel->getComponent<DeleteDataPanel>();
    SettingsApp::ButtonOf(*reset->enableBtn)->click();
    // The data must be gone right after the click, before any time passes; the quit alone waits.
    // It is checked at 0.8 and at 1.1 seconds.
    EXPECT_EQ(SaveDataHelper::Instance().GetInt("User_Level", 1), 1);
    t.Seconds(0.8);
    EXPECT_FALSE(t.QuitAsked());
    t.Seconds(0.3);
    EXPECT_TRUE(t.QuitAsked());
}

TEST(SettingsPanelTest, ButtonsThatStartASystemActionLockThePanelForAQuarterSecond) {
    SettingsApp t;
    SettingsPanel* panel = t.Open();
    t.app.step();
    panel->OnMoreGamesButtonClick();
    EXPECT_FALSE(panel->canvasGroup->interactable());
    // Still locked after 0.2 seconds and free after 0.3, which brackets the quarter second.
    t.Seconds(0.2);
    EXPECT_FALSE(panel->canvasGroup->interactable());
    t.Seconds(0.1);
    EXPECT_TRUE(panel->canvasGroup->interactable());
    // Stops the test here if nothing was opened, because back() on an empty list is undefined.
    ASSERT_FALSE(engine::Application::openedUrls().empty());
    EXPECT_EQ(engine::Application::openedUrls().back(),
              panel->moreGamesHost + "/moreGames2/moregames.php?appName=com.quenby.coilgp&device=android");
}

TEST(SettingsPanelTest, SupportMailCarriesTheDeviceFactsToTheMailPlugin) {
    // Kept in a named variable so that the phone's identity stays in force until the test ends; an
    // unnamed temporary would be destroyed on this same line. The cast to void below just marks it
    // as used.
    game_testing::GameTestApp phone(AndroidPhone());
    (void)phone;
    EXPECT_EQ(SettingsPanel::GetDeviceName(), "Pixel 7");
    // The full string is "Android OS 13 / API-33 (TQ3A.230805.001)"; what remains is the part
    // before the first slash, without the space.
    EXPECT_EQ(SettingsPanel::GetSystemVersion(), "Android OS 13");
    EXPECT_EQ(SettingsPanel::SupportMailBody(),
              "UDID: " + Larkspan::ApplicationInfo::Udid() +
                  "\nTechnical: 2.4.1 / Pixel 7 / Android OS 13\n\n(Please enter your issue here)");
}

TEST(SettingsPanelTest, OffAndroidTheDeviceFactsAreEmpty) {
    // The app is started without the phone options, and both facts must then come back as empty
    // strings, not as placeholders.
    SettingsApp t;
    EXPECT_EQ(SettingsPanel::GetDeviceName(), "");
    EXPECT_EQ(SettingsPanel::GetSystemVersion(), "");
}

TEST(SettingsPanelTest, WithoutTheChatSwitchSupportSendsAMailThroughThePlugin) {
    SettingsApp t;
    std::vector<std::string> sent;
    // The fake takes address, subject and body in that order and returns true. A return of false
    // is the "no mail app" answer that the toast test at the end uses.
    JavaRuntime::define(SettingsPanel::MAIL_PLUGIN).staticMethod("sendMail", [&](const engine::JavaCall& call) {
        sent = {call.string(0), call.string(1), call.string(2)};
        return engine::JavaValue(true);
    });
    SettingsPanel* panel = t.Open();
    t.Named("Support")->click();
    // Asserted before the indexing below, since the list stays empty if the plug-in was never
    // called.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], panel->supportMailAddress);
    EXPECT_EQ(sent[1], "Coilfall Android Support");
    EXPECT_EQ(sent[2], SettingsPanel::SupportMailBody());
    EXPECT_FALSE(panel->canvasGroup->interactable());
}

TEST(SettingsPanelTest, AMissingMailPluginIsLoggedAndThePanelStaysUsable) {
    SettingsApp t;
    engine::LogCapture log;
    SettingsPanel* panel = t.Open();
    t.app.step();
    // No mail class has been defined, so the call has nothing to reach. The failure must end up in
    // the log, and the lock must still run out after its quarter second.
    panel->OnCustomerButtonClick();
    EXPECT_TRUE(log.contains("SettingsPanel.cpp:"));
    t.Seconds(0.3);
    EXPECT_TRUE(panel->canvasGroup->interactable());
}

TEST(SettingsPanelTest, WithTheChatSwitchSupportOpensTheChatAndItsFlagOutlivesItByASecond) {
    SettingsApp t;
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=parleybox;value=True;"}});
    JavaRuntime::define(Larkspan::ParleyboxPlugin::fullClassName)
        .staticMethod("engineInit", JavaRuntime::returns({}))
        .staticMethod("openParleyboxFromEngine", JavaRuntime::returns({}));
    // Runs after the class above is defined, so its static methods exist by the time the plug-in
    // starts.
    Larkspan::ParleyboxPlugin::Init("Coilfall engine user", "");
    // The mail plug-in works here too, so the empty call list below shows that the chat was chosen
    // over mail, not that mail was unavailable.
    JavaRuntime::define(SettingsPanel::MAIL_PLUGIN).staticMethod("sendMail", JavaRuntime::returns(engine::JavaValue(true)));
    SettingsPanel* panel = t.Open();
    panel->OnCustomerButtonClick();
    EXPECT_EQ(JavaRuntime::callsTo(Larkspan::ParleyboxPlugin::fullClassName, "openParleyboxFromEngine").size(), 1u);
    EXPECT_TRUE(JavaRuntime::callsTo(SettingsPanel::MAIL_PLUGIN, "sendMail").empty());
    EXPECT_TRUE(SettingsPanel::IsOpeningParleybox());
    EXPECT_TRUE(AudioController::IsSoundEffectMuted());

    // Plays the chat covering the game and closing again: each queued change is taken up by the
    // step after it. The sounds return at once, while the opening flag lasts about a second
    // longer.
    t.app.platform().queuePause(true);
    t.app.step();
    t.app.platform().queuePause(false);
    t.app.step();
    EXPECT_FALSE(AudioController::IsSoundEffectMuted()) << "the chat's close restores the sounds";
    EXPECT_TRUE(SettingsPanel::IsOpeningParleybox());
    t.Seconds(1.1);
    EXPECT_FALSE(SettingsPanel::IsOpeningParleybox());
}

// The app-open ad's rule hears of the chat through the game: the return from the support chat
// brings no app-open ad, where as long a trip to another app brings one.
TEST(SettingsPanelTest, TheReturnFromTheSupportChatBringsNoAppOpenAd) {
    for (bool throughChat : {true, false}) {
        SCOPED_TRACE(throughChat ? "back from the chat" : "back from another app");
        SettingsApp t;
        game_testing::ServiceDoubles doubles;
        doubles.LowEndDevice(false);
        Orchard::InstallGameServices();
        game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=parleybox;value=True;"},
                                        {"EnableFeatures", "pk_id=EnableAppOpenAds;value=True;"}});
        JavaRuntime::define(Larkspan::ParleyboxPlugin::fullClassName)
            .staticMethod("engineInit", JavaRuntime::returns({}))
            .staticMethod("openParleyboxFromEngine", JavaRuntime::returns({}));
        Larkspan::ParleyboxPlugin::Init("Coilfall engine user", "");
        engine::SceneObject::create("AdsManager")->addComponent<AdsManager>();
        doubles.ads->appOpenReady = true;
        AppOpenAdsManager& appOpen = AppOpenAdsManager::Instance();
        appOpen.CheckIfShowFirstAd();
        appOpen.Init();
        SettingsPanel* panel = t.Open();
        // The one difference between the two rounds, so a differing ad count can come from nothing
        // but the chat.
        if (throughChat) panel->OnCustomerButtonClick();
        t.app.platform().queuePause(true);
        t.app.step();
        // Time passes while the app is paused, a minute beyond the ad's cooldown, so the cooldown
        // cannot be what holds the ad back after the chat.
        t.app.clock().advance(appOpen.appOpenAdCooldownSec + 60);
        t.app.platform().queuePause(false);
        t.app.step();
        EXPECT_EQ(doubles.ads->CallCount("ShowAppOpenAd"), throughChat ? 0 : 1);
    }
}

TEST(SettingsPanelTest, ChoosingAnotherLanguageSwitchesAndRedrawsEveryCell) {
    SettingsApp t;
    // The three language columns become three cells in column order, so cell 0 is English and cell
    // 1 is French.
    Larkspan::LocalizationHelper::UpdateCsv("Key,English,French,German\nHello,Hello,Bonjour,Hallo\n");
    SettingsPanel* panel = t.Open();
    t.Named("Language")->click();
    LanguagePanel* languages = panel->languagePanel.get();
    ASSERT_TRUE(languages->sceneObject().activeSelf());
    t.app.step();
    ASSERT_EQ(languages->languageCells.size(), 3u);
    // Collects every cell whose icon is showing, so an old selection left on next to the new one
    // fails the comparison as well.
    auto selected = [&] {
        std::vector<std::string> keys;
        for (const auto& cell : languages->languageCells)
            if (cell->selectedIcon->sceneObject().activeSelf()) keys.push_back(cell->LanguageKey());
        return keys;
    };
    EXPECT_EQ(selected(), std::vector<std::string>{"English"});

    PostCounter<Larkspan::LocalizationUpdateEvent> updates;
    // Choosing the language already in use must post no update, so the later count of 1 belongs to
    // the French cell alone.
    SettingsApp::ButtonOf(languages->languageCells[0]->sceneObject())->click();
    EXPECT_EQ(updates.count, 0) << "the current language does nothing";

    SettingsApp::ButtonOf(languages->languageCells[1]->sceneObject())->click();
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(Larkspan::LocalizationHelper::CurrentLanguage(), "French");
    EXPECT_EQ(Larkspan::LocalizationHelper::GetText("Hello"), "Bonjour");
    EXPECT_EQ(selected(), std::vector<std::string>{"French"});
    EXPECT_EQ(languages->languageCells[1]->bg->color(), languages->languageCells[1]->selectedBgColor);
    EXPECT_EQ(languages->languageCells[0]->bg->color(), languages->languageCells[0]->unSelectedBgColor);

    languages->OnClickCloseButton();
    EXPECT_FALSE(languages->sceneObject().activeSelf());
}

}  // namespace

namespace {

// Runs the panel inside the started game instead of alone, for behaviour that goes through the
// hub: the close event and the toast.
struct SettingsInTheGameTest : tower_testing::TowerFixture {
    SettingsPanel* OpenFromTheHub() {
        // The level is added before Start. The panel is then the hub's own, opened by activating
        // its object, not one built by the test.
        AddLevels(1, tower_testing::Repeat(12));
        Start();
        UIController* hub = UIController::instance();
        hub->settingPanel->setActive(true);
        return hub->settingPanel->getComponent<SettingsPanel>();
    }
};

TEST_F(SettingsInTheGameTest, ClosingHandsTheScreenBackToTheHub) {
    SettingsPanel* panel = OpenFromTheHub();
    game_testing::PostCounter<OnPopupCloseEvent> closed;
    panel->OnCloseSettingPanel();
    EXPECT_FALSE(panel->sceneObject().activeSelf());
    EXPECT_EQ(closed.count, 1);
}

TEST_F(SettingsInTheGameTest, NoMailAppShowsTheToast) {
    SettingsPanel* panel = OpenFromTheHub();
    // The class exists but answers false, unlike the missing plug-in above. This case must tell
    // the player through the toast.
    engine::JavaRuntime::define(SettingsPanel::MAIL_PLUGIN)
        .staticMethod("sendMail", engine::JavaRuntime::returns(engine::JavaValue(false)));
    panel->OnCustomerButtonClick();
    ToastMessagePanel* toast = UIController::instance()->toastMessagePanel.get();
    EXPECT_TRUE(toast->sceneObject().activeSelf());
    // Compared through the same lookup key, so the check does not depend on the language in use.
    EXPECT_EQ(toast->contentText->text(), Larkspan::LocalizationHelper::GetText("NoMailAppText"));
}

}  // namespace
