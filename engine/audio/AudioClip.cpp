/*
 * Makes audio clips from silence, given samples, a generated tone or WAV data, and writes them
 * back as WAV. Samples are held as interleaved floats, one per channel in each frame. Decoding and
 * encoding both run libsndfile over a MemoryFile through five callbacks, which share its position
 * and its choice of reading or writing. Decoded and generated samples end in fromSamples, which
 * puts the channel count and frequency in range and trims the data to whole frames.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/io/Resources.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// The decoder reads from and writes to memory through its virtual file interface.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    // Used for reading only, and borrowed: the caller's data must outlive the open decoder.
    std::span<const uint8_t> input;
    sf_count_t at = 0;
    bool writing = false;

    sf_count_t size() const { return static_cast<sf_count_t>(writing ? bytes.size() : input.size()); }
};

sf_count_t fileLength(void* user) { return static_cast<MemoryFile*>(user)->size(); }

sf_count_t fileSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size() : 0;
    sf_count_t to = base + offset;
    // A writer may seek past the end, since fileWrite grows the buffer to reach there and resize
    // fills the gap with zeros; a reader may not.
    if (to < 0 || (!f->writing && to > f->size())) return -1;
    f->at = to;
    return f->at;
}

sf_count_t fileRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // The position can lie beyond the end while writing; the difference is then negative and is
    // clamped to a read of 0 bytes.
    const sf_count_t n = std::clamp<sf_count_t>(f->size() - f->at, 0, count);
    const uint8_t* from = f->writing ? f->bytes.data() : f->input.data();
    if (n > 0) std::memcpy(out, from + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}

sf_count_t fileWrite(const void* in, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    if (!f->writing || count < 0) return 0;
    const auto end = static_cast<size_t>(f->at + count);
    // Grows but never shrinks, so going back to rewrite the header keeps the samples behind it.
    if (f->bytes.size() < end) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->at, in, static_cast<size_t>(count));
    f->at += count;
    return count;
}

sf_count_t fileTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

SF_VIRTUAL_IO memoryIo() { return SF_VIRTUAL_IO{fileLength, fileSeek, fileRead, fileWrite, fileTell}; }

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int frequency)
    : m_Name(std::move(name)), m_Samples(std::move(samples)), m_Channels(channels), m_Frequency(frequency) {}

std::shared_ptr<AudioClip> AudioClip::create(std::string name, int frames, int channels, int frequency) {
    channels = std::max(channels, 1);
    frequency = std::max(frequency, 1);
    std::vector<float> samples(static_cast<size_t>(std::max(frames, 0)) * static_cast<size_t>(channels), 0.0f);
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency) {
    channels = std::max(channels, 1);
    frequency = std::max(frequency, 1);
    // Drops a trailing partial frame: 7 samples in 2 channels become 6, or 3 frames.
    interleaved.resize(interleaved.size() - interleaved.size() % static_cast<size_t>(channels));
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(interleaved), channels, frequency));
}

std::shared_ptr<AudioClip> AudioClip::tone(std::string name, float hertz, float seconds, float amplitude, int frequency) {
    frequency = std::max(frequency, 1);
    // A duration that is zero, negative, infinite or not a number gives an empty clip; 0.5 seconds
    // at 44100 gives 22050 frames.
    const int frames = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(std::lround(seconds * frequency)) : 0;
    std::vector<float> samples(static_cast<size_t>(frames));
    // The last tenth fades out linearly so the tone does not stop with a click. With 1000 frames
    // the fade starts at 900, and frame 950 plays at half gain. Below 10 frames the integer
    // division gives 0 and there is no fade.
    const int fadeFrom = frames - frames / 10;
    // The sine is turned on by one step per sample in double (a sine and cosine per block, not
    // per sample): the clips are made while the game runs. Each block starts from the exact
    // phase, so rounding never builds up beyond one block's worth of steps.
    constexpr int kBlock = 256;
    // The phase advance per sample in radians: 441 Hz at 44100 is a hundredth of a turn.
    const double step = 2 * std::numbers::pi * static_cast<double>(hertz) / frequency;
    const double stepSin = std::sin(step);
    const double stepCos = std::cos(step);
    for (int from = 0; from < frames; from += kBlock) {
        double s = std::sin(step * from);
        double c = std::cos(step * from);
        const int to = std::min(frames, from + kBlock);
        for (int i = from; i < to; ++i) {
            float gain = amplitude;
            if (i >= fadeFrom && frames > fadeFrom)
                gain *= static_cast<float>(frames - i) / static_cast<float>(frames - fadeFrom);
            samples[static_cast<size_t>(i)] = gain * static_cast<float>(s);
            // The angle addition formulas turn the pair by one step. The new sine waits in `next`
            // because the cosine line still needs the old one.
            const double next = s * stepCos + c * stepSin;
            c = c * stepCos - s * stepSin;
            s = next;
        }
    }
    return fromSamples(std::move(name), std::move(samples), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::decodeWav(std::span<const uint8_t> data, std::string name) {
    MemoryFile file;
    file.input = data;
    SF_VIRTUAL_IO io = memoryIo();
    // libsndfile expects the format field to be zero when opening for reading, so the struct is
    // cleared first.
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        Log::warning("Audio clip \"" + name + "\" is not readable WAV data: " + sf_strerror(nullptr));
        return nullptr;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    // libsndfile opens many other formats as well; only the two WAV kinds are accepted here.
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || info.channels < 1 || info.samplerate < 1 ||
        info.frames < 1) {
        sf_close(sf);
        Log::warning("Audio clip \"" + name + "\" holds no WAV samples");
        return nullptr;
    }
    std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(sf, samples.data(), info.frames);
    sf_close(sf);
    // Fewer frames may be decoded than the header promises, so the buffer is cut to what was
    // really read instead of ending in silence.
    samples.resize(static_cast<size_t>(std::max<sf_count_t>(read, 0)) * static_cast<size_t>(info.channels));
    if (samples.empty()) {
        Log::warning("Audio clip \"" + name + "\" holds no WAV samples");
        return nullptr;
    }
    return fromSamples(std::move(name), std::move(samples), info.channels, info.samplerate);
}

std::shared_ptr<AudioClip> AudioClip::loadResource(std::string_view name) {
    auto bytes = Resources::loadBytes(name);
    if (!bytes) {
        Log::warning("Audio clip resource \"" + std::string(name) + "\" not found");
        return nullptr;
    }
    // The bytes live until this call returns, which is long enough because the clip keeps decoded
    // samples and no view of them.
    return decodeWav(*bytes, std::string(name));
}

std::vector<uint8_t> AudioClip::encodeWav() const {
    MemoryFile file;
    file.writing = true;
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    info.channels = m_Channels;
    info.samplerate = m_Frequency;
    // Samples are stored as 16-bit integers, so a clip encoded and decoded again matches only to
    // that precision.
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) {
        Log::error("Audio clip \"" + m_Name + "\" could not be encoded: " + sf_strerror(nullptr));
        return {};
    }
    // Clipped rather than wrapped when a sample leaves -1..1.
    sf_command(sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(sf, m_Samples.data(), frames());
    // Closing finishes the WAV header through the write callbacks, so it must come before the
    // bytes are moved out.
    sf_close(sf);
    return std::move(file.bytes);
}

// `offset` counts frames, not samples. Data running past the end is cut off and the clip never
// grows: for 100 stereo frames, offset 99 starts at sample 198 and takes at most 2 values. An
// offset equal to the frame count succeeds.
bool AudioClip::setData(std::span<const float> interleaved, int offset) {
    if (offset < 0 || offset > frames()) return false;
    const size_t start = static_cast<size_t>(offset) * static_cast<size_t>(m_Channels);
    const size_t n = std::min(interleaved.size(), m_Samples.size() - start);
    std::copy_n(interleaved.begin(), n, m_Samples.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

}  // namespace engine
