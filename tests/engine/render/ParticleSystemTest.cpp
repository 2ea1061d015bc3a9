#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    testing::TestApp app;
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
    EXPECT_EQ(ps->particleCount(), 8);
    ps->advance(0.3f);
    EXPECT_FALSE(ps->isEmitting()) << "the cycle is over";
    EXPECT_TRUE(ps->isPlaying()) << "until the last particle dies";
    EXPECT_EQ(ps->particleCount(), 8);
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
    EXPECT_EQ(ps->particleCount(), 5 + 3) << "those born in the last half second";
    EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutUnlessCleared) {
    ParticleSystem* ps = make("Combo", {.duration = 1, .loop = true, .startLifetime = 1, .rateOverTime = 10});
    ps->play();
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
    parent->advance(0.5f);
    child->advance(0.5f);
    EXPECT_FALSE(parent->isAlive(false));
    EXPECT_TRUE(parent->isAlive(true)) << "the child's particles still live";
    parent->stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(parent->isAlive(true));
    parent->play(false);
    EXPECT_TRUE(child->isStopped());
}

TEST_F(ParticleSystemTest, AdvancesWithTheFrameAndClearsWhenDisabled) {
    ParticleSystem* ps = make("Fx", {.duration = 1, .loop = true, .startLifetime = 5, .rateOverTime = 60,
                                     .playOnEnable = true});
    ps->sceneObject().setActive(false);
    ps->sceneObject().setActive(true);
    EXPECT_TRUE(ps->isPlaying()) << "plays when enabled";
    for (int i = 0; i < 5; ++i) app.step(0.1);
    EXPECT_EQ(ps->particleCount(), 30) << "it advances with the frame";
    Time::setTimeScale(0);
    app.step(0.1);
    EXPECT_EQ(ps->particleCount(), 30) << "on scaled time by default";
    ps->sceneObject().setActive(false);
    EXPECT_FALSE(ps->isAlive());
    ParticleSystem* limited = make("Limited", {.duration = 1, .rateOverTime = 100, .maxParticles = 7});
    limited->play();
    limited->advance(1);
    EXPECT_EQ(limited->particleCount(), 7) << "no more than the limit at once";
}

}  // namespace
}  // namespace engine
