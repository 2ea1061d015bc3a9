/*
 * Moves one session through its life by recording tick times for its starts, its pauses and its
 * close. A session runs while it has one start more than pauses and is paused while both lists are
 * equally long, so resuming and pausing check that balance before they add a time. Starting,
 * resuming and pausing also set a new expiry, while closing leaves it as it was.
 */
#include "analytics/vireo/Session.h"

#include <algorithm>
#include <bit>

#include "analytics/vireo/HalcyonCloud.h"
#include "mantle/Static/Strings.h"

namespace Larkspan::Vireo {

Session::Session(int64_t now, int32_t index, std::string prevID)
    : ID(Mantle::Strings::MakeGUID()),
      PreviousID(std::move(prevID)),
      Index(index),
      Starts{now},
      Updated(now),
      Expiry(CalcExpiry(now)) {}

int64_t Session::CalcExpiry(int64_t now) { return CalcExpiry(now, HalcyonCloud::Advanced::MultitaskGraceInterval()); }

int64_t Session::CalcExpiry(int64_t now, const Mantle::TimeInterval& grace) {
    // Saturating: an extreme grace must not wrap around into the past.
    const int64_t g = grace.SystemTicks();
    int64_t a;
    if (__builtin_add_overflow(now, g, &a)) a = g > 0 ? INT64_MAX : INT64_MIN;
    const int64_t b = (now / TICKS_PER_DAY + 1) * TICKS_PER_DAY;
    // With 30 seconds of grace, a pause at 12:00:00 expires at 12:00:30, but one at 23:59:50 would
    // reach 00:00:20 and so expires at midnight. A negative grace gives midnight too.
    return now <= a && a < b ? a : b;
}

bool Session::TryResume(int64_t now) {
    if (!IsPaused()) return false;
    Starts.push_back(now);
    Updated = now;
    Expiry = CalcExpiry(now);
    return true;
}

bool Session::TryPause(int64_t now) {
    if (IsRunning()) {
        Expiry = CalcExpiry(now);
        Pauses.push_back(now);
        Updated = now;
        return true;
    }
    // A second pause moves the last one. Adding another would break the pairing of starts and
    // pauses.
    if (IsPaused()) {
        Expiry = CalcExpiry(now);
        Pauses.back() = now;
        Updated = now;
        return true;
    }
    return false;
}

bool Session::TryClose(int64_t now) {
    if (Closed != 0) return false;
    Closed = Updated = now;
    return true;
}

bool Session::TryCloseAtPause(int64_t now) {
    if (Closed != 0 || Pauses.empty() || Pauses.front() == 0) return false;
    // The session ends at its last pause, so the time away after it is not counted; Updated still
    // tells when the close was made.
    Closed = Pauses.back();
    Updated = now;
    return true;
}

Mantle::TimeInterval Session::CalcDuration(int64_t now) const {
    if (Starts.empty()) return Mantle::TimeInterval::Zero;
    const int64_t end = Closed > 0 ? Closed : now;
    // Ticks read from a file are kept within the calendar, so these differences cannot overflow.
    if (Pauses.empty()) return Mantle::TimeInterval(end - Starts.front());
    // Each pause ends the start at the same position. Starts 100 and 500 with one pause at 300,
    // asked at 600, give 200 + 100 = 300 ticks.
    int64_t sum = 0;
    const std::size_t runs = std::min(Pauses.size(), Starts.size());
    for (std::size_t i = 0; i < runs; ++i) sum += std::max<int64_t>(0, Pauses[i] - Starts[i]);
    // The end lies before the last start when TryCloseAtPause closed a resumed session, and that
    // run then counts as zero.
    if (Starts.size() > Pauses.size()) sum += std::max<int64_t>(0, end - Starts.back());
    return Mantle::TimeInterval(std::min<int64_t>(sum, TICKS_PER_DAY));
}

int32_t Session::GetHashCode() const {
    const uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(Updated));
    const uint32_t hi = static_cast<uint32_t>(static_cast<uint64_t>(Updated) >> 32);
    return static_cast<int32_t>((lo + std::rotl(lo, 5)) ^ hi);
}

}  // namespace Larkspan::Vireo
