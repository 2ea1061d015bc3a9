/*
 * Checks the daily challenge from two sides: the stored state of the day, which is a completed
 * flag and the next start date held against the server clock, and the run itself with its timer,
 * warnings, direction flips, speed and result. Where a manager is created, the clock is synced
 * first, because creation can already roll the day over. Run tests use ChallengeRun, which joins a
 * manager to RecordingGame and steps once to load the settings. They then advance frames at 60 a
 * second and compare what the manager asked of the game, and at which timer value.
 */
#include "game/meta/DailyChallengeManager.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using game_testing::GameTestApp;

// The game core as the challenge sees it, recording what the run asked of it.
struct RecordingGame : IDailyChallengeGame {
    // Has to be set before a run starts, since the flip, warning and speed callbacks read its
    // timer.
    DailyChallengeManager* manager = nullptr;
    int rings = 50;
    // The index falls as the player climbs: index 49 of 50 rings means one ring done, or 2%, and
    // index 0 means 100%.
    std::optional<int> platform = 49;
    std::vector<int> flipsAt;     // timer at each flip
    std::vector<int> warningsAt;  // timer at each warning
    // The timer value and the multiplier asked for at that moment.
    std::vector<std::pair<int, float>> speeds;
    int started = 0;
    bool controlDisabled = false;
    std::vector<std::pair<std::string, std::string>> results;

    int levels = 0;
    int ChallengeLevelCount() override { return levels; }
    // A null level is enough here, because SetChallengeLevel just counts the starts.
    Level* GetChallengeLevel(int) override { return nullptr; }
    void SetIsDailyChallenge(bool) override {}
    void SetChallengeLevel(Level*, int) override { ++started; }
    void SetSpeedMultiplier(float s) override { speeds.emplace_back(manager->timer, s); }
    void ChangeRotateDirection() override { flipsAt.push_back(manager->timer); }
    int TotalPlatformsCount() override { return rings; }
    std::optional<int> CurrentPlatformIndex() override { return platform; }
    void ClearArmedInvincibility() override {}
    void DisableControl() override { controlDisabled = true; }
    void ShowWarningText(const std::string&, engine::Color, float, int) override {
        // The screen shows one warning at a time: a second ask in the same second is dropped.
        if (warningsAt.empty() || warningsAt.back() != manager->timer) warningsAt.push_back(manager->timer);
    }
    void HideWarningText() override {}
    void HideWarningPanel() override {}
    void ShowChallengeResult(const std::string& timeLeft, const std::string& progress) override {
        results.emplace_back(timeLeft, progress);
    }
};

// The parts have to form a real date, since the result is dereferenced at once.
engine::DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *engine::DateTime::fromParts(y, mo, d, h, mi, s, 0, engine::DateTimeKind::Utc);
}

struct ChallengeRun {
    explicit ChallengeRun(std::vector<FlightRow> rows = {}) {
        // The switch is added for each run, so callers pass just the settings they want to change.
        rows.push_back({"EnableFeatures", "pk_id=enableDailyChallenge;value=1;"});
        game_testing::UseBuiltInFlight(rows);
        test.app.clock().setTimeZone("UTC");
        game_testing::SyncServerClock(Utc(2026, 3, 1, 12));
        manager = engine::SceneObject::create("Challenge")->addComponent<DailyChallengeManager>();
        game.manager = manager;
        manager->SetGame(&game);
        test.app.step();  // reads the remote settings
    }
    // Rounding keeps a product that lands just under a whole number from losing a frame; 0.1 s
    // gives 6 frames.
    void RunSeconds(double seconds) { test.app.runFrames(static_cast<int>(std::lround(seconds * 60)), 1.0 / 60); }

    GameTestApp test;
    RecordingGame game;
    DailyChallengeManager* manager = nullptr;
};

TEST(DailyChallengeManagerTest, TimerTextHasTwoDigitMinutesAndSeconds) {
    // 59 and 60 lie on either side of the carry into minutes.
    const std::pair<int, const char*> cases[] = {{60, "01:00"}, {5, "00:05"}, {0, "00:00"}, {600, "10:00"}, {59, "00:59"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DailyChallengeManager::TimerMinuteConverter(seconds), text);
}

TEST(DailyChallengeManagerTest, ChallengeDayBeginsAtFiveLocalTime) {
    struct Case {
        engine::DateTime utc;
        const char* boundary;
    };
    // Berlin is an hour ahead of UTC in March.
    const Case cases[] = {{Utc(2026, 3, 1, 3, 59, 59), "03/01/2026 05:00:00"},
                          {Utc(2026, 3, 1, 4, 0, 0), "03/02/2026 05:00:00"},
                          {Utc(2026, 12, 31, 22), "01/01/2027 05:00:00"}};
    // 03:59:59 UTC is 04:59:59 in Berlin, so the boundary is still that day's 05:00. One second
    // later it is exactly 05:00 there and the boundary moves to the next day. 22:00 UTC on 31
    // December is 23:00 in Berlin, so the next boundary falls in the new year.
    for (const Case& c : cases) {
        GameTestApp test;
        game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=enableDailyChallenge;value=1;"}});
        test.app.clock().setTimeZone("Europe/Berlin");
        game_testing::SyncServerClock(c.utc);
        // The flag is set with no boundary stored beside it. Creating the manager is then enough
        // to write the next boundary and clear the flag, without a frame being run.
        test.Store().SetBool(DailyChallengeManager::COMPLETED_KEY, true);
        engine::SceneObject::create("Challenge")->addComponent<DailyChallengeManager>();
        EXPECT_EQ(test.Store().GetString(DailyChallengeManager::NEXT_CHALLENGE_START_KEY, ""), c.boundary);
        EXPECT_FALSE(DailyChallengeManager::IsDailyChallengeCompleted());
    }
}

TEST(DailyChallengeManagerTest, WonDayStaysDoneUntilTheBoundary) {
    GameTestApp test;
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=enableDailyChallenge;value=1;"}});
    test.app.clock().setTimeZone("UTC");
    game_testing::SyncServerClock(Utc(2026, 3, 1, 12));
    DailyChallengeManager::SetNextDailyChallengeStart(Utc(2026, 3, 2, 5));
    DailyChallengeManager::SetIsDailyChallengeCompleted(true);
    EXPECT_FALSE(DailyChallengeManager::CheckChallengeEnable());
    // The boundary belongs to the new day: at exactly 05:00 the challenge is open.
    game_testing::SyncServerClock(Utc(2026, 3, 2, 5));
    EXPECT_TRUE(DailyChallengeManager::CheckChallengeEnable());
    // A boundary that does not parse is the earliest date: the day is open, and the log says why.
    test.Store().SetString(DailyChallengeManager::NEXT_CHALLENGE_START_KEY, "soon");
    // The clock goes back to the hour at which the check refused above.
    game_testing::SyncServerClock(Utc(2026, 3, 1, 12));
    engine::LogCapture log;
    EXPECT_TRUE(DailyChallengeManager::CheckChallengeEnable());
    EXPECT_EQ(DailyChallengeManager::NextDailyChallengeStart(), engine::DateTime());
    EXPECT_TRUE(log.contains("NextChallengeStart 'soon' is no date"));
}

TEST(DailyChallengeManagerTest, SwitchOtherThanOneRefusesAndNeverRollsOver) {
    GameTestApp test;
    // Being non-zero is not enough for the switch; it has to be 1.
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=enableDailyChallenge;value=2;"}});
    game_testing::SyncServerClock(Utc(2026, 3, 1, 12));
    test.Store().SetBool(DailyChallengeManager::COMPLETED_KEY, true);
    engine::SceneObject::create("Challenge")->addComponent<DailyChallengeManager>();
    EXPECT_FALSE(DailyChallengeManager::CheckChallengeEnable());
    // Creation leaves the flag set and writes no boundary while the switch is off, where the
    // boundary test sees the same call do both.
    EXPECT_TRUE(DailyChallengeManager::IsDailyChallengeCompleted());
    EXPECT_EQ(test.Store().GetString(DailyChallengeManager::NEXT_CHALLENGE_START_KEY, ""), "");
}

TEST(DailyChallengeManagerTest, DefaultRunWarnsFlipsSpeedsUpAndTimesOut) {
    ChallengeRun run;
    run.manager->StartDefaultChallenge(nullptr, 3);
    EXPECT_EQ(run.manager->timerInMinute, "01:00");
    // One second more than the default limit of 60, so the run has timed out by the checks.
    run.RunSeconds(61);

    // Each warning comes when the timer stands 2 above the flip it announces: 42 for 40, down to 7
    // for 5.
    EXPECT_EQ(run.game.warningsAt, (std::vector<int>{42, 37, 32, 27, 22, 17, 12, 7}));
    EXPECT_EQ(run.game.flipsAt, (std::vector<int>{40, 35, 30, 25, 20, 15, 10, 5}));
    // Each step adds a sixth of the way from 1 to the default multiplier of 2, so the seventh
    // entry reaches 2 and the rest stay there.
    const float expected[] = {1, 1.16667f, 1.33333f, 1.5f, 1.66667f, 1.83333f, 2, 2, 2, 2, 2, 2};
    ASSERT_EQ(run.game.speeds.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_NEAR(run.game.speeds[i].second, expected[i], 1e-4) << i;
    EXPECT_EQ(run.game.speeds[1].first, 55);

    EXPECT_TRUE(run.game.controlDisabled);
    EXPECT_EQ(run.manager->timerInMinute, "00:00");
    ASSERT_EQ(run.game.results.size(), 1u);
    // The fake stays at ring index 49 of 50, so (50 - 49) / 50 gives 2%.
    EXPECT_EQ(run.game.results[0], std::make_pair(std::string("00:00"), std::string("2%")));
}

TEST(DailyChallengeManagerTest, ClimbingPastTheThresholdFlipsEarlyWithoutWarning) {
    ChallengeRun run;
    run.game.rings = 120;
    run.game.platform = 119;
    run.manager->StartDefaultChallenge(nullptr, 0);
    // Half a second past the tick to 57, so the 0.1 s that follows stays within the same timer
    // second. The flip is therefore logged at 57, without waiting for the next tick and long
    // before the timed flip at 40.
    run.RunSeconds(3.5);
    EXPECT_TRUE(run.game.flipsAt.empty());
    run.game.platform = 20;  // 100 rings climbed
    run.RunSeconds(0.1);
    EXPECT_EQ(run.game.flipsAt, (std::vector<int>{57}));
    EXPECT_TRUE(run.game.warningsAt.empty());
}

TEST(DailyChallengeManagerTest, WinStopsTheClockForGood) {
    ChallengeRun run;
    run.manager->StartDefaultChallenge(nullptr, 0);
    run.RunSeconds(10.5);
    // After 10.5 s the timer stands at 50, hence "00:50". A win reports 100% although the ring
    // index still says 2%, and it leaves the control alone, unlike a timeout.
    run.manager->StopDailyChallenge(true);
    // Long enough to use up the 50 seconds left, so a clock still running would add a second
    // result.
    run.RunSeconds(60);
    ASSERT_EQ(run.game.results.size(), 1u);
    EXPECT_EQ(run.game.results[0], std::make_pair(std::string("00:50"), std::string("100%")));
    EXPECT_FALSE(run.game.controlDisabled);
}

TEST(DailyChallengeManagerTest, ColourChallengeHasNoClock) {
    // Mode 1 picks the colour challenge. It needs StartCurrentDailyChallengeMode, which reads the
    // mode, where StartDefaultChallenge would force the timed one.
    ChallengeRun run(std::vector<FlightRow>{{"GameConfig", "pk_id=DailyChallengeMode;value=1;"}});
    run.manager->StartCurrentDailyChallengeMode();
    run.game.platform = 0;
    // Longer than the default limit of 60 seconds, so a running clock would have produced a
    // result.
    run.RunSeconds(70);
    EXPECT_EQ(run.game.started, 1);
    EXPECT_TRUE(run.game.flipsAt.empty());
    EXPECT_TRUE(run.game.speeds.empty());
    EXPECT_TRUE(run.game.results.empty());
    EXPECT_EQ(run.manager->ProgressUpdater(), "100%");
}

TEST(DailyChallengeManagerTest, ZeroOrNegativeRemoteDivisorsAreClampedToOne) {
    ChallengeRun run({{"GameConfig", "pk_id=challengeRotateTimeInterval;value=0;"},
                      {"GameConfig", "pk_id=challengeTimeLimit;value=-4;"}});
    // Both are raised to 1, the smallest value taken, and do not fall back on a default. With a
    // limit of 1 the run is over within the two seconds below.
    EXPECT_EQ(run.manager->randomRotateTimeInterval, 1);
    EXPECT_EQ(run.manager->timeLimit, 1);
    run.manager->StartDefaultChallenge(nullptr, 0);
    run.RunSeconds(2);
    ASSERT_EQ(run.game.results.size(), 1u);
    EXPECT_EQ(run.game.results[0].first, "00:00");
}

TEST(DailyChallengeManagerTest, ASpeedMultiplierOutsideItsBoundGivesTheDefault) {
    // NaN compares false with either bound, so a test for too low or too high alone would let it
    // through.
    for (const char* value : {"1e30", "-3", "0", "NaN", "11"}) {
        SCOPED_TRACE(value);
        // Opened before the run, because the settings are read, and refused, inside ChallengeRun's
        // constructor.
        engine::LogCapture log;
        ChallengeRun run(std::vector<FlightRow>{{"GameConfig", std::string("pk_id=challengeSpeedMultiplier;value=") + value + ";"}});
        EXPECT_EQ(run.manager->speedMultiplier, 2.0f);
        EXPECT_TRUE(log.contains("challengeSpeedMultiplier"));
    }
    ChallengeRun run(std::vector<FlightRow>{{"GameConfig", "pk_id=challengeSpeedMultiplier;value=3.5;"}});
    EXPECT_EQ(run.manager->speedMultiplier, 3.5f);
}

TEST(DailyChallengeManagerTest, TheLevelIsDrawnFromTheEnginesSeededSource) {
    for (std::uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        ChallengeRun run;
        run.game.levels = 1000;
        // Seeding comes after ChallengeRun, so draws made during setup cannot shift the sequence.
        // The same seed is set again before the start, so the manager's first draw must equal the
        // expected one; another draw before it, or another range, would break the match.
        engine::Random::seed(seed);
        const int expected = engine::Random::range(0, 1000);
        engine::Random::seed(seed);
        run.manager->StartCurrentDailyChallengeMode();
        EXPECT_EQ(run.test.Store().GetInt(DailyChallengeManager::LAST_CHALLENGE_LEVEL_KEY, -1), expected);
    }
}

TEST(DailyChallengeManagerTest, CurrentRunSavesItsLevelIndex) {
    ChallengeRun run;
    // The fake offers no levels by default, so the saved 7 is replaced by 0 and the run still
    // starts.
    run.test.Store().SetInt(DailyChallengeManager::LAST_CHALLENGE_LEVEL_KEY, 7);
    run.manager->StartCurrentDailyChallengeMode();
    EXPECT_EQ(run.test.Store().GetInt(DailyChallengeManager::LAST_CHALLENGE_LEVEL_KEY, -1), 0);
    EXPECT_EQ(run.game.started, 1);
}

}  // namespace
