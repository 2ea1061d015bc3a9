#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

// Mixes the voices the engine plays into interleaved stereo float samples at the output's rate.
// Each voice keeps a playhead of its own, started where its source stood when it first came and
// moving at the clip's rate times the pitch; a source that is no longer given (stopped, paused,
// ended, gone) is dropped, and a paused one comes back where the engine holds it.
class VoiceMixer {
public:
    explicit VoiceMixer(int outputRate) : m_Rate(outputRate > 0 ? outputRate : 48000) {}

    int rate() const { return m_Rate; }
    // A source told to play again starts its clip from the beginning.
    void onEvent(const AudioEvent& event);
    // This frame's voices, then `frames` stereo frames of them appended to `out`, each channel
    // clamped to -1..1. The voices' clips are read inside the call only.
    void mix(std::span<const AudioVoice> voices, int frames, std::vector<float>& out);
    int voiceCount() const { return static_cast<int>(m_Playheads.size()); }

private:
    int m_Rate;
    // Seconds into the clip, by source instance id.
    std::unordered_map<int, double> m_Playheads;
};

}  // namespace engine
