#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/value/Outcome.h"
#include "engine/window/VoiceMixer.h"

namespace engine {

// Sound through SDL2's audio device. Once a frame the engine's playing voices are mixed on the
// main thread and queued to the device, enough to last until the next frames come; the device
// plays what is queued on its own thread, so nothing here takes a lock.
class WindowAudioOutput final : public AudioOutput {
public:
    // Seconds of sound kept queued ahead.
    static constexpr double kAhead = 0.08;

    // Needs SDL's audio started; the failure says why no device opened.
    static Outcome<std::shared_ptr<WindowAudioOutput>> open();
    ~WindowAudioOutput() override;
    WindowAudioOutput(const WindowAudioOutput&) = delete;
    WindowAudioOutput& operator=(const WindowAudioOutput&) = delete;

    void onEvent(const AudioEvent& event) override { m_Mixer.onEvent(event); }
    void mix(std::span<const AudioVoice> voices) override;

private:
    WindowAudioOutput(uint32_t device, int rate) : m_Device(device), m_Mixer(rate) {}
    uint32_t m_Device;
    VoiceMixer m_Mixer;
    std::vector<float> m_Samples;
};

}  // namespace engine
