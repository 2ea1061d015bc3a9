#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/time/DateTime.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Vireo {

// One session of play: its starts and resumes, its pauses, and when it was closed and when it
// expires. Times are UTC ticks (100 ns since 0001-01-01); 0 is "not set". An empty session (all
// fields 0 or none) stands for "none". Texts are empty where the session file holds null.
struct Session {
    static constexpr int64_t TICKS_PER_DAY = 864'000'000'000;

    std::string ID;
    std::string PreviousID;
    int32_t Index = 0;
    std::vector<int64_t> Starts;
    std::vector<int64_t> Pauses;
    int64_t Closed = 0;
    int64_t Updated = 0;
    int64_t Expiry = 0;

    Session() = default;
    // A new session started at `now`.
    Session(int64_t now, int32_t index, std::string prevID);

    static engine::DateTime Utc(int64_t ticks) { return engine::DateTime(ticks, engine::DateTimeKind::Utc); }
    engine::DateTime FirstStart() const { return Utc(Starts.empty() ? 0 : Starts.front()); }
    engine::DateTime LastStart() const { return Utc(Starts.empty() ? 0 : Starts.back()); }
    engine::DateTime LastPause() const { return Utc(Pauses.empty() ? 0 : Pauses.back()); }
    engine::DateTime LastNow() const { return Utc(Updated); }
    engine::DateTime ClosedAt() const { return Utc(Closed); }
    engine::DateTime Today() const { return FirstStart().date(); }
    bool IsFirst() const { return Index == 0; }
    bool IsStitched() const { return Starts.size() > 1; }
    bool IsRunning() const { return Starts.size() == Pauses.size() + 1; }
    bool IsPaused() const { return !Starts.empty() && Pauses.size() == Starts.size(); }
    // A real session (not the empty one).
    explicit operator bool() const { return Updated > 0; }
    bool IsEmpty() const { return Updated == 0 && ID.empty(); }

    // Resumable for the grace interval after `now`, never past the next UTC midnight.
    static int64_t CalcExpiry(int64_t now);
    static int64_t CalcExpiry(int64_t now, const Mantle::TimeInterval& grace);
    bool IsClosedOrExpired(int64_t now) const { return Closed > 0 || now >= Expiry; }
    bool TryResume(int64_t now);
    bool TryPause(int64_t now);
    bool TryClose(int64_t now);
    bool TryCloseAtPause(int64_t now);
    // The time in the foreground, in ticks.
    Mantle::TimeInterval CalcDuration(int64_t now) const;

    int32_t GetHashCode() const;
    friend bool operator==(const Session& a, const Session& b) { return a.Updated == b.Updated && a.ID == b.ID; }
    friend bool operator!=(const Session& a, const Session& b) { return !(a == b); }
};

}  // namespace Larkspan::Vireo
