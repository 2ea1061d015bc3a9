/*
 * Keeps the device's queue topped up: a mix measures what SDL still holds, has the mixer make only
 * the missing frames, and queues those.
 */
#include "engine/window/WindowAudioOutput.h"

#include <SDL.h>

#include <string>

namespace engine {

Outcome<std::shared_ptr<WindowAudioOutput>> WindowAudioOutput::open() {
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // SDL converts to what the device takes; the mixer always writes this format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return Outcome<std::shared_ptr<WindowAudioOutput>>::failure(std::string("no audio device: ") + SDL_GetError());
    // SDL opens a device paused, so without this the queue would not play.
    SDL_PauseAudioDevice(device, 0);
    return std::shared_ptr<WindowAudioOutput>(new WindowAudioOutput(device, want.freq));
}

WindowAudioOutput::~WindowAudioOutput() { SDL_CloseAudioDevice(m_Device); }

void WindowAudioOutput::mix(std::span<const AudioVoice> voices) {
    const int bytesPerFrame = 2 * static_cast<int>(sizeof(float));
    // SDL counts bytes, 8 to a stereo float frame. At 48000 Hz, 3840 frames are wanted; with 3000
    // queued, 840 are mixed.
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(m_Device)) / bytesPerFrame;
    const int wanted = static_cast<int>(kAhead * m_Mixer.rate());
    m_Samples.clear();
    // Even at zero frames the mixer runs, so sources no longer given are dropped.
    m_Mixer.mix(voices, std::max(wanted - queued, 0), m_Samples);
    if (!m_Samples.empty())
        SDL_QueueAudio(m_Device, m_Samples.data(), static_cast<Uint32>(m_Samples.size() * sizeof(float)));
}

}  // namespace engine
