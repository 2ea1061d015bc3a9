/*
 * Drives AudioController through its static calls and checks the outcome on the audio sources it
 * holds and in the save store. The fixture builds a fresh app, default settings and one controller
 * for each test. Playing a clip takes a source from a growing pool and lists it as active music or
 * sound, and the volume setters then act on those listed sources. Temporary silence is a count
 * kept apart from the stored volume, so tests compare the source's volume with the getter's.
 */
#include "game/template/AudioController.h"

#include "engine/audio/AudioOutput.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "game/template/AudioToggleButton.h"
#include "ads/manager/AdsManager.h"
#include "game/scenes/GameServices.h"
#include "game/template/GameSettingsPrefs.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::GameTestApp;
using Orchard::AudioController;
using Orchard::GameSettingsPrefs;
using Type = AudioController::AudioType;

// The app is declared first, so it is up before the settings and the controller are made and is
// destroyed after the settings.
struct AudioControllerTest : ::testing::Test {
    GameTestApp t;
    std::shared_ptr<Orchard::AudioSettings> settings = Orchard::AudioSettings::CreateDefault();
    AudioController* audio = nullptr;

    void SetUp() override { audio = Create(); }
    AudioController* Create() {
        engine::SceneObject* object = engine::SceneObject::create("Audio");
        // The controller looks for its settings as soon as it starts on an active object. Keeping
        // the object inactive until they are assigned prevents the "Audio Settings is NULL!" path.
        object->setActive(false);
        auto* controller = object->addComponent<AudioController>();
        controller->audioSettings = settings;
        object->setActive(true);
        return controller;
    }
    engine::AudioSource* Source(std::size_t i) { return audio->AudioSources()[i].get(); }
};

TEST_F(AudioControllerTest, FiveSoundsInOneFrameUseTheFourSourcesAndAFifthOnDemand) {
    EXPECT_EQ(audio->AudioSources().size(), 4u);
    // No frame passes between the calls, so no source becomes free: four sounds fill the pool and
    // the fifth adds a source.
    for (int i = 0; i < 5; ++i) AudioController::PlaySound(settings->platformDestructAudioClip);
    EXPECT_EQ(audio->AudioSources().size(), 5u);
    EXPECT_EQ(audio->ActiveSounds().size(), 5u);
    // Thirty frames let the sounds end. The next one reuses source 0, which is still listed as
    // active, so the list stays at five instead of growing to six.
    t.app.runFrames(30);
    AudioController::PlaySound(settings->playerHitAudioClip, Type::Sound, 0.5f);
    EXPECT_EQ(audio->AudioSources().size(), 5u) << "an idle source is reused; the pool never shrinks";
    EXPECT_EQ(Source(0)->clip(), settings->playerHitAudioClip);
    EXPECT_FLOAT_EQ(Source(0)->volume(), 0.5f);
    EXPECT_EQ(audio->ActiveSounds().size(), 5u) << "each source once";
}

TEST_F(AudioControllerTest, MusicReplacesMusicAndASceneChangeStopsEverything) {
    AudioController::PlayMusic(settings->musicAudioClips[0]);
    // Keeps the source itself, not its index, to show that the second track plays on the very
    // source the first one gave back.
    engine::AudioSource* first = audio->ActiveMusic()[0].get();
    AudioController::PlayMusic(settings->musicAudioClips[1], 0.5f);
    ASSERT_EQ(audio->ActiveMusic().size(), 1u);
    EXPECT_EQ(first->clip(), settings->musicAudioClips[1]) << "the stopped source is free again";
    EXPECT_TRUE(first->loop());
    EXPECT_FLOAT_EQ(first->volume(), 0.5f);
    AudioController::PlaySound(settings->gameWinAudioClip);
    AudioController::ReleaseStreams();
    EXPECT_TRUE(audio->ActiveMusic().empty());
    EXPECT_TRUE(audio->ActiveSounds().empty());
    // Asks the engine as well as the controller's lists, because a source dropped from a list
    // could still be playing.
    EXPECT_EQ(engine::Audio::playingCount(), 0);
}

TEST_F(AudioControllerTest, MasterSwitchesAndMissingClips) {
    AudioController::PlayMusic(settings->musicAudioClips[0]);
    settings->isMusicEnabled = false;
    // With music switched off the call returns before it stops the current track, so clip 0 stays
    // in place.
    AudioController::PlayRandomMusic();
    EXPECT_EQ(audio->ActiveMusic()[0]->clip(), settings->musicAudioClips[0]) << "the music goes on";
    settings->isAudioEnabled = false;
    AudioController::PlaySound(settings->playerHitAudioClip);
    EXPECT_TRUE(audio->ActiveSounds().empty());
    settings->isAudioEnabled = true;
    engine::LogCapture log;
    // The null clip is logged but does not end the call early, so the empty list of active sounds
    // grows to one.
    AudioController::PlaySound(nullptr);
    EXPECT_TRUE(log.contains("[AudioController]: Audio clip is null"));
    EXPECT_EQ(audio->ActiveSounds().size(), 1u) << "a source is taken all the same";
}

TEST_F(AudioControllerTest, VolumeChangesReachPlayingSourcesWhateverTheirPercentage) {
    AudioController::PlaySound(settings->gameWinAudioClip, Type::Sound, 0.5f);
    // The new volume is written to playing sources as it is. The share of 0.5 given at play time
    // is dropped, so the source reads 0.3 and not 0.15.
    AudioController::SetSoundVolume(0.3f);
    EXPECT_FLOAT_EQ(audio->ActiveSounds()[0]->volume(), 0.3f);
    // This setting is saved as text, hence GetString, while the UI volume below is read as a
    // float.
    EXPECT_EQ(t.Store().GetString("settings_sound", ""), "0.3");
    AudioController::PlayMusic(settings->musicAudioClips[0]);
    AudioController::SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->ActiveMusic()[0]->volume(), 0.25f);
    AudioController::SetUISoundVolume(0.8f);
    AudioController::PlayAcceptBtnSound();
    // The accept sound plays at 0.6 of the UI volume, here 0.8 * 0.6 = 0.48; the sound volume of
    // 0.3 has no part in it.
    EXPECT_FLOAT_EQ(audio->ActiveSounds().back()->volume(), 0.8f * 0.6f);
    EXPECT_FLOAT_EQ(t.Store().GetFloat("UI_Button_Sound", 0), 0.8f);
}

TEST_F(AudioControllerTest, TheUiVolumeFollowsTheSoundVolumeAtEveryCreation) {
    AudioController::SetSoundVolume(0.4f);
    AudioController::SetUISoundVolume(1.0f);
    // A second controller copies the sound volume over the UI volume as it starts, so the 1.0 just
    // stored becomes 0.4.
    Create();
    EXPECT_FLOAT_EQ(t.Store().GetFloat("UI_Button_Sound", 0), 0.4f);
}

// The temporary silence is an in-memory count: it never overwrites the player's volume, and every
// close needs its own open.
TEST_F(AudioControllerTest, TemporarySilenceNestsAndNeverTouchesTheStoredVolume) {
    AudioController::SetSoundVolume(0.5f);
    AudioController::PlaySound(settings->playerComboAudioClip);
    // Silences the source that is already playing, while the getter and the saved text keep 0.5
    // for the matching open to restore.
    AudioController::TmpCloseSoundEffect();
    EXPECT_FLOAT_EQ(audio->ActiveSounds()[0]->volume(), 0.0f);
    EXPECT_FLOAT_EQ(AudioController::GetSoundVolume(), 0.5f);
    EXPECT_EQ(t.Store().GetString("settings_sound", ""), "0.5");
    AudioController::TmpOpenSoundEffect();
    EXPECT_FLOAT_EQ(audio->ActiveSounds()[0]->volume(), 0.5f);

    // Two closes and one open leave the count at one, so the sounds remain muted and a sound
    // started now plays at zero.
    AudioController::TmpCloseSoundEffect();
    AudioController::TmpCloseSoundEffect();
    AudioController::TmpOpenSoundEffect();
    EXPECT_TRUE(AudioController::IsSoundEffectMuted()) << "one panel is still open";
    AudioController::PlaySound(settings->playerHitAudioClip);
    EXPECT_FLOAT_EQ(audio->ActiveSounds().back()->volume(), 0.0f);
    AudioController::PlayAcceptBtnSound();
    EXPECT_GT(audio->ActiveSounds().back()->volume(), 0.0f) << "UI-button sounds stay audible";
    AudioController::TmpOpenSoundEffect();
    // The open above brings the count to zero and this one is surplus; it must neither mute the
    // sounds nor change the volume.
    AudioController::TmpOpenSoundEffect();
    EXPECT_FALSE(AudioController::IsSoundEffectMuted());
    EXPECT_FLOAT_EQ(AudioController::GetSoundVolume(), 0.5f);
    AudioController::PlaySound(settings->playerHitAudioClip);
    EXPECT_FLOAT_EQ(audio->ActiveSounds().back()->volume(), 0.5f);
}

TEST_F(AudioControllerTest, ARewardedVideoInsideAMutingPanelGivesTheSoundsBackWithThePanel) {
    Orchard::InstallGameServices();
    auto ads = test_support::ScriptedAdsClient::Install();
    ads->rewardedReady = true;
    AdsManager* manager = engine::SceneObject::create("Ads")->addComponent<AdsManager>();
    AudioController::SetSoundVolume(0.6f);
    AudioController::TmpCloseSoundEffect();  // the panel opens
    bool closed = false;
    // The video runs while the panel already holds one close. Whatever it does to the sounds must
    // balance out by the time it ends, leaving that one close for the panel to undo.
    manager->ShowRV("double_coin", nullptr, [&] { closed = true; });
    ads->FinishRewardedVideo(true);
    t.app.step();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(AudioController::IsSoundEffectMuted()) << "the panel is still open";
    AudioController::TmpOpenSoundEffect();  // the panel closes
    EXPECT_FALSE(AudioController::IsSoundEffectMuted());
    EXPECT_FLOAT_EQ(AudioController::GetSoundVolume(), 0.6f);
    EXPECT_EQ(t.Store().GetString("settings_sound", ""), "0.6");
    // The test starts no music itself, so it does not depend on a track having played before the
    // video.
    EXPECT_FALSE(audio->ActiveMusic().empty()) << "the music starts again after the video";
}

TEST_F(AudioControllerTest, AKillWhileAPanelIsOpenLeavesTheSoundsOnAtTheNextStart) {
    AudioController::SetSoundVolume(0.7f);
    AudioController::TmpCloseSoundEffect();
    // The volume has to be written before the restart to survive it. The silence is not part of
    // the save, so the next start finds 0.7 and no mute.
    t.Store().SaveImmediate();
    t.app.restart(false);
    Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    // The restart ends the first run, so the environment is set again and the old controller
    // pointer is replaced before use.
    audio = Create();
    EXPECT_FALSE(AudioController::IsSoundEffectMuted());
    EXPECT_FLOAT_EQ(AudioController::GetSoundVolume(), 0.7f);
}

TEST_F(AudioControllerTest, WithoutItsSettingsTheControllerStaysSilent) {
    engine::LogCapture log;
    engine::SceneObject* object = engine::SceneObject::create("Bare");
    // Unlike Create, this adds the controller to an active object, so it starts without settings:
    // it logs the error and makes no sources.
    auto* bare = object->addComponent<AudioController>();
    EXPECT_TRUE(log.contains("[AudioController]: Audio Settings is NULL!"));
    EXPECT_TRUE(bare->AudioSources().empty());
}

TEST_F(AudioControllerTest, PauseHoldsEverySoundAndMusic) {
    AudioController::PlayMusic(settings->musicAudioClips[0]);
    AudioController::PlaySound(settings->gameOverAudioClip);
    AudioController::PauseAudio(true);
    EXPECT_TRUE(audio->ActiveMusic()[0]->isPaused());
    EXPECT_TRUE(audio->ActiveSounds()[0]->isPaused());
    AudioController::PauseAudio(false);
    EXPECT_TRUE(audio->ActiveMusic()[0]->isPlaying());
}

TEST_F(AudioControllerTest, TheAudioButtonCyclesBackToAllOnWithEveryVolumeAtOne) {
    engine::SceneObject* object = engine::SceneObject::create("AudioButton");
    auto* button = object->addComponent<Orchard::AudioToggleButton>();
    // One step lets the button start and take its state from the volumes before the first switch.
    t.app.step();
    EXPECT_EQ(button->state, Orchard::AudioToggleButton::State::SoundsOn);
    button->SwitchState();
    EXPECT_FLOAT_EQ(AudioController::GetMusicVolume(), 0.0f);
    button->SwitchState();
    EXPECT_EQ(button->state, Orchard::AudioToggleButton::State::AudioOff);
    EXPECT_FLOAT_EQ(AudioController::GetSoundVolume(), 0.0f);
    // Three switches close the cycle: music off, everything off, everything on. The way back sets
    // the volumes to one instead of restoring earlier values.
    button->SwitchState();
    EXPECT_EQ(button->state, Orchard::AudioToggleButton::State::SoundsOn);
    EXPECT_FLOAT_EQ(AudioController::GetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(AudioController::GetSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(t.Store().GetFloat("UI_Button_Sound", 0), 1.0f);
}

TEST_F(AudioControllerTest, TheVibrationButtonFlipsItsSetting) {
    engine::SceneObject* object = engine::SceneObject::create("VibrationButton");
    auto* button = object->addComponent<Orchard::VibrationToggleButton>();
    t.app.step();
    EXPECT_TRUE(button->isActive);
    button->SwitchState();
    EXPECT_FALSE(GameSettingsPrefs::Get<bool>("vibration"));
    // The setting is stored as the word "False", not as 0, so a reader of the raw key has to
    // expect text.
    EXPECT_EQ(t.Store().GetString("settings_vibration", ""), "False");
}

}  // namespace
