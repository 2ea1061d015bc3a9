#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "game/template/AudioSettings.h"

#include <memory>
#include <vector>

namespace Orchard {

// The game's one audio service: one-shot sounds and looping music on a pool of sources on its
// own object, the music and sound volumes in the game settings and the UI-button volume in the
// save store. Every operation is static and works on the live controller.
class AudioController : public engine::Component {
public:
    // The pool lives on the controller's object; the controller is never on a template.
    static constexpr bool kCopyable = false;
    static constexpr int AUDIO_SOURCES_AMOUNT = 4;
    static constexpr const char* UI_BUTTON_SOUND_KEY = "UI_Button_Sound";

    enum class AudioType : int { Music = 0, Sound = 1, UIButton = 2 };

    static AudioController* instance();

    static void PlaySound(const std::shared_ptr<engine::AudioClip>& clip, AudioType type = AudioType::Sound,
                          float volumePercentage = 1.0f);
    static void PlaySound(const std::shared_ptr<engine::AudioClip>& clip, AudioType type, float volumePercentage,
                          float pitch);
    static void PlayMusic(const std::shared_ptr<engine::AudioClip>& clip, float volumePercentage = 1.0f);
    static void PlayRandomMusic();
    static void PauseAudio(bool state);
    // Silences sound effects while a panel is open; each close needs its open.
    static void TmpCloseSoundEffect();
    static void TmpOpenSoundEffect();
    static bool IsSoundEffectMuted();
    static void PlayAcceptBtnSound();
    static void PlayRejectBtnSound();
    static void PlayClaimRewardSound();
    static float GetMusicVolume();
    static float GetSoundVolume();
    static void SetMusicVolume(float value);
    static void SetSoundVolume(float value);
    static void SetUISoundVolume(float value);
    static void ReleaseStreams();

    // Set with the scene, before the controller is created.
    std::shared_ptr<AudioSettings> audioSettings;

    const std::vector<engine::Handle<engine::AudioSource>>& AudioSources() const { return audioSources; }
    const std::vector<engine::Handle<engine::AudioSource>>& ActiveSounds() const { return activeSounds; }
    const std::vector<engine::Handle<engine::AudioSource>>& ActiveMusic() const { return activeMusic; }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    engine::AudioSource* CreateSource();
    engine::AudioSource* FreeSource();
    void ApplyDefaults(engine::AudioSource& source, AudioType type) const;
    void Play(const std::shared_ptr<engine::AudioClip>& clip, AudioType type, float volumePercentage, const float* pitch);
    static void Release(std::vector<engine::Handle<engine::AudioSource>>& sources);
    void ApplySoundVolume();
    void onSceneChanged();

    std::vector<engine::Handle<engine::AudioSource>> audioSources;
    std::vector<engine::Handle<engine::AudioSource>> activeSounds;
    std::vector<engine::Handle<engine::AudioSource>> activeMusic;
    int lastSourceID = 0;
    engine::ScopedConnection m_SceneChanged;
};

}  // namespace Orchard
