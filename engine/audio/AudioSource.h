#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

namespace detail {
class AudioMixer;
}

// Plays one clip at a time. Playback runs on real time (a time scale of 0 does not stop it) at
// the pitch's speed; a clip that is not looped stops at its end. Disabling the source or
// deactivating its object stops it.
class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy plays nothing yet.
    AudioSource(const AudioSource& other);
    AudioSource& operator=(const AudioSource&) = delete;
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return m_Clip; }
    // Changing the clip stops what plays.
    void setClip(std::shared_ptr<AudioClip> clip);
    // 0 to 1 (clamped).
    float volume() const { return m_Volume; }
    void setVolume(float volume);
    // Playback speed (and so pitch); 1 is as recorded, 0 holds the playhead. Clamped to 0..3.
    float pitch() const { return m_Pitch; }
    void setPitch(float pitch);
    bool loop() const { return m_Loop; }
    void setLoop(bool loop) { m_Loop = loop; }
    bool mute() const { return m_Mute; }
    void setMute(bool mute) { m_Mute = mute; }
    // 0 flat, 1 fully placed in the scene (recorded; headless there is no listener).
    float spatialBlend() const { return m_SpatialBlend; }
    void setSpatialBlend(float blend);
    // Plays each time the source becomes enabled on an active object.
    bool playOnEnable() const { return m_PlayOnEnable; }
    void setPlayOnEnable(bool play) { m_PlayOnEnable = play; }

    // From the start; without a clip nothing plays.
    void play();
    void pause();
    // Goes on from where it was paused.
    void resume();
    void stop();
    bool isPlaying() const { return m_State == State::Playing; }
    bool isPaused() const { return m_State == State::Paused; }
    // Seconds into the clip.
    double time() const { return m_Position; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class detail::AudioMixer;
    enum class State { Stopped, Playing, Paused };
    void tell(int kind) const;

    std::shared_ptr<AudioClip> m_Clip;
    float m_Volume = 1;
    float m_Pitch = 1;
    bool m_Loop = false;
    bool m_Mute = false;
    float m_SpatialBlend = 0;
    bool m_PlayOnEnable = false;
    State m_State = State::Stopped;
    double m_Position = 0;
};

}  // namespace engine
