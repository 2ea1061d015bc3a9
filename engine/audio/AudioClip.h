#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Sound data: interleaved float samples (-1 to 1) of one or more channels at a sample rate.
// Shared by every source that plays it. Made in code (generated) or decoded from WAV data.
class AudioClip {
public:
    // Silence of `frames` samples per channel; channels and frequency below 1 are taken as 1.
    static std::shared_ptr<AudioClip> create(std::string name, int frames, int channels = 1, int frequency = 44100);
    // Takes the samples as they are (a trailing partial frame is dropped).
    static std::shared_ptr<AudioClip> fromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency);
    // A sine tone fading out over its last tenth, for the project's own sounds.
    static std::shared_ptr<AudioClip> tone(std::string name, float hertz, float seconds, float amplitude = 0.5f,
                                           int frequency = 44100);
    // Any WAV the decoder reads (8, 16, 24 and 32-bit PCM, float); null and a log line when the
    // data is not a readable WAV or holds no samples.
    static std::shared_ptr<AudioClip> decodeWav(std::span<const uint8_t> data, std::string name);
    // A built-in resource ("sounds/hit.wav"); null and a log line when missing or unreadable.
    static std::shared_ptr<AudioClip> loadResource(std::string_view name);
    // 16-bit PCM WAV bytes of the clip.
    std::vector<uint8_t> encodeWav() const;

    const std::string& name() const { return m_Name; }
    int channels() const { return m_Channels; }
    int frequency() const { return m_Frequency; }
    // Samples per channel.
    int frames() const { return static_cast<int>(m_Samples.size() / static_cast<size_t>(m_Channels)); }
    // Seconds.
    double length() const { return static_cast<double>(frames()) / m_Frequency; }
    const std::vector<float>& samples() const { return m_Samples; }
    // Writes interleaved samples from frame `offset` on; what does not fit is dropped. False for
    // an offset outside the clip.
    bool setData(std::span<const float> interleaved, int offset = 0);

private:
    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);
    std::string m_Name;
    std::vector<float> m_Samples;
    int m_Channels;
    int m_Frequency;
};

}  // namespace engine
