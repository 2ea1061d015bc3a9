#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/time/DateTime.h"
#include "mantle/Interface/IReadJson.h"
#include "mantle/Interface/IWriteJson.h"
#include "mantle/Runtime/WaitForFrames.h"

namespace engine {
class Routine;
}

namespace Larkspan::Mantle {

// What a routine awaits to wait for an interval: nothing (one frame), a frame count, or
// seconds of scaled or real time. Awaited inside an engine routine (`co_await t.Yield()`).
class IntervalWait {
public:
    enum class Kind { OneFrame, Frames, ScaledSeconds, RealSeconds };

    Kind kind() const { return m_Kind; }
    int frames() const { return m_Frames.m_Start; }
    double seconds() const { return m_Seconds; }

    // Polled by the engine at the await and then once per frame.
    bool keepWaiting();
    // Back to waiting the whole interval from its next poll.
    void Reset() {
        m_Frames.Reset();
        m_Armed = false;
    }

private:
    friend class TimeInterval;
    Kind m_Kind = Kind::OneFrame;
    WaitForFrames m_Frames{0};
    double m_Seconds = 0;
    double m_Until = 0;
    bool m_Armed = false;
};

// Every delay, period, age and time-out of the core library: a signed count of 100-ns ticks,
// or of frames when m_AsFrames is set. Frames and ticks convert through the engine's frame
// timing; outside play one frame is a sixtieth of a second.
// It reads and writes its own JSON, so the typed JSON layer hands it the value as it is.
class TimeInterval : public IReadJson, public IWriteJson {
public:
    enum class Units : std::int32_t {
        Frames = 0, Ticks = 1, Microseconds = 2, Milliseconds = 3, Seconds = 4,
        Minutes = 5, Hours = 6, Days = 7, Weeks = 8,
    };

    std::int64_t Ticks = 0;
    bool m_AsFrames = false;

    static const TimeInterval Zero, MinValue, MaxValue, One, Epsilon, Frame, Micro, Milli, Second,
        Minute, Hour, Day, Week, Epoch;

    static constexpr double TICKS2US = 0.1;
    static constexpr double TICKS2MS = 0.0001;
    static constexpr double TICKS2SEC = 1e-7;
    static constexpr double TICKS2MIN = 1.666666666666667e-9;
    static constexpr double TICKS2HR = 2.7777777777777783e-11;
    static constexpr double TICKS2DAY = 1.1574074074074076e-12;
    static constexpr double TICKS2WK = 1.6534391534391537e-13;
    static constexpr double TICKS_PER_FRAME_60FPS = 166666.66666666666;
    static constexpr engine::DateTimeKind ASSUME_DATETIME_KIND = engine::DateTimeKind::Utc;

    // --- construction -------------------------------------------------------------------------
    constexpr TimeInterval() = default;
    constexpr TimeInterval(const TimeInterval&) = default;
    TimeInterval& operator=(const TimeInterval&) = default;
    constexpr ~TimeInterval() override {}
    constexpr TimeInterval(std::int64_t ticks, bool areFrames = false) : Ticks(ticks), m_AsFrames(areFrames) {}
    constexpr TimeInterval(int ticks) : Ticks(ticks) {}
    // Seconds, rounded (the implicit conversion from a floating value).
    TimeInterval(double seconds);
    constexpr TimeInterval(engine::TimeSpan span) : Ticks(span.ticks()) {}
    // An absolute time: the date-time in UTC.
    explicit TimeInterval(const engine::DateTime& dateTime);
    // Seconds, truncated.
    static TimeInterval FromSecondsTruncated(double seconds);

    static constexpr TimeInterval OfTicks(std::int64_t ticks) { return TimeInterval(ticks); }
    static TimeInterval OfMicros(double us);
    static TimeInterval OfMillis(double ms);
    static TimeInterval OfSeconds(double s);
    static TimeInterval OfMinutes(double m);
    static TimeInterval OfHours(double h);
    static TimeInterval OfDays(double d);
    static constexpr TimeInterval OfFrames(int n) { return TimeInterval(n, true); }
    static TimeInterval OfFrames(float q);

    static TimeInterval SinceMidnight(bool local = false);
    static TimeInterval UntilMidnight(bool local = false);
    static TimeInterval Now();
    static TimeInterval NowFrames();
    static TimeInterval ThisSession();
    static TimeInterval LastFrame();

    // Frame lengths in ticks: the smoothed one converts frames and ticks, the last one steps.
    static double SmoothTicksLastFrame();
    static double TicksLastFrame();

    // --- reading ------------------------------------------------------------------------------
    double Micros() const;
    double Millis() const;
    double Seconds() const;
    double Minutes() const;
    double Hours() const;
    double Days() const;
    float FMicros() const { return static_cast<float>(Micros()); }
    float FMillis() const { return static_cast<float>(Millis()); }
    float FSeconds() const { return static_cast<float>(Seconds()); }
    float FMinutes() const { return static_cast<float>(Minutes()); }
    float FHours() const { return static_cast<float>(Hours()); }
    float FDays() const { return static_cast<float>(Days()); }
    void SetMicros(double v);
    void SetMillis(double v);
    void SetSeconds(double v);
    void SetMinutes(double v);
    void SetHours(double v);
    void SetDays(double v);

    std::int32_t Frames() const;
    void SetFrames(std::int32_t frames);
    bool TicksAreFrames() const { return m_AsFrames; }

    TimeInterval WithSystemTicks() const;
    TimeInterval WithFrameTicks() const;
    // The count of WithSystemTicks().
    std::int64_t SystemTicks() const { return WithSystemTicks().Ticks; }
    double ToUnits(Units units) const;

    explicit operator std::int64_t() const { return SystemTicks(); }
    explicit operator double() const { return static_cast<double>(SystemTicks()) * 1e-7; }
    explicit operator engine::TimeSpan() const { return engine::TimeSpan(Ticks); }
    explicit operator engine::DateTime() const { return engine::DateTime(Ticks, engine::DateTimeKind::Utc); }
    engine::DateTime ToDateTime(engine::DateTimeKind kind = ASSUME_DATETIME_KIND) const;
    std::int64_t ToUnixTime() const;

    // --- arithmetic ---------------------------------------------------------------------------
    friend TimeInterval operator+(TimeInterval a, TimeInterval b);
    friend TimeInterval operator-(TimeInterval a, TimeInterval b);
    friend TimeInterval operator-(TimeInterval a) { return TimeInterval(Wrap(0ull - static_cast<std::uint64_t>(a.Ticks)), a.m_AsFrames); }
    friend TimeInterval operator*(TimeInterval a, int n) { return TimeInterval(Wrap(static_cast<std::uint64_t>(a.Ticks) * static_cast<std::uint64_t>(static_cast<std::int64_t>(n))), a.m_AsFrames); }
    friend TimeInterval operator*(int n, TimeInterval a) { return a * n; }
    friend TimeInterval operator*(TimeInterval a, double d);
    friend TimeInterval operator*(double d, TimeInterval a) { return a * d; }
    friend TimeInterval operator/(TimeInterval a, int n);
    friend TimeInterval operator/(TimeInterval a, double d);
    friend double operator/(TimeInterval a, TimeInterval b);
    friend engine::DateTime operator+(const engine::DateTime& d, TimeInterval t);
    friend engine::DateTime operator-(const engine::DateTime& d, TimeInterval t);
    TimeInterval& operator+=(TimeInterval o) { return *this = *this + o; }
    TimeInterval& operator-=(TimeInterval o) { return *this = *this - o; }

    void IncrementFrame(int n = 1);
    void DecrementFrame(int n = 1) { IncrementFrame(-n); }
    TimeInterval RoundToInterval(TimeInterval step);
    TimeInterval Clamped(TimeInterval min, TimeInterval max) const;
    TimeInterval AtLeast(TimeInterval min) const;
    TimeInterval AtMost(TimeInterval max) const;

    // --- comparison ---------------------------------------------------------------------------
    friend bool operator==(TimeInterval a, TimeInterval b) { return a.Ticks == b.Ticks && a.m_AsFrames == b.m_AsFrames; }
    friend bool operator<(TimeInterval a, TimeInterval b) { return a.CompareTo(b) < 0; }
    friend bool operator>(TimeInterval a, TimeInterval b) { return a.CompareTo(b) > 0; }
    friend bool operator<=(TimeInterval a, TimeInterval b) { return a.CompareTo(b) <= 0; }
    friend bool operator>=(TimeInterval a, TimeInterval b) { return a.CompareTo(b) >= 0; }
    int CompareTo(TimeInterval other) const;
    int CompareTo(engine::TimeSpan span) const;
    bool Equals(TimeInterval other) const { return *this == other; }
    bool Equals(engine::TimeSpan span) const;
    std::int32_t GetHashCode() const;

    // --- text and JSON ------------------------------------------------------------------------
    std::string ToString() const;
    std::string ToString(Units units, std::string_view decimalFmt = "F1") const;
    static Units DetectUnits(std::int64_t ticks);
    static TimeInterval SmolParse(std::string_view text);
    std::string WriteJson(bool pretty = false) const override;
    // An integer is ticks, a real number seconds, a string the short text form, an object its
    // "Ticks" (and "m_AsFrames"); anything else leaves the value as it was and answers false.
    // A "Ticks" text that is not an integer raises std::invalid_argument.
    bool ReadJson(const JsonValue& json) override;

    // --- waiting ------------------------------------------------------------------------------
    IntervalWait Yield(bool scaledTime = false) const;
    // One countdown step: loses one frame (or the last frame's length) and answers whether
    // some is left.
    bool MoveNext();
    [[noreturn]] void Reset();
    // A routine that counts a copy of this interval down, one step per frame.
    engine::Routine Countdown() const;
    static engine::Routine CountdownOf(TimeInterval remaining);

private:
    static constexpr std::int64_t Wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }
};

inline constexpr TimeInterval TimeInterval::Zero{0};
inline constexpr TimeInterval TimeInterval::MinValue{INT64_MIN};
inline constexpr TimeInterval TimeInterval::MaxValue{INT64_MAX};
inline constexpr TimeInterval TimeInterval::One{1};
inline constexpr TimeInterval TimeInterval::Epsilon{1'000};
inline constexpr TimeInterval TimeInterval::Frame{1, true};
inline constexpr TimeInterval TimeInterval::Micro{10};
inline constexpr TimeInterval TimeInterval::Milli{10'000};
inline constexpr TimeInterval TimeInterval::Second{10'000'000};
inline constexpr TimeInterval TimeInterval::Minute{600'000'000};
inline constexpr TimeInterval TimeInterval::Hour{36'000'000'000};
inline constexpr TimeInterval TimeInterval::Day{864'000'000'000};
inline constexpr TimeInterval TimeInterval::Week{6'048'000'000'000};
inline constexpr TimeInterval TimeInterval::Epoch{621'355'968'000'000'000};

}  // namespace Larkspan::Mantle
