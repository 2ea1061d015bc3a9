/*
 * Adds playing voices into a caller's stereo buffer, remembering by source instance id how many
 * seconds into its clip each has got. A mix first rebuilds that map from the voices given, then
 * reads each clip onward from its stored second, and clamps the sum last. A play event only
 * rewinds a source already in the map; another takes its start from the voice at its next mix.
 */
#include "engine/window/VoiceMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"

namespace engine {

void VoiceMixer::onEvent(const AudioEvent& event) {
    if (event.kind == AudioEventKind::Play) {
        if (auto it = m_Playheads.find(event.source); it != m_Playheads.end()) it->second = 0;
    }
}

void VoiceMixer::mix(std::span<const AudioVoice> voices, int frames, std::vector<float>& out) {
    // Sources no longer given are dropped; new ones start where the engine has them.
    std::unordered_map<int, double> kept;
    for (const AudioVoice& v : voices) {
        if (!v.source || !v.clip) continue;
        const int id = v.source->instanceId();
        auto it = m_Playheads.find(id);
        kept[id] = it != m_Playheads.end() ? it->second : v.position;
    }
    m_Playheads = std::move(kept);

    const size_t first = out.size();
    out.resize(first + static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
    for (const AudioVoice& v : voices) {
        if (!v.source || !v.clip) continue;
        double& playhead = m_Playheads[v.source->instanceId()];
        const AudioClip& clip = *v.clip;
        const int clipFrames = clip.frames();
        const int channels = clip.channels();
        if (clipFrames == 0) continue;
        // Clip seconds per output frame. At pitch 1 and rate 48000, a 24000 Hz clip moves half a
        // source frame each time, so every second output falls between two samples.
        const double step = static_cast<double>(v.pitch) / m_Rate;
        const float gain = v.mute ? 0.0f : v.volume;
        const std::vector<float>& samples = clip.samples();
        auto sample = [&](int frame, int channel) {
            // A mono clip answers channel 1 with channel 0, so both sides sound alike.
            return samples[static_cast<size_t>(frame) * static_cast<size_t>(channels) +
                           static_cast<size_t>(std::min(channel, channels - 1))];
        };
        for (int i = 0; i < frames; ++i) {
            double at = playhead * clip.frequency();
            if (at >= clipFrames) {
                // The playhead stays past the end, so later mixes stop here too and add nothing.
                if (!v.loop) break;
                playhead = std::fmod(playhead, clip.length());
                at = playhead * clip.frequency();
            }
            // Linear between neighbouring frames; the last one holds (or wraps round when looping).
            const int f0 = static_cast<int>(at);
            const int f1 = f0 + 1 < clipFrames ? f0 + 1 : (v.loop ? 0 : f0);
            const auto t = static_cast<float>(at - f0);
            for (int channel = 0; channel < 2; ++channel) {
                const float s = sample(f0, channel) + (sample(f1, channel) - sample(f0, channel)) * t;
                out[first + static_cast<size_t>(i) * 2 + static_cast<size_t>(channel)] += s * gain;
            }
            playhead += step;
        }
    }
    for (size_t i = first; i < out.size(); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
