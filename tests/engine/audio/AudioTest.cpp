/*
 * Checks audio clips as plain sample data, then the sources that play them. The clip tests
 * generate tones, pass them through WAV bytes and compare samples with values worked out here. The
 * source tests share a fixture that owns a TestApp: a source is told to play, app.step moves it on
 * by a given time, and the result is read from the source and from the events the null output
 * recorded. No sound device is needed, and time passes only when a test steps it.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// A WAV file written byte by byte: 8-bit unsigned PCM, the oldest form there is.
std::vector<uint8_t> wav8(int channels, int rate, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    // Copies exactly four characters, so each tag must have four; that is why "fmt " ends in a
    // space.
    auto put = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    auto u32 = [&](uint32_t v) {
        // WAV numbers are little-endian, so the lowest byte goes out first whatever the byte order
        // of the machine.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put("RIFF");
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk with its
    // header, and 8 for the data header make 36, and the samples come on top.
    u32(static_cast<uint32_t>(36 + samples.size()));
    put("WAVE");
    put("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second. A sample takes one byte here, so the rate times the channels is enough,
    // and the bytes per frame below equal the channel count.
    u32(static_cast<uint32_t>(rate * channels));
    u16(static_cast<uint16_t>(channels));
    u16(8);
    put("data");
    u32(static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

TEST(AudioClip, GeneratedClipsRoundTripThroughWav) {
    auto tone = AudioClip::tone("beep", 440, 0.25f, 0.5f, 8000);
    EXPECT_EQ(tone->frames(), 2000);
    EXPECT_DOUBLE_EQ(tone->length(), 0.25);
    std::vector<uint8_t> bytes = tone->encodeWav();
    // The header alone takes 44 bytes, so anything longer holds samples too.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    auto back = AudioClip::decodeWav(bytes, "beep.wav");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), "beep.wav");
    EXPECT_EQ(back->channels(), 1);
    EXPECT_EQ(back->frequency(), 8000);
    ASSERT_EQ(back->frames(), 2000);
    float worst = 0;
    for (size_t i = 0; i < back->samples().size(); ++i)
        worst = std::max(worst, std::fabs(back->samples()[i] - tone->samples()[i]));
    // One 16-bit step is 1/32768, so this bound allows a little over two steps of rounding on the
    // way out and back.
    EXPECT_LT(worst, 1.0f / 16000) << "16-bit steps";
    // The fade covers the last 200 of 2000 frames, so the last one has a gain of 0.5 * 1/200 =
    // 0.0025. It is near zero, not exactly zero.
    EXPECT_NEAR(tone->samples()[1999], 0, 0.01f) << "it fades out";
}

// The per-sample sine the clips were once made with, kept to show the samples did not move:
// its phase in float drifts from the exact one by a few float steps of the phase.
float ToneBySine(float hertz, float amplitude, int frequency, int frames, int i) {
    // The fade takes the last tenth in whole frames: 2000 frames fade from 1800 on. Below ten
    // frames the division gives 0 and there is no fade.
    const int fadeFrom = frames - frames / 10;
    float gain = amplitude;
    if (i >= fadeFrom && frames > fadeFrom) gain *= static_cast<float>(frames - i) / static_cast<float>(frames - fadeFrom);
    return gain * std::sin(2 * std::numbers::pi_v<float> * hertz * static_cast<float>(i) / static_cast<float>(frequency));
}

TEST(AudioClip, TonesFollowTheExactSineAndTheSamplesOnceMade) {
    struct Case {
        float hertz, seconds, amplitude;
        int frequency;
    };
    // The game's music and effects, a rate that is no power of two, a tone near the top of the
    // band (the phase runs far), one shorter than a block, and one that ends mid-block.
    const Case cases[] = {{247, 4, 0.2f, 44100}, {220, 4, 0.2f, 44100}, {660, 0.08f, 0.5f, 44100},
                          {988, 0.3f, 0.5f, 44100}, {440, 0.25f, 0.5f, 8000}, {19000, 1, 1, 44100},
                          {50, 0.004f, 1, 44100},  {330, 0.1f, 0.5f, 11025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hertz << " Hz, " << c.seconds << " s at " << c.frequency);
        auto clip = AudioClip::tone("t", c.hertz, c.seconds, c.amplitude, c.frequency);
        // Rounds to the nearest frame rather than cutting off: 0.004 s at 44100 is 176.4 and gives
        // 176, while 0.1 s at 11025 is 1102.5 and gives 1103.
        const int frames = static_cast<int>(std::lround(c.seconds * c.frequency));
        ASSERT_EQ(clip->frames(), frames);
        const int fadeFrom = frames - frames / 10;
        double worstExact = 0, worstOld = 0;
        for (int i = 0; i < frames; ++i) {
            // Starts from a double, so the whole product is worked out in double and its error is
            // far below the float samples it judges.
            const double phase = 2 * std::numbers::pi * c.hertz * i / c.frequency;
            double gain = c.amplitude;
            // Needs no guard against dividing by zero: i stays below frames, so reaching fadeFrom
            // means that frames is larger.
            if (i >= fadeFrom) gain *= static_cast<double>(frames - i) / (frames - fadeFrom);
            const float got = clip->samples()[static_cast<size_t>(i)];
            worstExact = std::max(worstExact, std::fabs(got - gain * std::sin(phase)));
            const double old = ToneBySine(c.hertz, c.amplitude, c.frequency, frames, i);
            // The allowance grows with the phase, because a float's rounding error grows with its
            // size. At the end of the 19000 Hz tone the phase is about 119,000 radians, which
            // allows about 0.024 of the amplitude; near the start only about a millionth is
            // allowed. A result of 1 means the allowance is just used up.
            worstOld = std::max(worstOld, std::fabs(got - old) / (c.amplitude * (1e-6 + 2e-7 * phase)));
        }
        EXPECT_LT(worstExact, 1e-6 * c.amplitude) << "float rounding of the exact sample only";
        EXPECT_LE(worstOld, 1.0) << "within the old samples' own phase drift";
    }
}

TEST(AudioClip, ToneOfNoLengthIsEmpty) {
    // NaN and infinity matter as much as zero and negative lengths, since neither can be turned
    // into a frame count.
    for (float seconds : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(AudioClip::tone("none", 440, seconds)->frames(), 0) << seconds;
}

TEST(AudioClip, DecodesOtherSampleFormatsAndRefusesWhatIsNoWav) {
    // Bytes are centred on 128 and divided by 128, so 128 gives 0, 255 gives 127/128 and 0 gives
    // -1. The four bytes are two frames of left and right.
    auto stereo = AudioClip::decodeWav(wav8(2, 11025, {128, 255, 0, 128}), "s.wav");
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->channels(), 2);
    EXPECT_EQ(stereo->frames(), 2);
    EXPECT_NEAR(stereo->samples()[0], 0, 1e-6f);
    EXPECT_NEAR(stereo->samples()[1], 127 / 128.0f, 1e-6f);
    EXPECT_NEAR(stereo->samples()[2], -1, 1e-6f);

    LogCapture log;
    std::vector<uint8_t> garbage(100, 7);
    EXPECT_EQ(AudioClip::decodeWav(garbage, "g"), nullptr);
    EXPECT_EQ(AudioClip::decodeWav({}, "empty"), nullptr);
    auto truncated = wav8(1, 8000, {1, 2, 3, 4});
    // The body of the format chunk runs from byte 20 to 36, so cutting at 30 ends the file in the
    // middle of it.
    truncated.resize(30);
    EXPECT_EQ(AudioClip::decodeWav(truncated, "cut"), nullptr);
    EXPECT_EQ(AudioClip::decodeWav(wav8(1, 8000, {}), "silent"), nullptr) << "no samples";
    EXPECT_GE(log.count("Audio clip"), 4);
}

TEST(AudioClip, LoadsShippedResources) {
    testing::TestApp app;
    std::vector<uint8_t> bytes = AudioClip::tone("hit", 200, 0.1f, 0.5f, 8000)->encodeWav();
    // Building the string from a pair of iterators keeps the zero bytes that WAV data is full of;
    // a plain C string would end at the first.
    Resources::add("sounds/hit.wav", std::string(bytes.begin(), bytes.end()));
    auto clip = AudioClip::loadResource("sounds/hit.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frames(), 800);
    LogCapture log;
    EXPECT_EQ(AudioClip::loadResource("sounds/none.wav"), nullptr);
    EXPECT_TRUE(log.contains("not found"));
}

TEST(AudioClip, SetDataWritesInsideTheClipOnly) {
    auto clip = AudioClip::create("c", 4, 2, 100);
    EXPECT_EQ(clip->samples().size(), 8u);
    std::vector<float> data{1, 2, 3, 4, 5, 6};
    // The offset counts frames, not floats. Frame 2 of a two-channel clip starts at float 4, which
    // leaves room for four of the six values, and the call still reports success.
    EXPECT_TRUE(clip->setData(data, 2));
    EXPECT_EQ(clip->samples()[4], 1);
    EXPECT_EQ(clip->samples()[7], 4) << "what does not fit is dropped";
    // An offset past the clip's four frames is refused outright instead of being cut short.
    EXPECT_FALSE(clip->setData(data, 5));
}

class AudioSourceTest : public ::testing::Test {
protected:
    // Declared first so that it is built before the clip and destroyed after it.
    testing::TestApp app;
    // 100 frames at 100 per second last exactly one second, so in the tests below a position in
    // seconds is also the share of the clip played.
    std::shared_ptr<AudioClip> second = AudioClip::create("second", 100, 1, 100);
    AudioSource* source(const char* name = "Source") {
        auto* s = SceneObject::create(name)->addComponent<AudioSource>();
        s->setClip(second);
        return s;
    }
    // Frames of dt real seconds; sources advance after the per-frame callbacks.
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) app.step(dt);
    }
    // Valid only while the null output is the one in use, as the pointer is not checked.
    NullAudioOutput& out() { return *Audio::nullOutput(); }
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthAtItsPitchThenStops) {
    AudioSource* s = source();
    s->play();
    EXPECT_TRUE(s->isPlaying());
    frames(9, 0.1f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.9, 1e-5);
    // Eleven steps make 1.1 s, past the end of the clip, so the source stops by itself and goes
    // back to 0.
    frames(2, 0.1f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0);
    ASSERT_EQ(out().events().size(), 2u);
    EXPECT_EQ(out().events()[1].kind, AudioEventKind::End);
    s->setPitch(2);
    s->play();
    // At pitch 2 the clip lasts half a second. 0.1f widened to double is slightly more than 0.1,
    // so five steps just reach the end.
    frames(5, 0.1f);
    EXPECT_FALSE(s->isPlaying()) << "twice as fast, half the time";
    s->setPitch(9);
    EXPECT_EQ(s->pitch(), 3);
}

TEST_F(AudioSourceTest, PlaysOnRealTimeWhileTimeStandsStill) {
    AudioSource* s = source();
    s->play();
    Time::setTimeScale(0);
    frames(5, 0.1);
    EXPECT_NEAR(s->time(), 0.5, 1e-4) << "a full-screen ad stops the game, not the sound";
}

TEST_F(AudioSourceTest, LoopsPausesResumesAndStops) {
    AudioSource* s = source();
    s->setLoop(true);
    s->play();
    // 2.5 s through a clip of one second wraps twice and leaves 0.5.
    frames(25, 0.1f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5, 1e-4);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    frames(10, 0.1f);
    EXPECT_NEAR(s->time(), 0.5, 1e-4) << "a paused source holds its place";
    s->resume();
    EXPECT_TRUE(s->isPlaying());
    frames(1, 0.1f);
    EXPECT_NEAR(s->time(), 0.6, 1e-4);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0);
    s->resume();
    EXPECT_FALSE(s->isPlaying()) << "only a paused source resumes";
    std::vector<AudioEventKind> kinds;
    for (auto& e : out().events()) kinds.push_back(e.kind);
    // The two wraps leave no End event, and neither does the resume after stop leave a second
    // Resume.
    EXPECT_EQ(kinds, (std::vector<AudioEventKind>{AudioEventKind::Play, AudioEventKind::Pause, AudioEventKind::Resume,
                                                 AudioEventKind::Stop}));
}

TEST_F(AudioSourceTest, TheNullOutputRecordsWhatPlayedWithItsSettings) {
    AudioSource* a = source("A");
    AudioSource* b = source("B");
    auto other = AudioClip::create("other", 10, 1, 100);
    b->setClip(other);
    a->setVolume(0.3f);
    a->setPitch(1.5f);
    // Out of range on purpose; the event below shows it held at 1.
    a->setSpatialBlend(4);
    a->play();
    // Mute silences a source without stopping it: it is still recorded as played and counted as
    // playing.
    b->setMute(true);
    b->play();
    AudioSource* empty = source("Empty");
    empty->setClip(nullptr);
    empty->play();
    EXPECT_FALSE(empty->isPlaying()) << "a source without a clip plays nothing";
    ASSERT_EQ(out().events().size(), 3u);
    const AudioEvent& e = out().events()[0];
    EXPECT_EQ(e.clip, second);
    EXPECT_FLOAT_EQ(e.volume, 0.3f);
    EXPECT_FLOAT_EQ(e.pitch, 1.5f);
    EXPECT_FLOAT_EQ(e.spatialBlend, 1);
    EXPECT_EQ(e.source, a->instanceId());
    EXPECT_TRUE(out().events()[1].mute);
    EXPECT_EQ(out().played(), (std::vector<std::shared_ptr<AudioClip>>{second, other}));
    EXPECT_EQ(Audio::playingCount(), 2);
}

// A long headless run keeps the newest events in order, in a record that stops growing.
TEST_F(AudioSourceTest, TheNullOutputKeepsTheNewestEventsInABoundedRecord) {
    AudioSource* s = source();
    const std::size_t plays = NullAudioOutput::kKept * 3 + 7;
    for (std::size_t i = 0; i < plays; ++i) {
        // The volume marks each play with its number modulo 100, so an event can later be traced
        // to the play that made it.
        s->setVolume(static_cast<float>(i % 100) / 100.0f);
        s->play();
    }
    const auto& events = out().events();
    ASSERT_LE(events.size(), NullAudioOutput::kKept);
    ASSERT_GE(events.size(), NullAudioOutput::kKept / 2);
    const std::size_t capacity = events.capacity();
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The last event belongs to play number plays - 1, and counting back from there gives the
        // play that event i must hold. A gap or a swap in the record breaks the match.
        const std::size_t play = plays - events.size() + i;
        ASSERT_FLOAT_EQ(events[i].volume, static_cast<float>(play % 100) / 100.0f) << i;
    }
    // Enough further plays to overfill the record again; the capacity must not change while old
    // events make way.
    for (std::size_t i = 0; i < NullAudioOutput::kKept; ++i) s->play();
    EXPECT_EQ(out().events().capacity(), capacity);
}

TEST_F(AudioSourceTest, DisabledSourcesStopAndCannotPlay) {
    AudioSource* s = source();
    s->play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    LogCapture log;
    s->play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.contains("disabled audio source"));
    // Enabling comes before setPlayOnEnable, so it starts nothing. Switching the object off and on
    // then brings the enable that does.
    s->setEnabled(true);
    s->setPlayOnEnable(true);
    s->sceneObject().setActive(false);
    s->sceneObject().setActive(true);
    EXPECT_TRUE(s->isPlaying()) << "plays when enabled";
    Object::destroyImmediate(&s->sceneObject());
    EXPECT_EQ(Audio::playingCount(), 0);
    // Steps on after the source is gone, to show that the audio update no longer reaches it. The
    // pointer s must not be used from here.
    frames(3, 0.1f);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsWhatPlays) {
    AudioSource* s = source();
    s->play();
    s->setClip(AudioClip::create("next", 10, 1, 100));
    EXPECT_FALSE(s->isPlaying());
    // A NaN would get through an ordinary clamp, since every comparison with it is false, so it
    // has to be turned into 0 explicitly.
    s->setVolume(NAN);
    EXPECT_EQ(s->volume(), 0);
}

}  // namespace
}  // namespace engine
