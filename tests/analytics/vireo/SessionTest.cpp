/*
 * Checks the session's own arithmetic and state changes: expiry, pausing, resuming, closing,
 * duration, equality and hash. Times are passed in as UTC ticks, so no application or clock is
 * needed and the expected values can be worked out by hand. The state tests go through the
 * session's methods, while the duration test fills the fields directly to reach shapes such as one
 * with no starts.
 */
#include "analytics/vireo/Session.h"

#include <gtest/gtest.h>

#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Mantle::TimeInterval;

// A tick is 100 nanoseconds, so ten million make a second.
constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kDay = Session::TICKS_PER_DAY;

int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return engine::DateTime::fromParts(y, mo, d, h, mi, s, 0, engine::DateTimeKind::Utc)->ticks();
}

TEST(SessionExpiryTest, GraceAfterNowButNeverPastTheNextUtcMidnight) {
    // The expiry is the earlier of now plus grace and the next midnight. A negative grace gives
    // midnight too, and the largest interval must not overflow when added.
    struct Case {
        const char* what;
        int64_t now;
        TimeInterval grace;
        int64_t expiry;
    } cases[] = {
        {"midday", At(2024, 3, 5, 12), TimeInterval::Second * 60, At(2024, 3, 5, 12, 1)},
        {"half a minute before midnight", At(2024, 3, 5, 23, 59, 30), TimeInterval::Second * 60, At(2024, 3, 6)},
        {"exactly to midnight", At(2024, 3, 5, 23, 59), TimeInterval::Second * 60, At(2024, 3, 6)},
        {"negative grace", At(2024, 3, 5, 12), TimeInterval::Second * -5, At(2024, 3, 6)},
        {"huge grace", At(2024, 3, 5, 12), TimeInterval::MaxValue, At(2024, 3, 6)},
    };
    for (const Case& c : cases) EXPECT_EQ(Session::CalcExpiry(c.now, c.grace), c.expiry) << c.what;
}

TEST(SessionShapeTest, PauseResumeAndCloseFollowTheRunsShape) {
    const int64_t t0 = At(2024, 3, 5, 10);
    Session s(t0, 0, "");
    EXPECT_EQ(s.ID.size(), 32u);
    EXPECT_TRUE(s.IsRunning());
    EXPECT_FALSE(s.TryResume(t0 + kSecond)) << "only a paused session resumes";
    EXPECT_TRUE(s.TryPause(t0 + 10 * kSecond));
    EXPECT_TRUE(s.IsPaused());
    EXPECT_TRUE(s.TryPause(t0 + 12 * kSecond)) << "a second pause moves the pause";
    EXPECT_EQ(s.Pauses, std::vector<int64_t>{t0 + 12 * kSecond});
    // The moved pause at 12 seconds plus the 60 second grace gives 72; the first pause at 10 no
    // longer counts.
    EXPECT_EQ(s.Expiry, t0 + 72 * kSecond);
    EXPECT_TRUE(s.TryResume(t0 + 20 * kSecond));
    EXPECT_TRUE(s.IsStitched());
    EXPECT_EQ(s.Updated, t0 + 20 * kSecond);
}

TEST(SessionShapeTest, CloseAtPauseUsesTheLastPauseAndNeverPausedStaysOpen) {
    const int64_t t0 = At(2024, 3, 5, 10);
    Session open(t0, 0, "");
    EXPECT_FALSE(open.TryCloseAtPause(t0 + kSecond));
    EXPECT_EQ(open.Closed, 0);
    Session paused(t0, 0, "");
    paused.TryPause(t0 + 5 * kSecond);
    EXPECT_TRUE(paused.TryCloseAtPause(t0 + 100 * kSecond));
    EXPECT_EQ(paused.Closed, t0 + 5 * kSecond);
    // Closed takes the time of the pause, 5 seconds in, while Updated takes the time of the call,
    // 100 seconds in.
    EXPECT_EQ(paused.Updated, t0 + 100 * kSecond);
    EXPECT_FALSE(paused.TryClose(t0 + 200 * kSecond)) << "a closed session never changes";
    // Asked about t0, before any expiry, so it is the closing alone that makes this true.
    EXPECT_TRUE(paused.IsClosedOrExpired(t0));
    Session empty;
    EXPECT_FALSE(empty.TryPause(t0)) << "the empty session has no shape to pause";
    EXPECT_FALSE(empty.TryResume(t0));
    EXPECT_FALSE(static_cast<bool>(empty));
}

TEST(SessionDurationTest, SumsRunsCapsAtADayAndLeavesANeverPausedSessionUncapped) {
    const int64_t t0 = At(2024, 3, 5);
    // The second case adds 10 seconds and the open run from 100 to 105, giving 15. In the third
    // the later run began after the close and adds nothing. The fourth sums 86400 and 3599 seconds
    // and is capped at 86400, a limit the session with no pauses escapes.
    struct Case {
        const char* what;
        std::vector<int64_t> starts, pauses;
        int64_t closed, now, seconds;
    } cases[] = {
        {"runs of 10 s and 20 s", {t0, t0 + 100 * kSecond}, {t0 + 10 * kSecond, t0 + 120 * kSecond}, 0, t0 + 999 * kSecond, 30},
        {"a running last run counts to now", {t0, t0 + 100 * kSecond}, {t0 + 10 * kSecond}, 0, t0 + 105 * kSecond, 15},
        {"closed at the last pause with a later run open", {t0, t0 + 100 * kSecond}, {t0 + 10 * kSecond}, t0 + 10 * kSecond, t0 + 500 * kSecond, 10},
        {"runs beyond a day", {t0, t0 + kDay + kSecond}, {t0 + kDay, t0 + kDay + 3600 * kSecond}, 0, t0, 86400},
        {"never paused, two days", {t0}, {}, 0, t0 + 2 * kDay, 172800},
        {"no starts", {}, {}, 0, t0, 0},
    };
    for (const Case& c : cases) {
        Session s;
        s.Starts = c.starts;
        s.Pauses = c.pauses;
        s.Closed = c.closed;
        EXPECT_EQ(s.CalcDuration(c.now).Ticks, c.seconds * kSecond) << c.what;
        EXPECT_FALSE(s.CalcDuration(c.now).TicksAreFrames());
    }
}

TEST(SessionEqualityTest, EqualByUpdatedAndIdAndHashedFromUpdated) {
    Session a(At(2024, 1, 1), 0, "");
    Session b = a;
    EXPECT_EQ(a, b);
    b.Index = 9;
    EXPECT_EQ(a, b) << "only Updated and ID count";
    b.Updated += 1;
    EXPECT_NE(a, b);
    Session c;
    c.Updated = 0x0000000500000003;
    // The low half is 3 and the high half 5: 3 + 96 = 99, and 99 xor 5 is 102.
    EXPECT_EQ(c.GetHashCode(), static_cast<int32_t>((3u + (3u << 5)) ^ 5u));
}

}  // namespace
}  // namespace Larkspan::Vireo
