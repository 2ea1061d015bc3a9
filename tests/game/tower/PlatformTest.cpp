/*
 * Puts a ring with chosen segment bytes on top of a booted tower, then breaks it, sets it up again
 * or moves its parts. The level has to be in the database before Boot, because the ring under test
 * is taken from the tower that Boot brings up. Breaking is checked at two moments: what changes at
 * once, such as colliders, events and sound, and what waits until App().step has carried the
 * flying parts to their end. Parts fly through the shared PlatformAnimationManager, whose count
 * and callbacks tell when a ring may be put away.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/audio/AudioOutput.h"
#include "game/core/GameEvents.h"
#include "game/tower/PlatformAnimationManager.h"

using namespace tower_testing;

struct PlatformTest : TowerFixture {
    // A five-part ring (its bytes decide what each part is) on the tower's top.
    Platform& TopRingOf(const std::string& bytes, int rings = 3) {
        // Level data runs from the bottom ring up, so the ring under test is pushed last to become
        // the top one. With rings = 3 it lies on two filler rings.
        Rings layout = Repeat(rings - 1);
        layout.push_back(bytes);
        database->levels.push_back(MakeLevel(layout));
        Boot();
        return *Tower().CurrentPlatform();
    }
    engine::SceneObject& Part(Platform& ring, int i) { return *ring.platformParts[static_cast<std::size_t>(i)]; }
    engine::Renderer& Renderer(Platform& ring, int i) { return *ring.platformRenderer[static_cast<std::size_t>(i)]; }
};

TEST_F(PlatformTest, SegmentBytesBecomeTagsMaterialsAndColours) {
    Platform& ring = TopRingOf("012390000000");
    struct Case {
        int part;
        const char* tag;
        std::shared_ptr<engine::Material> material;
        bool coloured;
    };
    // The default and boost materials are the same one, so a boost part differs from a normal part
    // by its tag. Both take the ring's colour through a property block; obstacle and diamond parts
    // carry no block and show their material as it is.
    const Case cases[] = {{0, "Normal", Game().DefaultPlatformMaterial(), true},
                          {1, "Obstacle", Game().obstaclePlatformMaterial, false},
                          {2, "Diamond", Game().diamondPlatformMaterial, false},
                          {3, "Boost", Game().DefaultPlatformMaterial(), true}};
    for (const Case& c : cases) {
        EXPECT_EQ(Part(ring, c.part).tag(), c.tag) << c.part;
        EXPECT_EQ(Renderer(ring, c.part).sharedMaterial(), c.material) << c.part;
        EXPECT_EQ(Renderer(ring, c.part).hasPropertyBlock(), c.coloured) << c.part;
        if (c.coloured) { EXPECT_EQ(Renderer(ring, c.part).color(), ring._platformColor) << c.part; }
    }
    // A byte above 3 leaves the template's own tag and material.
    EXPECT_EQ(Part(ring, 4).tag(), "Normal");
    EXPECT_EQ(Renderer(ring, 4).sharedMaterial(), TowerContent::Instance().defaultPlatformMaterial);
    EXPECT_FALSE(Renderer(ring, 4).hasPropertyBlock());
}

TEST_F(PlatformTest, AReusedRingComesBackWholeWithItsNewBytes) {
    Platform& ring = TopRingOf("111111111111");
    // Taken before the break, because flying changes the local position. The parts stay displaced
    // while the ring is inactive, and it is Init that brings them home.
    const engine::Vector3 where = Part(ring, 5).transform().localPosition();
    ring.DestructObject(true);
    for (int i = 0; i < 10; ++i) App().step(0.05);
    EXPECT_FALSE(ring.sceneObject().activeSelf());
    EXPECT_NE(Part(ring, 5).transform().localPosition(), where);
    std::vector<std::uint8_t> bytes(12, 0);
    ring.Init(7, bytes, engine::Color::red(), 0.5f, Game().DefaultPlatformMaterial(), Game().obstaclePlatformMaterial,
              Game().diamondPlatformMaterial);
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(Part(ring, i).activeSelf()) << i;
        EXPECT_TRUE(ring.platformColliders[static_cast<std::size_t>(i)]->enabled()) << i;
        EXPECT_EQ(Part(ring, i).tag(), "Normal");
        // An obstacle's cleared colour is the ring's again.
        EXPECT_EQ(Renderer(ring, i).color(), engine::Color::red());
    }
    EXPECT_EQ(Part(ring, 5).transform().localPosition(), where);
}

TEST_F(PlatformTest, BreakingPlaysTheBreakSoundAtAPitchThatRisesDownTheTower) {
    struct Case {
        int index;
        float pitch;
    };
    database->levels.push_back(MakeLevel(Repeat(50)));
    Boot();
    // The expected pitch is 2 minus the fraction passed to Init: 0 / 50 gives 2.0, 25 / 50 gives
    // 1.5 and 49 / 50 gives 1.02. Low indexes are at the bottom of the tower.
    for (const Case& c : {Case{0, 2.0f}, Case{49, 1.02f}, Case{25, 1.5f}}) {
        std::vector<std::uint8_t> bytes(12, 0);
        Platform& ring = *Tower().CurrentPlatform();
        ring.Init(c.index, bytes, engine::Color::white(), static_cast<float>(c.index) / 50.0f,
                  Game().DefaultPlatformMaterial(), Game().obstaclePlatformMaterial, Game().diamondPlatformMaterial);
        engine::Audio::nullOutput()->clear();
        ring.DestructObject(false);
        const auto& events = engine::Audio::nullOutput()->events();
        ASSERT_FALSE(events.empty());
        EXPECT_NEAR(events.back().pitch, c.pitch, 1e-4) << c.index;
        EXPECT_EQ(events.back().clip->name(), "PlatformDestruct");
    }
}

TEST_F(PlatformTest, ALowEndBreakVanishesAtOnceButStillShattersAndSounds) {
    AdsManager::SetLEDDecision(true);
    Platform& ring = TopRingOf("000000000000");
    game_testing::PostRecorder<OnRingShatter> shatters;
    engine::Audio::nullOutput()->clear();
    Tower().DestructPlatform(&ring);
    // No frame has been stepped since the break, so the ring has gone without any flight.
    EXPECT_FALSE(ring.sceneObject().activeSelf());
    ASSERT_EQ(shatters.posted.size(), 1u);
    EXPECT_EQ(shatters.posted[0].ringColor, ring._platformColor);
    EXPECT_FALSE(engine::Audio::nullOutput()->played().empty());
}

TEST_F(PlatformTest, TheRingIsPutAwayOnceAfterTheLastPartHasFlown) {
    Platform& ring = TopRingOf("000000000000");
    ring.DestructObject(true);
    EXPECT_TRUE(ring.sceneObject().activeSelf());
    // The colliders go off in the break call itself, while the ring object stays active for the
    // flight.
    for (auto& collider : ring.platformColliders) EXPECT_FALSE(collider->enabled());
    EXPECT_EQ(PlatformAnimationManager::Instance->Count(), 12);
    // 0.5 s of scaled time; the pieces stop while the time scale is 0.
    engine::Time::setTimeScale(0);
    // 30 steps of 0.05 s are 1.5 s, three times the flight, yet no part may finish.
    for (int i = 0; i < 30; ++i) App().step(0.05);
    EXPECT_TRUE(ring.sceneObject().activeSelf());
    engine::Time::setTimeScale(1);
    // 12 steps make 0.6 s, just past the 0.5 s flight.
    for (int i = 0; i < 12; ++i) App().step(0.05);
    EXPECT_FALSE(ring.sceneObject().activeSelf());
    EXPECT_EQ(ring.animEndCount, 12);
    EXPECT_EQ(PlatformAnimationManager::Instance->Count(), 0);
}

TEST_F(PlatformTest, AddingAPartTwiceReplacesItsAnimationAndOnlyTheSecondCallbackRuns) {
    Platform& ring = TopRingOf("000000000000");
    // A still tower, so the part stays where it landed.
    Tower().SetChallengeData(0);
    PlatformAnimationManager& animations = *PlatformAnimationManager::Instance;
    engine::SceneObject* part = ring.platformParts[0].get();
    int first = 0, second = 0;
    animations.Add(part, {0, 10, 0}, {0, 0, 0}, 0.2f, [&] { ++first; });
    // The manager holds one animation for a part, so this call takes the first one's place and the
    // first callback is dropped without running.
    animations.Add(part, {5, 10, 0}, {0, 0, 0}, 0.2f, [&] { ++second; });
    EXPECT_EQ(animations.Count(), 1);
    for (int i = 0; i < 10; ++i) App().step(0.05);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_NEAR(part->transform().position().x, 5.0f, 1e-4);
    // Removing an absent part does nothing.
    animations.Remove(part, false);
    EXPECT_EQ(animations.Count(), 0);
}
