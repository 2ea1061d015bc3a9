/*
 * Handles a time span stored either as ticks of 100 ns or as a number of frames, with m_AsFrames
 * telling which. Operations on values of one kind work on the stored counts, while conversions
 * between kinds use the smoothed frame length of the moment, so a converted result can change from
 * frame to frame. A span can be computed, compared, printed, parsed and written as JSON. To wait
 * for one, Yield builds an IntervalWait that keepWaiting then answers for, while Countdown runs a
 * copy down through MoveNext.
 */
#include "mantle/Types/TimeInterval.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"
#include "engine/text/Number.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Runtime/RecycledStringBuilder.h"

namespace Larkspan::Mantle {

namespace {

constexpr std::int64_t kInt32Max = 2'147'483'647;

// Out-of-range doubles saturate instead of invoking undefined conversion behaviour.
std::int64_t Truncate(double v) {
    // NaN fails both range tests below and would reach the cast, so it is turned into 0 first.
    if (std::isnan(v)) return 0;
    // The bound is 2^63, which a double holds exactly; INT64_MAX has no exact double.
    if (v >= 9.2233720368547758e18) return INT64_MAX;
    if (v <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// Half away from zero, as every time conversion of the core library rounds.
std::int64_t Round(double v) { return Truncate(v + (v < 0 ? -0.5 : 0.5)); }

// The lower limit is -2147483647 and not INT32_MIN, so the result can be negated without overflow.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(v > kInt32Max ? kInt32Max : v < -kInt32Max ? -kInt32Max : v);
}

// Adds as unsigned, so overflow wraps where signed addition would be undefined.
std::int64_t Add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t Sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

}  // namespace

// --- frame timing ---------------------------------------------------------------------------

double TimeInterval::SmoothTicksLastFrame() {
    if (!ActiveScene::IsPlaying()) return TICKS_PER_FRAME_60FPS;
    // Seconds to ticks: a smoothed frame of 0.02 s is 200,000 ticks.
    return ActiveScene::SmoothDeltaTime() / 1e-7;
}

// The length of the last frame alone, unsmoothed and unaffected by time scale; IncrementFrame uses
// it for single steps.
double TimeInterval::TicksLastFrame() {
    if (!ActiveScene::IsPlaying()) return TICKS_PER_FRAME_60FPS;
    return static_cast<double>(engine::Time::unscaledDeltaTime()) / 1e-7;
}

// --- construction ---------------------------------------------------------------------------

TimeInterval::TimeInterval(double seconds) : Ticks(Round(seconds / TICKS2SEC)) {}

// Drops the fraction of a tick where the constructor rounds: 1.9 ticks become 1 here and 2 there.
TimeInterval TimeInterval::FromSecondsTruncated(double seconds) { return TimeInterval(Truncate(seconds / TICKS2SEC)); }

TimeInterval TimeInterval::OfMicros(double us) { return TimeInterval(Round(us * 10)); }
TimeInterval TimeInterval::OfMillis(double ms) { return TimeInterval(Round(ms / TICKS2MS)); }
TimeInterval TimeInterval::OfSeconds(double s) { return TimeInterval(Round(s / TICKS2SEC)); }
TimeInterval TimeInterval::OfMinutes(double m) { return TimeInterval(Round(m / TICKS2MIN)); }
TimeInterval TimeInterval::OfHours(double h) { return TimeInterval(Round(h / TICKS2HR)); }
TimeInterval TimeInterval::OfDays(double d) { return TimeInterval(Round(d / TICKS2DAY)); }

// Within a millionth of a whole number, the value is stored as a frame count. Other fractions
// cannot be, so they become ticks at the current frame length: 2.5 frames of 200,000 ticks give
// 500,000 ticks.
TimeInterval TimeInterval::OfFrames(float q) {
    const float n = static_cast<float>(Round(q));
    const float diff = q - n;
    if (diff * diff < 1e-12f) return TimeInterval(static_cast<std::int64_t>(Clamp32(Round(q))), true);
    return TimeInterval(Truncate(static_cast<double>(q) * SmoothTicksLastFrame()));
}

TimeInterval TimeInterval::Now() {
    const auto since = engine::Time::utcNow().time_since_epoch();
    // Shifts the clock's count by Epoch, which ToUnixTime takes off again.
    return TimeInterval(Epoch.Ticks + std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(since).count());
}

TimeInterval TimeInterval::NowFrames() { return TimeInterval(engine::Time::frameCount(), true); }

TimeInterval TimeInterval::ThisSession() {
    if (!ActiveScene::IsPlaying()) return Zero;
    return TimeInterval(Truncate(engine::Time::realtimeSinceStartup() / 1e-7));
}

TimeInterval TimeInterval::LastFrame() { return TimeInterval(Round(TicksLastFrame())); }

// --- reading --------------------------------------------------------------------------------

double TimeInterval::Micros() const { return static_cast<double>(SystemTicks()) * TICKS2US; }
double TimeInterval::Millis() const { return static_cast<double>(SystemTicks()) * TICKS2MS; }
double TimeInterval::Seconds() const { return static_cast<double>(SystemTicks()) * TICKS2SEC; }
double TimeInterval::Minutes() const { return static_cast<double>(SystemTicks()) * TICKS2MIN; }
double TimeInterval::Hours() const { return static_cast<double>(SystemTicks()) * TICKS2HR; }
double TimeInterval::Days() const { return static_cast<double>(SystemTicks()) * TICKS2DAY; }

// Replaces the whole value, so a frame count becomes a tick value; the setters below do the same,
// except SetFrames, which keeps the kind.
void TimeInterval::SetMicros(double v) { *this = TimeInterval(Round(v * 10)); }
void TimeInterval::SetMillis(double v) { *this = OfMillis(v); }
void TimeInterval::SetSeconds(double v) { *this = OfSeconds(v); }
void TimeInterval::SetMinutes(double v) { *this = OfMinutes(v); }
void TimeInterval::SetHours(double v) { *this = OfHours(v); }
void TimeInterval::SetDays(double v) { *this = OfDays(v); }

std::int32_t TimeInterval::Frames() const {
    if (m_AsFrames) return Clamp32(Ticks);
    // Counts completed frames: 500,000 ticks at 200,000 a frame give 2, where WithFrameTicks
    // rounds to 3.
    return Clamp32(Truncate(static_cast<double>(Ticks) / SmoothTicksLastFrame()));
}

void TimeInterval::SetFrames(std::int32_t frames) {
    if (m_AsFrames) Ticks = frames;
    else Ticks = Clamp32(Truncate(static_cast<double>(frames) * SmoothTicksLastFrame()));
}

// Fixes a frame count as time at the present frame length; later changes in frame rate no longer
// affect the result.
TimeInterval TimeInterval::WithSystemTicks() const {
    if (!m_AsFrames) return *this;
    return TimeInterval(Round(static_cast<double>(Ticks) * SmoothTicksLastFrame()));
}

TimeInterval TimeInterval::WithFrameTicks() const {
    if (m_AsFrames) return *this;
    return TimeInterval(Round(static_cast<double>(Ticks) / SmoothTicksLastFrame()), true);
}

double TimeInterval::ToUnits(Units units) const {
    const double st = static_cast<double>(SystemTicks());
    switch (units) {
        case Units::Frames: return Frames();
        case Units::Microseconds: return st * TICKS2US;
        case Units::Milliseconds: return st * TICKS2MS;
        case Units::Seconds: return st * TICKS2SEC;
        case Units::Minutes: return st * TICKS2MIN;
        case Units::Hours: return st * TICKS2HR;
        case Units::Days: return st * TICKS2DAY;
        case Units::Weeks: return st * TICKS2DAY / 7;
        // The stored count as it is, which for a frame value is its number of frames.
        default: return static_cast<double>(Ticks);
    }
}

engine::DateTime TimeInterval::ToDateTime(engine::DateTimeKind kind) const {
    return engine::DateTime(SystemTicks(), kind);
}

std::int64_t TimeInterval::ToUnixTime() const {
    TimeInterval t = *this;
    // A value at or past Epoch is taken as a date and measured from it; a smaller one is taken as
    // already relative. The result is in milliseconds.
    if (t >= Epoch) t = t - Epoch;
    return Round(static_cast<double>(t.SystemTicks()) * TICKS2MS);
}

// --- arithmetic -----------------------------------------------------------------------------

TimeInterval operator+(TimeInterval a, TimeInterval b) {
    // Two frame counts add exactly and stay frames, with no frame length involved. A mixed pair is
    // added as time and gives a tick value.
    if (a.m_AsFrames == b.m_AsFrames) return TimeInterval(Add(a.Ticks, b.Ticks), a.m_AsFrames);
    return TimeInterval(Add(a.SystemTicks(), b.SystemTicks()));
}

TimeInterval operator-(TimeInterval a, TimeInterval b) {
    if (a.m_AsFrames == b.m_AsFrames) return TimeInterval(Sub(a.Ticks, b.Ticks), a.m_AsFrames);
    return TimeInterval(Sub(a.SystemTicks(), b.SystemTicks()));
}

TimeInterval operator*(TimeInterval a, double d) {
    // Scales the stored count and cuts the fraction, so 5 frames times 0.5 are 2 frames.
    return TimeInterval(Truncate(static_cast<double>(a.Ticks) * d), a.m_AsFrames);
}

TimeInterval operator/(TimeInterval a, int n) {
    // Zero gives MaxValue whatever the sign of the dividend, since integer division by zero would
    // trap.
    if (n == 0) return TimeInterval::MaxValue;
    if (n == -1) return -a;  // INT64_MIN / -1 would trap
    // Stays in integers, so large tick counts keep digits that a double would lose.
    return TimeInterval(a.Ticks / n, a.m_AsFrames);
}

TimeInterval operator/(TimeInterval a, double d) {
    if (d == 0.0) return TimeInterval::MaxValue;
    return TimeInterval(Truncate(static_cast<double>(a.Ticks) / d), a.m_AsFrames);
}

double operator/(TimeInterval a, TimeInterval b) {
    // A zero divisor gives 0 here, unlike division by a plain number, which gives MaxValue.
    if (b.Ticks == 0) return 0.0;
    return static_cast<double>(a.Ticks) / static_cast<double>(b.Ticks);
}

engine::DateTime operator+(const engine::DateTime& d, TimeInterval t) {
    // The date keeps its kind, and a frame value is added as time.
    return engine::DateTime(Add(d.ticks(), t.SystemTicks()), d.kind());
}

engine::DateTime operator-(const engine::DateTime& d, TimeInterval t) {
    return engine::DateTime(Sub(d.ticks(), t.SystemTicks()), d.kind());
}

void TimeInterval::IncrementFrame(int n) {
    if (m_AsFrames) {
        Ticks = Add(Ticks, n);
        return;
    }
    // True for n of 1 or -1. A single step uses the real length of the last frame, so a countdown
    // follows elapsed time; longer steps have just the smoothed length to go by.
    const double length = n * n == 1 ? TicksLastFrame() : SmoothTicksLastFrame();
    Ticks = Add(Ticks, Truncate(n * length));
}

TimeInterval TimeInterval::RoundToInterval(TimeInterval step) {
    // The step is brought to this value's own kind, so the value does not change kind by being
    // rounded.
    if (m_AsFrames) step = step.WithFrameTicks();
    else if (step.m_AsFrames) step = step.WithSystemTicks();
    // Caught before the remainder below, which would divide by zero.
    if (step.Ticks == 0) {
        Ticks = 0;
        return *this;
    }
    // INT64_MIN has no positive counterpart, so the nearest one is used.
    const std::int64_t s = step.Ticks == INT64_MIN ? INT64_MAX : (step.Ticks < 0 ? -step.Ticks : step.Ticks);
    const std::int64_t r = Ticks % s;
    const std::int64_t t = Ticks - r;
    // With a step of 10, 24 goes to 20 and 25 to 30. The test for r == 0 matters for a step of 1,
    // where s / 2 is 0 and an exact multiple would otherwise move up by one.
    Ticks = (r < s / 2 || r == 0) ? t : Add(t, s);
    return *this;
}

// Compares stored counts without conversion, so the bounds must be of the same kind as this value.
// AtLeast and AtMost need the same.
TimeInterval TimeInterval::Clamped(TimeInterval min, TimeInterval max) const {
    if (Ticks < min.Ticks) return min;
    if (Ticks > max.Ticks) return max;
    return *this;
}

TimeInterval TimeInterval::AtLeast(TimeInterval min) const { return Ticks < min.Ticks ? min : *this; }
TimeInterval TimeInterval::AtMost(TimeInterval max) const { return Ticks > max.Ticks ? max : *this; }

// --- comparison -----------------------------------------------------------------------------

int TimeInterval::CompareTo(TimeInterval other) const {
    std::int64_t a = Ticks, b = other.Ticks;
    // Different kinds can be compared just as time, so their order may shift with the frame
    // length.
    if (m_AsFrames != other.m_AsFrames) {
        a = SystemTicks();
        b = other.SystemTicks();
    }
    return a < b ? -1 : a > b ? 1 : 0;
}

int TimeInterval::CompareTo(engine::TimeSpan span) const {
    const std::int64_t a = SystemTicks(), b = span.ticks();
    return a < b ? -1 : a > b ? 1 : 0;
}

bool TimeInterval::Equals(engine::TimeSpan span) const {
    if (!m_AsFrames) return Ticks == span.ticks();
    const double a = static_cast<double>(SystemTicks());
    const double b = static_cast<double>(span.ticks());
    // A frame value has no fixed length, so a difference of up to 1 percent of the span passes:
    // 20,000,000 ticks equal a span of 20,100,000, which is about 0.5 percent off.
    if (b != 0) return static_cast<float>(std::fabs((a - b) / b)) <= 0.01f;
    return static_cast<float>(std::fabs(a)) <= 0.01f;
}

std::int32_t TimeInterval::GetHashCode() const {
    const auto count = static_cast<std::uint64_t>(Ticks);
    // The kind enters the hash, so 5 frames and 5 ticks differ.
    std::uint32_t h = static_cast<std::uint32_t>(count) ^ (m_AsFrames ? 33u : 0u);
    h = h + ((h << 5) | (h >> 27));
    return static_cast<std::int32_t>(h ^ static_cast<std::uint32_t>(count >> 32));
}

// --- text -----------------------------------------------------------------------------------

TimeInterval::Units TimeInterval::DetectUnits(std::int64_t ticks) {
    // Has no positive counterpart, so it is handled before the sign is dropped.
    if (ticks == INT64_MIN) return Units::Ticks;
    const std::int64_t m = ticks < 0 ? -ticks : ticks;
    // The limits are 3 microseconds, 1 millisecond, half a second, 5 minutes, 4 hours and 3 days.
    // A unit can thus run past the start of the next: 90 seconds print as 90.0s, not as minutes.
    if (m < 30) return Units::Ticks;
    if (m < 10'000) return Units::Microseconds;
    if (m < 5'000'000) return Units::Milliseconds;
    if (m < 3'000'000'000) return Units::Seconds;
    if (m < 144'000'000'000) return Units::Minutes;
    if (m < 2'592'000'000'000) return Units::Hours;
    return Units::Days;
}

std::string TimeInterval::ToString() const {
    return ToString(m_AsFrames ? Units::Frames : DetectUnits(Ticks), "F1");
}

std::string TimeInterval::ToString(Units units, std::string_view decimalFmt) const {
    const double st = static_cast<double>(SystemTicks());
    // Set by the builder below and usable while that builder lives.
    std::string* text = nullptr;
    // The pooled builder goes back however the formatting ends.
    RecycledStringBuilder hired(text);
    auto number = [&](double v, std::string_view suffix) {
        *text += engine::formatNumber(v, decimalFmt);
        *text += suffix;
    };
    switch (units) {
        case Units::Frames:
            *text += std::to_string(Frames());
            *text += 'f';
            break;
        case Units::Microseconds: number(st * TICKS2US, "\u03bcs"); break;
        case Units::Milliseconds: number(st * TICKS2MS, "ms"); break;
        case Units::Seconds: number(st * TICKS2SEC, "s"); break;
        case Units::Minutes: number(st * TICKS2MIN, "m"); break;
        case Units::Hours: number(st * TICKS2HR, "h"); break;
        case Units::Days: number(st * TICKS2DAY, "d"); break;
        case Units::Weeks: number(st * TICKS2DAY / 7, "w"); break;
        default:
            *text += std::to_string(SystemTicks());
            *text += 't';
            break;
    }
    // The returned copy is made before the builder is destroyed, so it does not depend on the
    // pooled text.
    return *text;
}

TimeInterval TimeInterval::SmolParse(std::string_view text) {
    if (text.empty()) return Zero;
    auto isNumberChar = [](char c) { return c >= 46 && c <= 57; };
    std::string_view numberPart, suffix;
    if (isNumberChar(text.back())) {
        numberPart = text;
    } else {
        // Looks for the end of the number from the back, so a leading minus stays with it: "-5ms"
        // splits into "-5" and "ms".
        std::size_t i = text.size();
        while (i > 0 && !isNumberChar(text[i - 1])) --i;
        numberPart = text.substr(0, i);
        suffix = text.substr(i);
    }
    // Trim white space from the suffix.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!suffix.empty() && isSpace(suffix.front())) suffix.remove_prefix(1);
    while (!suffix.empty() && isSpace(suffix.back())) suffix.remove_suffix(1);
    // A number without a unit means frames.
    if (suffix.empty()) suffix = "f";

    const auto parsed = engine::parseDouble(numberPart);
    // An unreadable number counts as 0 and raises no error.
    const double v = parsed.ok() ? parsed.value : 0.0;

    // The micro sign and the Greek mu arrive as two-byte UTF-8 sequences.
    const bool micro = suffix[0] == 'u' || suffix.starts_with("\u00b5") || suffix.starts_with("\u03bc");
    if (micro) return TimeInterval(Round(v * 10));
    switch (suffix[0]) {
        case 'd': return TimeInterval(Round(v / TICKS2DAY));
        case 'f': return OfFrames(static_cast<float>(v));
        case 'h': return TimeInterval(Round(v / TICKS2HR));
        case 'm':
            // The second letter separates "ms" from "m" and "min", which are minutes. The other
            // units go by their first letter, so "3 days" works like "3d".
            if (suffix.size() > 1 && suffix[1] == 's') return TimeInterval(Round(v / TICKS2MS));
            return TimeInterval(Round(v / TICKS2MIN));
        case 's': return TimeInterval(Round(v / TICKS2SEC));
        // Multiplied as unsigned, so an extreme value wraps without undefined behaviour.
        case 'w': return TimeInterval(static_cast<std::int64_t>(static_cast<std::uint64_t>(Round(v / TICKS2DAY)) * 7u));
        // Any other suffix means raw ticks, which covers the t that ToString appends.
        default: return TimeInterval(Truncate(v));
    }
}

std::string TimeInterval::WriteJson(bool) const {
    std::string text = std::to_string(Ticks);
    // Ticks are written as a bare number and frames as quoted text such as "12f", whose content
    // SmolParse reads back as 12 frames.
    if (!m_AsFrames) return text;
    text.insert(text.begin(), '"');
    text += "f\"";
    return text;
}

// --- waiting --------------------------------------------------------------------------------

bool IntervalWait::keepWaiting() {
    // The engine checks at the await and then once per frame; a stored wait re-arms itself
    // once released, so awaiting it again waits as long again.
    switch (m_Kind) {
        case Kind::OneFrame:
            // Flips on each check: the first arms the wait and returns true, the second releases
            // it.
            m_Armed = !m_Armed;
            return m_Armed;
        case Kind::Frames:
            return m_Frames.MoveNext();
        case Kind::ScaledSeconds:
        case Kind::RealSeconds: {
            const double now =
                m_Kind == Kind::ScaledSeconds ? engine::Time::time() : engine::Time::realtimeSinceStartup();
            // The deadline is set at the first check, not when the wait is built, so time spent
            // before the await does not count.
            if (!m_Armed) {
                m_Armed = true;
                m_Until = now + m_Seconds;
            }
            if (now < m_Until) return true;
            m_Armed = false;
            return false;
        }
    }
    return false;
}

IntervalWait TimeInterval::Yield(bool scaledTime) const {
    IntervalWait wait;
    // Below two frames or two ticks, zero and negative values included, the default wait is
    // returned.
    if (Ticks < 2) return wait;
    if (m_AsFrames) {
        wait.m_Kind = IntervalWait::Kind::Frames;
        wait.m_Frames = WaitForFrames(Clamp32(Ticks));
        return wait;
    }
    // The choice of clock matters for tick values alone; a frame count has already returned above.
    wait.m_Kind = scaledTime ? IntervalWait::Kind::ScaledSeconds : IntervalWait::Kind::RealSeconds;
    wait.m_Seconds = static_cast<double>(SystemTicks()) * 1e-7;
    return wait;
}

bool TimeInterval::MoveNext() {
    // Changes this value. Starting from 3 frames, successive calls return true, true, false.
    IncrementFrame(-1);
    return Ticks > 0;
}

// MoveNext overwrites the count, so no starting value is left to go back to.
void TimeInterval::Reset() { throw std::logic_error("((IEnumerator)TimeInterval).Reset()"); }

engine::Routine TimeInterval::Countdown() const { return CountdownOf(*this); }

// Taken by value, so the coroutine counts down its own copy and the caller's interval stays as it
// was. The count drops before the first wait, so 3 frames wait twice.
engine::Routine TimeInterval::CountdownOf(TimeInterval remaining) {
    while (remaining.MoveNext()) co_await engine::nextFrame();
}

}  // namespace Larkspan::Mantle
