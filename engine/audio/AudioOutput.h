#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource;

enum class AudioEventKind { Play, Pause, Resume, Stop, End };

// What a source did, as the output hears of it.
struct AudioEvent {
    AudioEventKind kind;
    // The source's instance id and its settings at that moment.
    int source = 0;
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    float spatialBlend = 0;
    // Real seconds since start-up when it happened.
    double realTime = 0;
};

// One playing source, as a mixer reads it each frame.
struct AudioVoice {
    const AudioSource* source = nullptr;
    const AudioClip* clip = nullptr;
    // Seconds into the clip.
    double position = 0;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
};

// Where sound goes: told of every play, pause, resume, stop and end, and given the playing
// voices once a frame after the sources have advanced. A window backend mixes them; headless,
// the null output keeps a record.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void onEvent(const AudioEvent& event) = 0;
    virtual void mix(std::span<const AudioVoice> voices) { (void)voices; }
};

// Records the newest events, for tests and headless runs. The record is bounded, so a long
// headless run neither grows without end nor allocates for a sound once the record is full.
class NullAudioOutput final : public AudioOutput {
public:
    // Events kept at most; when full, the older half is dropped (what is kept stays in order).
    static constexpr std::size_t kKept = 1024;
    void onEvent(const AudioEvent& event) override;
    const std::vector<AudioEvent>& events() const { return m_Events; }
    // The clips played, in order (sources started without a clip are left out).
    std::vector<std::shared_ptr<AudioClip>> played() const;
    void clear() { m_Events.clear(); }

private:
    std::vector<AudioEvent> m_Events;
};

class Audio {
public:
    // The output in use; a null output until one is set (a test reset brings a fresh one).
    static AudioOutput& output();
    // Null restores a fresh null output.
    static void setOutput(std::shared_ptr<AudioOutput> output);
    // The null output, when that is the one in use.
    static NullAudioOutput* nullOutput();
    // Sources playing now.
    static int playingCount();
};

}  // namespace engine
