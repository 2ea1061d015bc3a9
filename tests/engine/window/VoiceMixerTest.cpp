/*
 * Mixes short hand-written clips into a float buffer and compares the samples with values worked
 * out by hand. Each test describes what should sound as AudioVoice entries, passes them to mix()
 * with a number of frames, and reads interleaved left and right samples back. The mixer keeps a
 * play position for each source between calls, so the order of the mix calls and events in a test
 * matters.
 */
#include "engine/window/VoiceMixer.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// Mixing needs no device: these run without a display.
class VoiceMixerTest : public ::testing::Test {
protected:
    // Every call makes a new scene object, so two voices built from two calls belong to different
    // sources.
    AudioSource* source() { return SceneObject::create("Source")->addComponent<AudioSource>(); }
    // The voice keeps plain pointers to the source and the clip, so the test must hold on to the
    // clip while it mixes.
    static AudioVoice voice(const AudioSource* s, const AudioClip& clip, double position = 0) {
        return AudioVoice{s, &clip, position, 1, 1, false, false};
    }
    testing::TestApp app;
    // The output runs at 4 frames a second, so a clip at 4 Hz with pitch 1 moves one sample per
    // frame.
    VoiceMixer mixer{4};
    std::vector<float> out;
};

TEST_F(VoiceMixerTest, AMonoClipPlaysInBothChannelsAtItsVolume) {
    auto clip = AudioClip::fromSamples("Ramp", {0.1f, 0.2f, 0.3f, 0.4f}, 1, 4);
    AudioVoice v = voice(source(), *clip);
    v.volume = 0.5f;
    mixer.mix({&v, 1}, 3, out);
    const std::vector<float> expected{0.05f, 0.05f, 0.1f, 0.1f, 0.15f, 0.15f};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    // The next frame goes on from there: one more frame, then the clip has ended.
    out.clear();
    // The voice still says position 0, yet the mixer continues at the fourth sample, 0.4 at half
    // volume, because it keeps its own place.
    mixer.mix({&v, 1}, 2, out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[2], 0) << "silence after the end of a clip that does not loop";
}

TEST_F(VoiceMixerTest, PitchAndTheClipsRateSetTheStep) {
    struct Case {
        float pitch;
        int clipRate;
        bool loop;
        std::vector<float> left;
    };
    // The step per frame is pitch times clip rate over output rate. Pitch 2 at 4 Hz gives 2, so
    // samples 0 and 2 play and the next would be past the end; pitch 1 at 2 Hz gives 0.5, and
    // every second value is halfway between two samples.
    const Case cases[] = {
        {2, 4, false, {0.1f, 0.3f, 0, 0}},      // every other sample, then the end
        {1, 2, false, {0.1f, 0.15f, 0.2f, 0.25f}},  // half the output rate: between the samples
        {2, 4, true, {0.1f, 0.3f, 0.1f, 0.3f}},  // round again
        {0, 4, false, {0.1f, 0.1f, 0.1f, 0.1f}},  // held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", clip at " << c.clipRate << " Hz");
        auto clip = AudioClip::fromSamples("Ramp", {0.1f, 0.2f, 0.3f, 0.4f}, 1, c.clipRate);
        AudioVoice v = voice(source(), *clip);
        v.pitch = c.pitch;
        v.loop = c.loop;
        VoiceMixer m(4);
        out.clear();
        m.mix({&v, 1}, 4, out);
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_NEAR(out[i * 2], c.left[i], 1e-6) << i;
    }
}

TEST_F(VoiceMixerTest, VoicesAddUpClampedAndMutedOnesAreSilent) {
    auto loud = AudioClip::fromSamples("Loud", {0.8f, -0.8f}, 1, 4);
    auto stereo = AudioClip::fromSamples("Stereo", {0.5f, 0.1f, -0.5f, -0.1f}, 2, 4);
    // The third voice repeats the loud clip but is muted. Were it heard, the right channel of the
    // first frame would clamp to 1 instead of staying at 0.8 + 0.1.
    const AudioVoice voices[] = {voice(source(), *loud), voice(source(), *stereo),
                                 AudioVoice{source(), loud.get(), 0, 1, 1, false, true}};
    mixer.mix(voices, 2, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0], 1) << "0.8 + 0.5 clamped";
    EXPECT_FLOAT_EQ(out[1], 0.9f) << "each channel of a stereo clip keeps its side";
    EXPECT_FLOAT_EQ(out[2], -1);
    EXPECT_FLOAT_EQ(out[3], -0.9f);
}

TEST_F(VoiceMixerTest, ASourceComesBackWhereTheEngineHoldsItAndAReplayStartsOver) {
    auto clip = AudioClip::fromSamples("Ramp", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 1, 4);
    AudioSource* s = source();
    AudioVoice v = voice(s, *clip);
    mixer.mix({&v, 1}, 2, out);
    // Paused: the engine gives no voice, and the mixer lets it go.
    mixer.mix({}, 1, out);
    EXPECT_EQ(mixer.voiceCount(), 0);
    out.clear();
    // The position is in seconds: 1 second at 4 Hz is sample 4, which holds 0.5.
    v.position = 1;  // resumed four samples in
    mixer.mix({&v, 1}, 1, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // The voice passed next still has position 1, so it is the Play event that sends the source
    // back to its first sample.
    mixer.onEvent(AudioEvent{AudioEventKind::Play, s->instanceId(), clip});
    out.clear();
    mixer.mix({&v, 1}, 1, out);
    EXPECT_FLOAT_EQ(out[0], 0.1f) << "played again from the start";
}

}  // namespace
}  // namespace engine
