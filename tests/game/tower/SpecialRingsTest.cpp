/*
 * Checks rings whose look or load depends on the kind of level: colour challenges, key events, gem
 * levels and the three-colour schedule. The helpers boot an ordinary level first, then set the
 * mode flags and load the special level, because its rings are made up while it loads.
 * platformsQueue lists the standing rings from the top, so its index is also the spawn ordinal at
 * the start. Random content is held to rules over fixed seeds, while tests that need an exact ring
 * call Init again with their own bytes. Gems come from a shared pool and have to go back to it
 * once their ring has flown.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/random/Random.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/LiveEventManager.h"
#include "game/core/GameEvents.h"
#include "tests/game/support/LiveEventRows.h"
#include "tests/support/AllocationCount.h"

#include <set>

using namespace tower_testing;

struct SpecialRingsTest : TowerFixture {
    // A colour-challenge game on a level of `rings` rings, with the engine's draws seeded.
    void ColourChallenge(int rings, std::uint32_t seed) {
        database->levels.push_back(MakeLevel(Repeat(3)));
        database->challengeLevels.push_back(MakeLevel(Repeat(rings)));
        Boot();
        // Seeded after Boot, so draws made while booting do not shift the ones that shape the
        // challenge rings.
        engine::Random::seed(seed);
        // The mode and the flag come before SetChallengeLevel, which builds the rings according to
        // them.
        DailyChallengeManager::instance()->DailyChallengeMode = 1;
        Game().IsDailyChallenge = true;
        Game().SetChallengeLevel(database->GetChallengeLevel(0), 0);
    }
    static int Count(const std::vector<std::uint8_t>& bytes, std::uint8_t b) {
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), b));
    }
    // A key event running before the level is built.
    void KeyEvent(int rings, std::vector<game_testing::FlightRow> rows = {}) {
        database->levels.push_back(MakeLevel(Repeat(3)));
        database->eventLevels.push_back(MakeLevel(Repeat(rings)));
        Boot();
        game_testing::EventCells key = game_testing::KeyEventCells();
        key["Requirement"] = "3";
        key["Reward"] = "101";
        key["RequirementType"] = "COLLECTKEYS";
        game_testing::RunEvents({key}, game_testing::Utc(2026, 3, 3), rows);
        EventAssetGroup assets;
        assets.gameType = LiveEvent_GameType::COLLECTKEYS;
        // The currency model does duty as the key here; the tests look at where the model hangs,
        // not at its shape.
        assets.collectableModel = TowerContent::Instance().TemplateNow(TowerContent::CURRENCY_MODEL);
        LiveEventManager::instance()->eventAssetGroups = {assets};
        // Posted after the asset groups are in place, so that whoever handles the event can
        // already find the key's model.
        Larkspan::EventCenter::PostEvent<OnLiveEventInitialize>();
        Game().IsLiveEvent = true;
        Game().SetEventLevel(database->GetEventLevel(0), 0);
    }
};

TEST_F(SpecialRingsTest, EveryColourRunIsAWideRingSixGreyRingsAndTenMixedOnes) {
    ColourChallenge(40, 11);
    const auto& queue = Tower().platformsQueue;
    // Of the forty rings, 34 stand at the start. That is two whole runs of 1 + 6 + 10 = 17 rings,
    // so index 17 opens the second run.
    ASSERT_EQ(queue.size(), 34u);
    // The target colour is drawn at random, so the first ring is the reference for the mixed ones.
    // Grey is EMPTY_COLOR, which the target must not be.
    const engine::Color target = queue[0]->_platformColor;
    // Ring 1: wide, every segment normal in the target colour.
    EXPECT_EQ(queue[0]->transform().localScale(), Platform::SCALE_POSITION);
    EXPECT_EQ(Count(*queue[0]->currentPlatformElements, Platform::OBSTACLE), 0);
    EXPECT_NE(target, Platform::EMPTY_COLOR);
    // Rings 2 to 7: normal and grey.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(queue[static_cast<std::size_t>(i)]->transform().localScale(), Platform::DEFAULT_SCALE) << i;
        EXPECT_EQ(queue[static_cast<std::size_t>(i)]->_platformColor, Platform::EMPTY_COLOR) << i;
        EXPECT_EQ(Count(*queue[static_cast<std::size_t>(i)]->currentPlatformElements, Platform::OBSTACLE), 0) << i;
    }
    // Rings 8 to 17: mixed, in the target colour, ending on an obstacle.
    for (int i = 7; i <= 16; ++i) {
        const auto& bytes = *queue[static_cast<std::size_t>(i)]->currentPlatformElements;
        EXPECT_EQ(queue[static_cast<std::size_t>(i)]->_platformColor, target) << i;
        EXPECT_GE(Count(bytes, Platform::NORMAL), 1) << i;
        EXPECT_EQ(bytes.back(), Platform::OBSTACLE) << i;
    }
    // Ring 18 begins the next run: wide again.
    EXPECT_EQ(queue[17]->transform().localScale(), Platform::SCALE_POSITION);
}

TEST_F(SpecialRingsTest, OnAMixedRingTheLastSegmentStaysNormalOnlyAsTheOnlyNormalOne) {
    ColourChallenge(40, 5);
    // Index 8 lies in the mixed stretch, 7 to 16.
    Platform& ring = *Tower().platformsQueue[8];
    auto& bytes = *ring.currentPlatformElements;
    for (std::uint32_t seed = 1; seed < 60; ++seed) {
        engine::Random::seed(seed);
        // The handler adds to this count from segment to segment, so each seed has to start again
        // from zero.
        ring.colorTargetCount = 0;
        // The target is the last segment: with every other draw an obstacle it stays normal.
        ring.colorTargetPosIndex = 11;
        // The segments go through in order, and the results land in the ring's own bytes, which
        // the reference above sees. The last one can be decided last, knowing what the others
        // became.
        for (int i = 0; i < 12; ++i) ring.HandleChallengeModeSegment(0, i);
        const int normals = Count(bytes, Platform::NORMAL);
        if (normals == 0) { EXPECT_EQ(bytes.back(), Platform::OBSTACLE); }
        // For example, if segment 3 came out normal and segment 11 did too, normals would be 2 and
        // this would fail.
        if (bytes.back() == Platform::NORMAL) { EXPECT_EQ(normals, 1) << seed; }
        if (ring.colorTargetCount >= 2) { EXPECT_EQ(bytes.back(), Platform::OBSTACLE) << seed; }
    }
}

struct KeySchedules : SpecialRingsTest, ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(KeySchedules, AKeyEventPutsThreeToFiveKeysFromTheTwentiethRingOnWithShortGaps) {
    // Seeded before the level is built, because the schedule is drawn during the build. Each seed
    // runs as its own test.
    engine::Random::seed(GetParam());
    KeyEvent(60);
    const auto& keys = Tower().eventKeySpawnPosition;
    // An assertion that stops the test, since front() below needs a list that is not empty.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_LE(keys.size(), 5u);
    EXPECT_EQ(static_cast<int>(keys.size()), LiveEventManager::instance()->keysGenearatedThisLevel);
    EXPECT_GE(keys.front(), 20);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_LT(keys[i], 60);
        // Counting from 19 puts the first key under the same rule as the rest: at ordinal 20 it
        // skips no ring, at 29 it skips nine, and 30 would be too late. After a key at 20 the next
        // comes by 30 at the latest.
        const int previous = i == 0 ? 19 : keys[i - 1];
        EXPECT_LE(keys[i] - previous - 1, 9) << "rings skipped between keys";
    }
    // The rings spawned at those ordinals, and only they, carried a key.
    int keyed = 0;
    // Reads the tag at each ring's own target index; a ring without a key has another tag there
    // and adds 0.
    for (Platform* ring : Tower().platformsQueue) keyed += ring->platformParts[static_cast<std::size_t>(ring->collectableTargetPosIndex)]->tag() == "Collectable";
    int due = 0;
    // Only the first 34 rings have been spawned, so later keys are not due yet. Keys at 22, 30 and
    // 38 would make two due.
    for (int ordinal : keys) due += ordinal < 34;
    EXPECT_EQ(keyed, due);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeySchedules, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST_F(SpecialRingsTest, AKeyEventLevelShorterThanTwentyOneRingsGetsNoKey) {
    // Twenty rings have ordinals 0 to 19, and the first place for a key is 20.
    KeyEvent(20);
    EXPECT_TRUE(Tower().eventKeySpawnPosition.empty());
}

TEST_F(SpecialRingsTest, AKeyRingShowsItsKeyOnItsFirstNormalSegmentTaggedCollectable) {
    KeyEvent(30);
    // Every ring of the level takes the event's colour.
    const engine::Color eventColour = LiveEventManager::instance()->CurrentLiveEvent()->LevelColors.at(0);
    for (Platform* ring : Tower().platformsQueue) EXPECT_EQ(ring->_platformColor, eventColour);
    // Spawn ordinals from the top; pick the ring of the first key.
    Tower().eventKeySpawnPosition = {2};
    Tower().ShouldEnableKeyOnPlatform = true;
    Platform& ring = *Tower().platformsQueue[2];
    auto& bytes = *ring.currentPlatformElements;
    // bytes refers to the ring's own element list, so this changes the ring in place. Two
    // obstacles in front make segment 2 the first normal one.
    bytes = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Running Init again places the key anew, from the schedule and bytes set above.
    ring.Init(ring.platformIndex, bytes, ring._platformColor, ring.pitchValue, Game().DefaultPlatformMaterial(),
              Game().obstaclePlatformMaterial, Game().diamondPlatformMaterial);
    EXPECT_EQ(ring.collectableTargetPosIndex, 2);
    EXPECT_EQ(ring.platformParts[2]->tag(), "Collectable");
    EXPECT_TRUE(ring.collectableParts[2]->activeSelf());
    ASSERT_TRUE(ring.currentCollectableModel);
    EXPECT_EQ(ring.currentCollectableModel->parent(), ring.collectableParts[2].get());
    // Segment 3 is normal as well, but a ring shows a single key, so its anchor stays off.
    EXPECT_FALSE(ring.collectableParts[3]->activeSelf());
    // Putting the ring away has to let go of the model, or a reused ring would come back with an
    // old key.
    ring.DisablePoolItem();
    EXPECT_FALSE(ring.currentCollectableModel);
}

TEST_F(SpecialRingsTest, WithTheEventItemColliderOnAKeySegmentKeepsTheNormalTag) {
    const game_testing::FlightRow collider{"EnableFeatures", "pk_id=enabletEventItemCollider;value=True;"};
    game_testing::UseBuiltInFlight({collider});
    KeyEvent(30, {collider});
    Tower().ShouldEnableKeyOnPlatform = true;
    Platform& ring = *Tower().platformsQueue[2];
    // With every byte normal, the first normal segment is 0, so that is the part whose tag is
    // checked.
    std::vector<std::uint8_t> bytes(12, 0);
    ring.Init(ring.platformIndex, bytes, ring._platformColor, ring.pitchValue, Game().DefaultPlatformMaterial(),
              Game().obstaclePlatformMaterial, Game().diamondPlatformMaterial);
    EXPECT_EQ(ring.platformParts[0]->tag(), "Normal");
}

TEST_F(SpecialRingsTest, ACurrencyLevelShowsAGemOnEveryGemSegmentAndGivesThemAllBack) {
    // Enough ordinary levels for the saved level number 6 to be a valid place. The number has to
    // be saved before Boot, which picks the level to start from it.
    for (int i = 0; i < 8; ++i) database->levels.push_back(MakeLevel(Repeat(3)));
    database->currencyLevels.push_back(MakeLevel({"000000000000", "220000220000", "000000000000"}));
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    ASSERT_TRUE(GameController::IsCurrencyLevel());
    Platform& ring = *Tower().platformsQueue[1];
    // One borrowed model for each 2 in the ring's bytes: parts 0, 1, 6 and 7.
    ASSERT_EQ(ring.borrowedModels.size(), 4u);
    for (int part : {0, 1, 6, 7}) {
        engine::SceneObject* anchor = ring.collectableParts[static_cast<std::size_t>(part)].get();
        ASSERT_TRUE(anchor->activeSelf()) << part;
        ASSERT_EQ(anchor->childCount(), 1) << part;
        EXPECT_EQ(anchor->child(0)->transform().localScale(), engine::Vector3(0.8f, 1.0f, 0.8f));
    }
    Orchard::PoolSimple* pool = Tower().GetCurrencyCollectablePool();
    ASSERT_NE(pool, nullptr);
    int taken = 0;
    // A pool copy is active while it is lent out, so counting the active ones counts the gems in
    // use.
    for (const auto& copy : pool->PooledObjects()) taken += copy->activeSelf();
    EXPECT_EQ(taken, 4);
    Tower().DestructPlatform(Tower().CurrentPlatform());
    // The first call breaks the plain top ring, the second the ring with the gems.
    Tower().DestructPlatform(Tower().CurrentPlatform());
    // They go back when the pieces have flown.
    for (int i = 0; i < 12; ++i) App().step(0.05);
    taken = 0;
    for (const auto& copy : pool->PooledObjects()) taken += copy->activeSelf();
    EXPECT_EQ(taken, 0) << "every gem of the broken ring is back in the pool";
}

TEST_F(SpecialRingsTest, ACurrencyLevelsGemPoolHoldsTheGemsOfTheRingsStandingAndFlyingSoTheFallMakesNone) {
    for (int i = 0; i < 8; ++i) database->levels.push_back(MakeLevel(Repeat(3)));
    // Two gems a ring on eighty rings: far more than the pool's ten at once.
    database->currencyLevels.push_back(MakeLevel(std::vector<std::string>(80, "220000000000")));
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    ASSERT_TRUE(GameController::IsCurrencyLevel());
    Orchard::PoolSimple* pool = Tower().GetCurrencyCollectablePool();
    ASSERT_NE(pool, nullptr);
    const std::size_t built = pool->PooledObjects().size();
    // Two gems a ring, for the rings standing plus those that may still be flying, since a broken
    // ring keeps its gems until its flight ends.
    EXPECT_EQ(built, static_cast<std::size_t>(2 * (GameController::PLATFORMS_ON_START + Game().RingsInFlight())));
    // One ring every 0.05 s against a flight of 0.5 s keeps about ten rings in the air. If gems
    // came back late, the pool would have to grow.
    for (int i = 0; i < 60; ++i) {
        Tower().DestructPlatform(Tower().CurrentPlatform());
        App().step(0.05);
    }
    EXPECT_EQ(pool->PooledObjects().size(), built);
}

TEST_F(SpecialRingsTest, AGemGoesUnderANeverUsedRingCopysAnchorWithoutAnAllocation) {
    if (!engine::testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    for (int i = 0; i < 8; ++i) database->levels.push_back(MakeLevel(Repeat(3)));
    // The level itself has no gems, so no ring has had one under its anchors before the measured
    // Init.
    database->currencyLevels.push_back(MakeLevel(std::vector<std::string>(40, "000000000000")));
    PlayerPrefsProperties::SetUserCurrLevel(6);
    Boot();
    ASSERT_TRUE(GameController::IsCurrencyLevel());
    // A ring copy the level has not taken out of its pool yet, as the fall takes it.
    Platform* spare = nullptr;
    for (const auto& copy : Tower().platformPool->PooledObjects())
        if (!copy->activeSelf()) spare = copy->getComponent<Platform>();
    ASSERT_NE(spare, nullptr);
    spare->sceneObject().setActive(true);
    // Built outside the counted block, so that the vector's own allocation is not charged to Init.
    std::vector<std::uint8_t> bytes(12, Platform::NORMAL);
    bytes[0] = bytes[6] = Platform::DIAMOND;
    {
        engine::testing::AllocationCount count;
        spare->Init(5, bytes, spare->_platformColor, 0.5f, Game().DefaultPlatformMaterial(), Game().obstaclePlatformMaterial,
                    Game().diamondPlatformMaterial);
        EXPECT_EQ(count.allocations(), 0);
    }
    // Shows that the gems were really placed, so the zero count does not come from Init doing
    // nothing.
    for (int part : {0, 6}) EXPECT_EQ(spare->collectableParts[static_cast<std::size_t>(part)]->childCount(), 1) << part;
}

TEST_F(SpecialRingsTest, TheThreeColourScheduleNeverRepeatsAColourAcrossRuns) {
    database->levels.push_back(MakeLevel(Repeat(120)));
    Boot();
    engine::Random::seed(3);
    // The schedule holds indexes into these colours, one for each ring, so they are set before it
    // is drawn.
    Tower().tcColors = {engine::Color::red(), engine::Color::green(), engine::Color::blue()};
    Tower().InitializeTripleColorEvent();
    const auto& list = Tower().tcPlatformColorList;
    ASSERT_EQ(list.size(), 120u);
    EXPECT_EQ(list[0], 0);
    int run = 1;
    for (std::size_t i = 1; i < list.size(); ++i) {
        // An equal neighbour lengthens the run; a change closes it and checks its length. Twelve
        // rings of colour 0 followed by colour 1 are checked at i = 12 with run = 12, and counting
        // restarts at 1. The last run is never closed, so it is not measured: the end of the level
        // may cut it short.
        if (list[i] == list[i - 1]) {
            ++run;
            continue;
        }
        EXPECT_GE(run, 10);
        EXPECT_LE(run, 40);
        run = 1;
    }
}
