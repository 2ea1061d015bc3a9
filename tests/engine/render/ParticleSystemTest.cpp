/*
 * Checks the life of particle systems on two clocks: moved by hand with advance(), and moved by
 * the app's frames. The first tests trace bursts, rates, stopping, pausing and parents with
 * children through small sums of time. The last one runs random operations on live systems and
 * repeats them on twins the frame does not touch, then compares the two after each frame.
 */
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    testing::TestApp app;
    // The component is added to an active object and gets its settings afterwards, so playOnEnable
    // in the settings comes too late for that first enabling. A null parent puts the object at the
    // scene's root.
    ParticleSystem* make(const char* name, ParticleSystem::Settings s, SceneObject* parent = nullptr) {
        auto* ps = SceneObject::create(name, parent)->addComponent<ParticleSystem>();
        ps->setSettings(std::move(s));
        return ps;
    }
};

TEST_F(ParticleSystemTest, ABurstLivesItsLifetimeAndTheSystemStopsWhenItIsOver) {
    // A hit effect: one burst, no rate, half a second of life.
    ParticleSystem* ps = make("Hit", {.duration = 0.2f, .startLifetime = 0.5f, .rateOverTime = 0, .bursts = {{0, 8}}});
    EXPECT_TRUE(ps->isStopped());
    EXPECT_FALSE(ps->isAlive());
    ps->play();
    EXPECT_TRUE(ps->isPlaying());
    // The burst at time 0 comes out in play() itself, before any time has passed.
    EXPECT_EQ(ps->particleCount(), 8);
    // 0.3 s is past the cycle of 0.2 s but within the particles' life of 0.5 s, so emission is
    // over while the system still plays.
    ps->advance(0.3f);
    EXPECT_FALSE(ps->isEmitting()) << "the cycle is over";
    EXPECT_TRUE(ps->isPlaying()) << "until the last particle dies";
    EXPECT_EQ(ps->particleCount(), 8);
    // The clock comes to 0.55 s, past the burst's end at 0.5 s.
    ps->advance(0.25f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
    EXPECT_FALSE(ps->isAlive());
    ps->play();
    EXPECT_EQ(ps->emittedCount(), 8) << "a new start counts afresh";
}

TEST_F(ParticleSystemTest, RateAndBurstsFollowEachCycleOfALoopingSystem) {
    ParticleSystem* ps = make("Trail", {.duration = 1, .loop = true, .startLifetime = 0.5f, .rateOverTime = 10,
                                        .bursts = {{0.5f, 3}}});
    ps->play();
    for (int i = 0; i < 25; ++i) ps->advance(0.1f);
    // 2.5 s: 25 from the rate, bursts at 0.5, 1.5 and 2.5.
    EXPECT_EQ(ps->emittedCount(), 25 + 9);
    // The last half second holds 5 from the rate and the burst at 2.5; the burst at 1.5 died at
    // 2.0.
    EXPECT_EQ(ps->particleCount(), 5 + 3) << "those born in the last half second";
    // time() is the place within the cycle: 2.5 s in cycles of 1 s leaves 0.5.
    EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutUnlessCleared) {
    ParticleSystem* ps = make("Combo", {.duration = 1, .loop = true, .startLifetime = 1, .rateOverTime = 10});
    ps->play();
    // 0.5 s at 10 per second gives 5 particles. They count as born at the end of this one advance:
    // spread over it, the earliest would be gone by 1.4 s, when all 5 are still expected.
    ps->advance(0.5f);
    ASSERT_EQ(ps->particleCount(), 5);
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive()) << "its particles still live";
    ps->advance(0.9f);
    EXPECT_EQ(ps->particleCount(), 5) << "born at 0.5, they live to 1.5";
    ps->advance(0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
    ps->play();
    ps->advance(0.5f);
    ps->stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(ps->isAlive());
    ps->play();
    ps->pause();
    // At 10 per second this second would bring out 10 particles. A paused system emits none, yet
    // counts as alive.
    ps->advance(1);
    EXPECT_EQ(ps->particleCount(), 0) << "paused, nothing moves";
    EXPECT_TRUE(ps->isAlive());
}

TEST_F(ParticleSystemTest, ChildrenPlayStopAndKeepTheParentAlive) {
    ParticleSystem* parent = make("Death", {.duration = 0.1f, .startLifetime = 0.1f, .rateOverTime = 0});
    ParticleSystem* child = make("Sparks", {.duration = 0.1f, .startLifetime = 2, .rateOverTime = 0,
                                            .bursts = {{0, 4}}}, &parent->sceneObject());
    parent->play();
    EXPECT_TRUE(child->isPlaying());
    // At 0.5 s the parent's cycle of 0.1 s is over and it never emitted. The child's four
    // particles live until 2 s, so the answer depends on whether children are asked.
    parent->advance(0.5f);
    child->advance(0.5f);
    EXPECT_FALSE(parent->isAlive(false));
    EXPECT_TRUE(parent->isAlive(true)) << "the child's particles still live";
    parent->stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(parent->isAlive(true));
    // With false the call leaves the children out, so the child stays stopped after the clearing
    // above.
    parent->play(false);
    EXPECT_TRUE(child->isStopped());
}

TEST_F(ParticleSystemTest, AdvancesWithTheFrameAndClearsWhenDisabled) {
    ParticleSystem* ps = make("Fx", {.duration = 1, .loop = true, .startLifetime = 5, .rateOverTime = 60,
                                     .playOnEnable = true});
    // Off and on again, because the settings came after the first enabling; this second one starts
    // the system.
    ps->sceneObject().setActive(false);
    ps->sceneObject().setActive(true);
    EXPECT_TRUE(ps->isPlaying()) << "plays when enabled";
    // 5 frames of 0.1 s at 60 per second give 30, and a life of 5 s keeps them all there.
    for (int i = 0; i < 5; ++i) app.step(0.1);
    EXPECT_EQ(ps->particleCount(), 30) << "it advances with the frame";
    Time::setTimeScale(0);
    app.step(0.1);
    EXPECT_EQ(ps->particleCount(), 30) << "on scaled time by default";
    // Switching the object off clears the particles at once, without another frame.
    ps->sceneObject().setActive(false);
    EXPECT_FALSE(ps->isAlive());
    ParticleSystem* limited = make("Limited", {.duration = 1, .rateOverTime = 100, .maxParticles = 7});
    limited->play();
    // The rate would give 100 in this second; the limit holds the living at 7.
    limited->advance(1);
    EXPECT_EQ(limited->particleCount(), 7) << "no more than the limit at once";
}

// Systems of every kind played, paused, stopped, cleared, reset, switched off and on, their
// objects deactivated and destroyed, under changing frame times and time scales: each one stands
// where a twin advanced by hand with the frame's times stands after every frame, its own clock
// to the bit, as long as it is enabled.
TEST_F(ParticleSystemTest, TheFramesPassAdvancesEachEnabledSystemAsAdvancingItByHandDoes) {
    // The kinds differ in what the frame has to get right: bursts alone, looping, faster and
    // slower simulation, unscaled time, a tight limit, and playing when enabled.
    const ParticleSystem::Settings kinds[] = {
        {.duration = 0.2f, .startLifetime = 0.3f, .rateOverTime = 0, .bursts = {{0, 8}}},
        {.duration = 1, .loop = true, .startLifetime = 0.5f, .rateOverTime = 10, .bursts = {{0.5f, 3}}},
        {.duration = 0.7f, .startLifetime = 0.25f, .rateOverTime = 30, .simulationSpeed = 2.5f},
        {.duration = 0.5f, .loop = true, .startLifetime = 0.4f, .rateOverTime = 20, .useUnscaledTime = true},
        {.duration = 0.3f, .startLifetime = 0.2f, .rateOverTime = 50, .maxParticles = 4, .simulationSpeed = 0.3f},
        {.duration = 1, .startLifetime = 0.6f, .rateOverTime = 5, .bursts = {{0, 2}, {0.4f, 5}}, .playOnEnable = true},
    };
    // Two systems with equal settings: the frame moves the live one, the test moves the twin.
    struct Pair {
        ParticleSystem* live = nullptr;
        ParticleSystem* twin = nullptr;
    };
    std::vector<Pair> pairs;
    SceneObject* twins = SceneObject::create("Twins");
    auto makePair = [&](size_t kind) {
        Pair p;
        p.live = make("Live", kinds[kind]);
        p.twin = SceneObject::create("Twin", twins)->addComponent<ParticleSystem>();
        // Disabled for good, so that the frame passes it by and no time is added twice.
        p.twin->setEnabled(false);
        p.twin->setSettings(kinds[kind]);
        return p;
    };
    for (size_t k = 0; k < std::size(kinds); ++k) pairs.push_back(makePair(k));
    // What enabling does to a system beyond the pass, done to the twin.
    auto enabled = [](Pair& p) {
        if (p.twin->settings().playOnEnable) p.twin->play(false);
    };
    // Disabling ends emission and clears. The twin is never enabled or disabled along with the
    // live one, so this has to be done to it by hand.
    auto disabled = [](Pair& p) { p.twin->stop(false, ParticleStopBehavior::StopEmittingAndClear); };
    // A fixed seed repeats the same run, so a failing frame number can be found again.
    std::mt19937 random(23);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const float times[] = {0.1f, 1.0f / 60, 0.25f, 0.033f, 0.0f};
    // Scale 1 stands twice to come up more often; 0 stops scaled time while unscaled time runs on.
    const float scales[] = {1, 1, 0.5f, 0, 2};
    size_t listened = 0;
    for (int frame = 0; frame < 400; ++frame) {
        for (int op = 0; op < 2; ++op) {
            Pair& p = pairs[pick(pairs.size())];
            // Taken before the operation, so the lines after the switch can tell a real change
            // from none.
            const bool on = p.live->isActiveAndEnabled();
            // Numbers 9 and 10 fall to the default, which plays like 0. Play thus has three
            // chances in eleven, which keeps systems running against the ones that stop them.
            switch (pick(11)) {
                case 0: p.live->play(false); p.twin->play(false); break;
                case 1: p.live->pause(false); p.twin->pause(false); break;
                case 2: p.live->stop(false); p.twin->stop(false); break;
                case 3:
                    p.live->stop(false, ParticleStopBehavior::StopEmittingAndClear);
                    p.twin->stop(false, ParticleStopBehavior::StopEmittingAndClear);
                    break;
                case 4: p.live->clear(false); p.twin->clear(false); break;
                case 5: {
                    ParticleSystem::Settings s = kinds[pick(std::size(kinds))];
                    // Settings of another kind are taken over, but the pair keeps its own answer
                    // to being enabled.
                    s.playOnEnable = p.live->settings().playOnEnable;
                    p.live->setSettings(s);
                    p.twin->setSettings(s);
                    break;
                }
                case 6:
                    // Done to the live one alone. What follows from it reaches the twin through
                    // the two checks after the switch.
                    p.live->setEnabled(!p.live->enabled());
                    break;
                case 7:
                    p.live->sceneObject().setActive(!p.live->sceneObject().activeSelf());
                    break;
                case 8: {
                    Object::destroyImmediate(&p.live->sceneObject());
                    Object::destroyImmediate(&p.twin->sceneObject());
                    // A new one is enabled before its settings are given: it does not play.
                    p = makePair(pick(std::size(kinds)));
                    // Skips those checks: `on` was read from the destroyed system and says nothing
                    // about the new pair.
                    continue;
                }
                default: p.live->play(false); p.twin->play(false); break;
            }
            // Both the component's switch and the object's count. Enabling a component on an
            // inactive object changes neither side of the comparison, so the twin is left alone.
            if (on && !p.live->isActiveAndEnabled()) disabled(p);
            if (!on && p.live->isActiveAndEnabled()) enabled(p);
        }
        Time::setTimeScale(scales[pick(std::size(scales))]);
        app.step(times[pick(std::size(times))]);
        for (Pair& p : pairs) {
            // A disabled system stands still, and so its twin is not advanced either; the two meet
            // again when it is enabled.
            if (!p.live->isActiveAndEnabled()) continue;
            ++listened;
            // Reads the times the frame itself worked with, scaled or not as the settings say,
            // instead of the number given to step().
            p.twin->advance(p.twin->settings().useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
            const double live = p.live->clock(), twin = p.twin->clock();
            // Compares the bits: == would take 0.0 and -0.0 for equal.
            ASSERT_EQ(std::memcmp(&live, &twin, sizeof live), 0) << "frame " << frame;
            ASSERT_EQ(p.live->particleCount(), p.twin->particleCount()) << "frame " << frame;
            ASSERT_EQ(p.live->emittedCount(), p.twin->emittedCount()) << "frame " << frame;
            ASSERT_EQ(p.live->isPlaying(), p.twin->isPlaying()) << "frame " << frame;
            ASSERT_EQ(p.live->isPaused(), p.twin->isPaused()) << "frame " << frame;
            ASSERT_EQ(p.live->isEmitting(), p.twin->isEmitting()) << "frame " << frame;
            const float a = p.live->time(), b = p.twin->time();
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "frame " << frame;
        }
    }
    // Six pairs over 400 frames allow 2400 comparisons. The bound makes sure the run did not pass
    // with most systems switched off.
    EXPECT_GT(listened, 1000u);
}

}  // namespace
}  // namespace engine
