/*
 * Runs playback as a small state machine on each source plus one shared mixer that moves the
 * playheads. Calls that change a source's state report an event to the current output at once, and
 * play and stop also add or drop the source in the mixer's list. Once a frame the mixer advances
 * the playing sources by unscaled time, wraps or ends those past their clip, then hands the output
 * what still plays. The list holds raw pointers, so a source has to leave it before it dies.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"

namespace engine {

namespace detail {

// The playing sources and the output they play to.
class AudioMixer {
public:
    static AudioMixer& get() {
        // Made with new and never deleted, so a source destroyed during static teardown can still
        // leave the list.
        static AudioMixer* mixer = new AudioMixer();
        static ResetOnTestReset reset{"Audio", [] {
            mixer->m_Playing.clear();
            mixer->m_Output = std::make_shared<NullAudioOutput>();
        }};
        // Last after the per-frame callbacks: what animators and tweens started this frame plays.
        static FrameSystem system{FramePoint::AfterUpdate, "audio", [] { mixer->advance(Time::unscaledDeltaTime()); },
                                  30};
        return *mixer;
    }

    AudioOutput& output() { return *m_Output; }
    std::shared_ptr<AudioOutput> sharedOutput() { return m_Output; }
    void setOutput(std::shared_ptr<AudioOutput> output) {
        // Keeps m_Output non-null, which lets output() and advance dereference it unchecked.
        m_Output = output ? std::move(output) : std::make_shared<NullAudioOutput>();
    }

    // Replaying a playing or paused source comes here again; the search keeps it listed once, so
    // it is not advanced twice a frame.
    void join(AudioSource& s) {
        if (std::find(m_Playing.begin(), m_Playing.end(), &s) == m_Playing.end()) m_Playing.push_back(&s);
    }
    void leave(AudioSource& s) { m_Playing.erase(std::remove(m_Playing.begin(), m_Playing.end(), &s), m_Playing.end()); }
    int playingCount() const {
        return static_cast<int>(std::count_if(m_Playing.begin(), m_Playing.end(), [](auto* s) { return s->isPlaying(); }));
    }

    void advance(float dt) {
        // Index walk: an output told of an end may start other sources.
        for (size_t i = 0; i < m_Playing.size();) {
            AudioSource& s = *m_Playing[i];
            if (s.m_State != AudioSource::State::Playing) {
                ++i;
                continue;
            }
            const double length = s.m_Clip ? s.m_Clip->length() : 0;
            s.m_Position += static_cast<double>(dt) * s.m_Pitch;
            if (s.m_Position < length) {
                ++i;
                continue;
            }
            if (s.m_Loop && length > 0) {
                // Keeps the overshoot so a loop stays in time: a 2 s clip at 1.95 s moved by 0.1 s
                // goes on from 0.05 s.
                s.m_Position = std::fmod(s.m_Position, length);
                ++i;
                continue;
            }
            s.m_State = AudioSource::State::Stopped;
            s.m_Position = 0;
            // The next source slides into slot i, so i stays put. State and list are settled
            // before the event goes out, so an output that replays this source joins it afresh.
            m_Playing.erase(m_Playing.begin() + static_cast<std::ptrdiff_t>(i));
            s.tell(static_cast<int>(AudioEventKind::End));
        }
        // Refilled in the same buffer each frame; the voices hold raw pointers, so an output
        // should not keep them after mix.
        m_Voices.clear();
        for (AudioSource* s : m_Playing)
            if (s->isPlaying())
                m_Voices.push_back(AudioVoice{s, s->m_Clip.get(), s->m_Position, s->m_Volume, s->m_Pitch, s->m_Loop, s->m_Mute});
        m_Output->mix(m_Voices);
    }

private:
    AudioMixer() : m_Output(std::make_shared<NullAudioOutput>()) {
        m_Playing.reserve(32);
        m_Voices.reserve(32);
    }
    std::shared_ptr<AudioOutput> m_Output;
    // Playing and paused sources.
    std::vector<AudioSource*> m_Playing;
    std::vector<AudioVoice> m_Voices;
};

}  // namespace detail

void NullAudioOutput::onEvent(const AudioEvent& event) {
    if (m_Events.capacity() < kKept) m_Events.reserve(kKept);
    // At 1024 events the oldest 512 go and the new one becomes the 513th.
    if (m_Events.size() == kKept)
        m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(kKept / 2));
    m_Events.push_back(event);
}

std::vector<std::shared_ptr<AudioClip>> NullAudioOutput::played() const {
    std::vector<std::shared_ptr<AudioClip>> out;
    for (const AudioEvent& e : m_Events)
        if (e.kind == AudioEventKind::Play && e.clip) out.push_back(e.clip);
    return out;
}

AudioOutput& Audio::output() { return detail::AudioMixer::get().output(); }
void Audio::setOutput(std::shared_ptr<AudioOutput> output) { detail::AudioMixer::get().setOutput(std::move(output)); }
NullAudioOutput* Audio::nullOutput() { return dynamic_cast<NullAudioOutput*>(&output()); }
int Audio::playingCount() { return detail::AudioMixer::get().playingCount(); }

// State and playhead are not copied, so they start at Stopped and 0, outside the mixer's list.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      m_Clip(other.m_Clip),
      m_Volume(other.m_Volume),
      m_Pitch(other.m_Pitch),
      m_Loop(other.m_Loop),
      m_Mute(other.m_Mute),
      m_SpatialBlend(other.m_SpatialBlend),
      m_PlayOnEnable(other.m_PlayOnEnable) {}

AudioSource::~AudioSource() { detail::AudioMixer::get().leave(*this); }

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    if (clip == m_Clip) return;
    // Before the swap, so the Stop event still carries the old clip.
    stop();
    m_Clip = std::move(clip);
}

// NaN would pass through clamp unchanged, so non-finite values are caught first; infinity gives 0,
// not 1.
void AudioSource::setVolume(float volume) { m_Volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }
void AudioSource::setPitch(float pitch) { m_Pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 3.0f) : 1.0f; }
void AudioSource::setSpatialBlend(float blend) {
    m_SpatialBlend = std::isfinite(blend) ? std::clamp(blend, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::tell(int kind) const {
    AudioEvent e{static_cast<AudioEventKind>(kind), instanceId(), m_Clip, m_Volume, m_Pitch, m_Loop, m_Mute,
                 m_SpatialBlend, Time::realtimeSinceStartup()};
    detail::AudioMixer::get().output().onEvent(e);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::warning("A disabled audio source cannot play", this);
        return;
    }
    m_Position = 0;
    if (!m_Clip) {
        // Nothing to hear; the output is still told, as a source started without a clip.
        if (m_State != State::Stopped) detail::AudioMixer::get().leave(*this);
        // Already Stopped, so no Stop or End event follows this Play.
        m_State = State::Stopped;
        tell(static_cast<int>(AudioEventKind::Play));
        return;
    }
    m_State = State::Playing;
    detail::AudioMixer::get().join(*this);
    tell(static_cast<int>(AudioEventKind::Play));
}

// A paused source keeps its playhead and its place in the mixer's list, so resume needs no join.
void AudioSource::pause() {
    if (m_State != State::Playing) return;
    m_State = State::Paused;
    tell(static_cast<int>(AudioEventKind::Pause));
}

void AudioSource::resume() {
    if (m_State != State::Paused) return;
    m_State = State::Playing;
    tell(static_cast<int>(AudioEventKind::Resume));
}

// Does nothing when already stopped, so disabling a silent source sends no event.
void AudioSource::stop() {
    if (m_State == State::Stopped) return;
    m_State = State::Stopped;
    m_Position = 0;
    detail::AudioMixer::get().leave(*this);
    tell(static_cast<int>(AudioEventKind::Stop));
}

void AudioSource::onEnable() {
    if (m_PlayOnEnable) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace engine
