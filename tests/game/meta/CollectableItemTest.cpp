#include "game/meta/CollectableItem.h"

#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"
#include "engine/random/Random.h"
#include "game/core/GameEvents.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/LiveEventFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct CollectableItemTest : ::testing::Test {
    game_testing::GameTestApp t;
    void Pass() { t.app.step(engine::Time::fixedDeltaTime()); }
    engine::SceneObject* Box(const char* name, const char* tag, engine::Vector3 at) {
        engine::SceneObject* o = engine::SceneObject::create(name);
        o->setTag(tag);
        o->transform().setPosition(at);
        o->addComponent<engine::BoxCollider>()->setSize({1, 1, 1});
        return o;
    }
    // The ball's trigger with the component, away from everything.
    static engine::SceneObject* Ball() {
        engine::SceneObject* ball = engine::SceneObject::create("Ball");
        ball->transform().setPosition({0, 10, 0});
        auto* sphere = ball->addComponent<engine::SphereCollider>();
        sphere->setRadius(0.25f);
        sphere->setTrigger(true);
        ball->addComponent<CollectableItem>();
        return ball;
    }
    // What the ball posted as it moved onto each box and off.
    std::vector<bool> Touch(bool switchOn) {
        game_testing::UseBuiltInFlight(
            {{"EnableFeatures", std::string("pk_id=enabletEventItemCollider;value=") + (switchOn ? "True" : "False") + ";"}});
        Box("Key", "Collectable", {0, 0, 0});
        Box("Ring", "Normal", {0, 5, 0});
        engine::SceneObject* ball = Ball();
        game_testing::PostRecorder<OnEventItemCollected> posts;
        Pass();
        for (float y : {5.0f, 10.0f, 0.0f, 10.0f}) {
            ball->transform().setPosition({0, y, 0});
            Pass();
            Pass();
        }
        std::vector<bool> seen;
        for (const auto& e : posts.posted) seen.push_back(e.CanCollect);
        return seen;
    }
};

TEST_F(CollectableItemTest, WithTheSwitchOnTouchingAKeyIsToldAndOtherCollidersAreNot) {
    EXPECT_EQ(Touch(true), (std::vector<bool>{true, false}));
}

TEST_F(CollectableItemTest, WithTheSwitchOffNothingIsPosted) { EXPECT_TRUE(Touch(false).empty()); }

// Keys on neighbouring rings: leaving one while the other still touches does not end the touch.
TEST_F(CollectableItemTest, TheTouchEndsWhenTheLastOfTwoKeysIsLeft) {
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=enabletEventItemCollider;value=True;"}});
    Box("Key", "Collectable", {0, 0, 0});
    Box("NextKey", "Collectable", {0, 0.5f, 0});
    engine::SceneObject* ball = Ball();
    game_testing::PostRecorder<OnEventItemCollected> posts;
    Pass();
    std::vector<std::vector<bool>> seen;
    for (float y : {0.25f, -0.6f, 10.0f}) {
        ball->transform().setPosition({0, y, 0});
        Pass();
        Pass();
        std::vector<bool> now;
        for (const auto& e : posts.posted) now.push_back(e.CanCollect);
        seen.push_back(now);
    }
    EXPECT_EQ(seen[0], (std::vector<bool>{true, true}));
    EXPECT_EQ(seen[1], seen[0]) << "one key still touches";
    EXPECT_EQ(seen[2], (std::vector<bool>{true, true, false}));
}

}  // namespace

namespace {

using game_testing::Utc;

// An event game of the tower scene from the menu, the ball carrying its trigger and the keys
// their colliders, with the remote switch as asked.
struct KeysOnTheTower : game_testing::LiveEventFixture {
    void Play(bool byTouch) {
        Switch("enabletEventItemCollider", byTouch);
        events[0]["Requirement"] = "3-3-50";
        Begin(Utc(2026, 3, 3, 12));
        engine::Random::seed(7);
        Menu().OnLiveEventButtonClick();
        ASSERT_TRUE(Game().IsLiveEvent);
        WaitForZone();
    }
    static bool CarriesKey(const Platform* ring) { return ring && ring->currentCollectableModel; }
    // The finger down until the ball is on its way to the first ring with a key, where it stops.
    void RestOnTheFirstKeyRing() {
        Press();
        ASSERT_TRUE(RunUntil([&] { return CarriesKey(Tower().NextPlatform()); }, 3000));
        Release();
        ASSERT_TRUE(RunUntil([&] { return CarriesKey(Tower().CurrentPlatform()) && !Ball().jumpCoroutine.running(); }, 120));
    }
    // Keeps the head ring's segment `offset` places from its key under the ball, before the
    // ball's update of every frame and fixed step.
    struct Aim {
        Aim(KeysOnTheTower& f, int offset)
            : frame(engine::FramePoint::Input, "aim", [&f, offset] { f.AimAt(offset); }),
              step(engine::FramePoint::FixedStep, "aim", [&f, offset] { f.AimAt(offset); }, -1) {}
        engine::FrameSystem frame, step;
    };
    void AimAt(int offset) {
        Platform* head = LevelController::instance ? Tower().CurrentPlatform() : nullptr;
        if (CarriesKey(head)) PutSegmentUnderBall((head->collectableTargetPosIndex + offset) % 12);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) App().step(engine::Time::fixedDeltaTime());
    }
};

struct CollectingKeys : KeysOnTheTower, ::testing::WithParamInterface<bool> {};

// Both ways count the key the ball lands on; only touching tells of it, and only then does the
// key's segment stay a plain one.
TEST_P(CollectingKeys, TheKeyUnderTheBallCountsByItsSegmentOrByTheBallsTouchAsSwitched) {
    const bool byTouch = GetParam();
    Play(byTouch);
    int keyRings = 0;
    for (Platform* ring : Tower().platformsQueue) {
        if (!CarriesKey(ring)) continue;
        ++keyRings;
        EXPECT_EQ(ring->platformParts[static_cast<std::size_t>(ring->collectableTargetPosIndex)]->tag(),
                  byTouch ? Platform::NORMAL_TAG : Platform::COLLECTABLE_TAG);
    }
    ASSERT_GE(keyRings, 3);
    game_testing::PostRecorder<OnEventItemCollected> posts;
    Aim aim(*this, 0);
    Press();
    ASSERT_TRUE(RunUntil([&] { return Keys(0) == 1; }, 3000)) << "the first key ring is passed uncounted";
    Steps(2);
    Release();
    std::vector<bool> told;
    for (const auto& e : posts.posted) told.push_back(e.CanCollect);
    if (byTouch) {
        // Touched as the ball came down to it, let go of as it was taken.
        ASSERT_GE(told.size(), 2u);
        EXPECT_TRUE(told.front());
        EXPECT_FALSE(told.back());
        EXPECT_FALSE(Ball().canCollectEventItem);
    } else {
        EXPECT_TRUE(told.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Switch, CollectingKeys, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ByTouch" : "BySegment"; });

// With the switch on, what counts is the touch at the moment of the landing: a key that came
// under the resting ball and went on before the press stays on its ring.
struct TouchAtThePress : KeysOnTheTower, ::testing::WithParamInterface<bool> {};

TEST_P(TouchAtThePress, ByTouchOnlyAKeyUnderTheBallAtThePressIsCounted) {
    const bool underAtPress = GetParam();
    Play(true);
    RestOnTheFirstKeyRing();
    Platform* keyRing = Tower().CurrentPlatform();
    game_testing::PostRecorder<OnEventItemCollected> posts;
    {
        Aim under(*this, 0);
        Steps(3);
    }
    ASSERT_EQ(posts.posted.size(), 1u);
    EXPECT_TRUE(posts.posted[0].CanCollect);
    std::optional<Aim> away;
    if (!underAtPress) {
        away.emplace(*this, 6);
        Steps(3);
        ASSERT_EQ(posts.posted.size(), 2u);
        EXPECT_FALSE(posts.posted[1].CanCollect);
    }
    // The press is the landing on the key's ring: counted or not there, before the next ring.
    Press();
    ASSERT_TRUE(RunUntil([&] { return Ball().jumpCoroutine.running() || Tower().CurrentPlatform() != keyRing; }, 60));
    EXPECT_EQ(Keys(0), underAtPress ? 1 : 0);
    Release();
}

INSTANTIATE_TEST_SUITE_P(Press, TouchAtThePress, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "KeyUnderTheBall" : "KeyGoneOn"; });

}  // namespace
