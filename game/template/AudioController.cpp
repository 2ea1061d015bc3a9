/*
 * Plays sounds and music on a pool of sources that grows on demand, and keeps volumes and muting
 * in step with what is playing. A request takes an idle source, resets it to the defaults of its
 * type, then applies clip, volume and pitch, and records it in a list of active sounds or music.
 * Those lists are what pausing, volume changes and release work on. The live controller and the
 * mute count are file-wide statics, so volume settings and muting work even when no controller
 * exists.
 */
#include "game/template/AudioController.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/random/Random.h"
#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "game/template/GameSettingsPrefs.h"
#include "game/template/SceneLoader.h"

#include <algorithm>

namespace Orchard {

namespace {

// Kept outside the component, so the count of open mutes does not depend on a controller being
// alive.
struct Statics {
    engine::Handle<AudioController> instance;
    // Open muting panels and ads. Kept in memory only: silencing never touches the player's
    // stored volume. (It used to store 0 as the "sound" setting and remember the volume once, so
    // two closes and one open left 0, and a video inside a muting panel or a kill while one was
    // open muted sound effects for good.)
    int muteCount = 0;
};

// Built on first use, which avoids any dependence on the order of static initialisation. The
// registered reset swaps in a fresh struct, dropping the instance and the count together.
Statics& statics() {
    static Statics s;
    static engine::ResetOnTestReset reset{"AudioController statics", [] { s = Statics(); }};
    return s;
}

void Error(const char* line) { Larkspan::LsDebug::LogError(line); }

// Entries stay listed after their sound has ended, and pooled sources are used again and again.
// Without this check the list would grow with each sound and one source would be paused or stopped
// several times.
void AddOnce(std::vector<engine::Handle<engine::AudioSource>>& list, engine::AudioSource* source) {
    for (const auto& handle : list)
        if (handle.get() == source) return;
    list.emplace_back(source);
}

}  // namespace

AudioController* AudioController::instance() { return statics().instance.get(); }

// The instance is registered before the settings check, so a controller without settings can still
// be found. It gets no pool and no scene connection, and play requests return early.
void AudioController::onCreate() {
    statics().instance = engine::Handle<AudioController>(this);
    if (!audioSettings) {
        Error("[AudioController]: Audio Settings is NULL!");
        return;
    }
    for (int i = 0; i < AUDIO_SOURCES_AMOUNT; ++i) CreateSource();
    // Room for every source up front: the first sound of a level is played mid-fall.
    activeSounds.reserve(AUDIO_SOURCES_AMOUNT);
    activeMusic.reserve(AUDIO_SOURCES_AMOUNT);
    m_SceneChanged = SceneLoader::OnSceneChanged().connect(this, &AudioController::onSceneChanged);
    // The stored UI-button volume starts over from the sound volume with each new controller.
    SetUISoundVolume(GetSoundVolume());
}

void AudioController::onSceneChanged() { ReleaseStreams(); }

void AudioController::onDestroy() {
    // Clears the entry only if it still points here: when a newer controller was created before
    // this one was destroyed, the newer one stays registered.
    if (statics().instance.get() == this) statics().instance.reset();
}

engine::AudioSource* AudioController::CreateSource() {
    ++lastSourceID;
    engine::AudioSource* source = sceneObject().addComponent<engine::AudioSource>();
    ApplyDefaults(*source, AudioType::Sound);
    audioSources.emplace_back(source);
    return source;
}

// Four sources cover the usual load. If all are playing, a fifth sound adds a fifth source, which
// stays in the pool for later use; the pool never shrinks.
engine::AudioSource* AudioController::FreeSource() {
    for (const auto& handle : audioSources)
        if (engine::AudioSource* source = handle.get(); source && !source->isPlaying()) return source;
    return CreateSource();
}

// A pooled source still carries the loop flag, pitch, clip and volume of its last use, so all of
// them are set again. Skipping this could make a short effect loop because the source last played
// music.
void AudioController::ApplyDefaults(engine::AudioSource& source, AudioType type) const {
    float volume = 1.0f;
    switch (type) {
        case AudioType::Music:
            volume = GetMusicVolume();
            source.setLoop(true);
            break;
        case AudioType::Sound:
            // A muted sound is started at volume 0 and not skipped, so ApplySoundVolume can make
            // it audible if the mute ends while it is still playing.
            volume = IsSoundEffectMuted() ? 0.0f : GetSoundVolume();
            source.setLoop(false);
            break;
        case AudioType::UIButton:
            // Falls back to the sound volume when nothing is stored. The mute count is not
            // consulted, so a button sound started under a muting panel begins at its own volume.
            volume = Larkspan::SaveDataHelper::Instance().GetFloat(UI_BUTTON_SOUND_KEY, GetSoundVolume());
            source.setLoop(false);
            break;
    }
    source.setClip(nullptr);
    source.setVolume(volume);
    source.setPitch(1.0f);
    source.setSpatialBlend(0.0f);
    source.setMute(false);
    source.setPlayOnEnable(false);
}

void AudioController::Play(const std::shared_ptr<engine::AudioClip>& clip, AudioType type, float volumePercentage,
                           const float* pitch) {
    if (!audioSettings || !audioSettings->isAudioEnabled) return;
    if (!clip) Error("[AudioController]: Audio clip is null");
    engine::AudioSource* source = FreeSource();
    ApplyDefaults(*source, type);
    // Has to follow ApplyDefaults, which sets the base volume. A base of 0.5 with a percentage of
    // 0.6 plays at 0.3.
    source->setVolume(source->volume() * volumePercentage);
    source->setClip(clip);
    // A null pitch means the caller gave none, and the 1.0 from the defaults stays.
    if (pitch) source->setPitch(*pitch);
    source->play();
    AddOnce(activeSounds, source);
}

void AudioController::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, AudioType type, float volumePercentage) {
    if (AudioController* audio = instance()) audio->Play(clip, type, volumePercentage, nullptr);
}

void AudioController::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, AudioType type, float volumePercentage,
                                float pitch) {
    if (AudioController* audio = instance()) audio->Play(clip, type, volumePercentage, &pitch);
}

void AudioController::PlayMusic(const std::shared_ptr<engine::AudioClip>& clip, float volumePercentage) {
    AudioController* audio = instance();
    if (!audio || !audio->audioSettings || !audio->audioSettings->isMusicEnabled) return;
    if (!clip) Error("[AudioController]: Audio clip is null");
    // Comes before FreeSource: it keeps the music to one track at a time, and the source it stops
    // can be picked again at once.
    Release(audio->activeMusic);
    engine::AudioSource* source = audio->FreeSource();
    audio->ApplyDefaults(*source, AudioType::Music);
    source->setVolume(source->volume() * volumePercentage);
    source->setClip(clip);
    source->play();
    AddOnce(audio->activeMusic, source);
}

void AudioController::PlayRandomMusic() {
    AudioController* audio = instance();
    if (!audio || !audio->audioSettings || !audio->audioSettings->isMusicEnabled) return;
    const auto& clips = audio->audioSettings->musicAudioClips;
    if (clips.empty()) {
        // Leaves whatever plays as it is.
        Larkspan::LsDebug::LogWarning("[AudioController]: No music to choose from");
        return;
    }
    // Relies on the range leaving out its upper bound: with two clips the valid indexes are 0 and
    // 1.
    PlayMusic(clips[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(clips.size())))], 1.0f);
}

// Walks from the back so that erasing never shifts an entry still to be visited: three entries go
// in the order 2, 1, 0. The sources remain in the pool; only the clip and the list entry are
// dropped. Erasing keeps the vector's capacity, so the room reserved at creation survives.
void AudioController::Release(std::vector<engine::Handle<engine::AudioSource>>& sources) {
    for (std::size_t i = sources.size(); i-- > 0;) {
        if (engine::AudioSource* source = sources[i].get()) {
            source->stop();
            source->setClip(nullptr);
        }
        sources.erase(sources.begin() + static_cast<long>(i));
    }
}

void AudioController::ReleaseStreams() {
    // A scene change takes every screen with it, muting ones included.
    statics().muteCount = 0;
    AudioController* audio = instance();
    if (!audio) return;
    Release(audio->activeMusic);
    Release(audio->activeSounds);
}

// True pauses and false resumes, for both lists.
void AudioController::PauseAudio(bool state) {
    AudioController* audio = instance();
    if (!audio) return;
    for (auto* list : {&audio->activeSounds, &audio->activeMusic})
        for (const auto& handle : *list)
            if (engine::AudioSource* source = handle.get()) state ? source->pause() : source->resume();
}

// Works the volume out afresh from the mute count and the stored setting, so it can be called
// after either one changes.
void AudioController::ApplySoundVolume() {
    float volume = IsSoundEffectMuted() ? 0.0f : GetSoundVolume();
    for (const auto& handle : activeSounds)
        if (engine::AudioSource* source = handle.get()) source->setVolume(volume);
}

// Calls nest. A panel raises the count to 1 and a video inside it to 2; the first open brings it
// back to 1, still silent, and the second to 0.
void AudioController::TmpCloseSoundEffect() {
    ++statics().muteCount;
    if (AudioController* audio = instance()) audio->ApplySoundVolume();
}

void AudioController::TmpOpenSoundEffect() {
    // The floor matters after ReleaseStreams has reset the count: a late open from a panel of the
    // old scene would otherwise make it -1, and the next mute would only reach 0 and silence
    // nothing.
    if (statics().muteCount > 0) --statics().muteCount;
    if (AudioController* audio = instance()) audio->ApplySoundVolume();
}

bool AudioController::IsSoundEffectMuted() { return statics().muteCount > 0; }

void AudioController::PlayAcceptBtnSound() {
    AudioController* audio = instance();
    if (audio && audio->audioSettings) PlaySound(audio->audioSettings->UIopenAudioClip, AudioType::UIButton, 0.6f);
}
void AudioController::PlayRejectBtnSound() {
    AudioController* audio = instance();
    if (audio && audio->audioSettings) PlaySound(audio->audioSettings->UIcloseAudioClip, AudioType::UIButton, 0.1f);
}
void AudioController::PlayClaimRewardSound() {
    AudioController* audio = instance();
    if (audio && audio->audioSettings) PlaySound(audio->audioSettings->RewardClaimAudioClip, AudioType::UIButton, 0.1f);
}

float AudioController::GetMusicVolume() { return GameSettingsPrefs::Get<float>("music"); }
float AudioController::GetSoundVolume() { return GameSettingsPrefs::Get<float>("sound"); }

void AudioController::SetMusicVolume(float value) {
    GameSettingsPrefs::Set("music", value);
    if (AudioController* audio = instance())
        for (const auto& handle : audio->activeMusic)
            if (engine::AudioSource* source = handle.get()) source->setVolume(value);
}

void AudioController::SetSoundVolume(float value) {
    // Stored first, because ApplySoundVolume reads the setting back.
    GameSettingsPrefs::Set("sound", value);
    // A muting panel keeps the sounds silent; the new volume counts once it closes.
    if (AudioController* audio = instance()) audio->ApplySoundVolume();
}

// Only stores the value. It is picked up by the next button sound; one already playing is not
// changed.
void AudioController::SetUISoundVolume(float value) { Larkspan::SaveDataHelper::Instance().SetFloat(UI_BUTTON_SOUND_KEY, value); }

}  // namespace Orchard
