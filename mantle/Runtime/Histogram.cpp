/*
 * Condenses a stream of values into a ring of samples, each a mean and a standard deviation, and
 * draws them as line graphs. SampleValue pools values until the period is over, then stores the
 * pool as one sample. Readers step back from the newest sample with NewestMinus. The graphs are
 * scaled by the floor, ceiling and deviation bounds that RecalulateHeight fits to the samples;
 * neither sampling nor drawing calls it, so the owner has to.
 */
#include "mantle/Runtime/Histogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/ProcessRegistry.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Time.h"
#include "engine/text/Number.h"
#include "mantle/Static/Floats.h"
#include "mantle/Static/MeGUI.h"

namespace Larkspan::Mantle {

namespace {

constexpr float kLabelColumn = 30;

// One start time shared by all histograms. The reset hook is registered on first use and empties
// it, after which the next ClockTicks starts counting anew.
std::optional<double>& ClockStart() {
    static std::optional<double> s;
    static engine::ResetOnTestReset reset{"Mantle.Histogram.Clock", [] { s.reset(); }};
    return s;
}

void DrawLabel(const AABBs::Rect& r, const std::string& text, const engine::GuiStyle& style) {
    MeGUI::Scratch() = text;
    engine::Gui::label({r.x, r.y, r.width, r.height}, MeGUI::Scratch(), style);
}

}  // namespace

// --- samples ------------------------------------------------------------------------------

Histogram::Sample::Sample(const std::vector<float>& bucket) {
    if (bucket.empty()) return;
    float sum = 0;
    for (float v : bucket) sum += v;
    const float count = static_cast<float>(bucket.size());
    Mean = sum / count;
    float squares = 0;
    for (float v : bucket) squares += (v - Mean) * (v - Mean);
    // Divides by the full count, so {1, 3} has mean 2 and deviation 1. Sums of squares below about
    // 1e-6 are taken as rounding noise and give 0.
    StdDev = squares * squares < 1e-12f ? 0.0f : std::sqrt(squares / count);
}

// A lone value has no spread of its own, so its distance from the previous mean is blended with
// the previous deviation. Value 17 after mean 10 and deviation 1: sqrt((49 + 1) / 2) = 5. After a
// zero deviation the distance itself is used.
Histogram::Sample::Sample(float value, const Sample& prev) : Mean(value) {
    const float d = value - prev.Mean;
    StdDev = prev.StdDev > 0 ? std::sqrt((d * d + prev.StdDev * prev.StdDev) * 0.5f) : std::fabs(d);
}

// --- the ring -----------------------------------------------------------------------------

Histogram::Histogram() : Histogram(TimeInterval(std::int64_t{5'000'000}), 60) {}

// At least one slot is kept, since the ring's index arithmetic divides by the capacity.
Histogram::Histogram(TimeInterval samplePeriod, std::int32_t maxSamples)
    : m_Period(samplePeriod.AtLeast(TimeInterval::Frame)),
      m_Samples(static_cast<std::size_t>(std::max(maxSamples, 1))) {}

std::int64_t Histogram::ClockTicks() {
    const double now = engine::Time::realtimeSinceStartup();
    auto& start = ClockStart();
    if (!start) start = now;
    // Counted from 1: a period that began at the first instant must not read as no period at all.
    return static_cast<std::int64_t>((now - *start) * 1e7) + 1;
}

void Histogram::MaxSampleCount(std::int32_t capacity) {
    capacity = std::max(capacity, 1);
    if (capacity == MaxSampleCount()) return;
    std::vector<Sample> ring(static_cast<std::size_t>(capacity));
    const std::size_t kept = std::min(ring.size(), m_Samples.size());
    std::copy_n(m_Samples.begin(), kept, ring.begin());
    m_Samples = std::move(ring);
    m_Length = std::min(m_Length, capacity);
    m_Next = m_Next % capacity;
}

void Histogram::Ceiling(float value) {
    if (m_Ceiling < m_Floor) m_Floor = value - std::fabs(m_Ceiling - m_Floor);
    m_Ceiling = value;
}

// Raising the floor above the ceiling pushes the ceiling up by the old span: with 0 to 10, a floor
// of 15 gives 15 to 25. The ceiling is worked out first because it needs the old floor.
void Histogram::Floor(float value) {
    if (value > m_Ceiling) m_Ceiling = std::fabs(m_Ceiling - m_Floor) + value;
    m_Floor = value;
}

// True means a sample is due now, and the value passed in has then not been pooled; SampleValue
// must deal with it. A zero m_LastSampledAt means no period has begun, so the first value opens
// one.
bool Histogram::ShouldAggregate(float sample) {
    const std::int64_t now = ClockTicks();
    if (m_Period.Ticks <= 9) {
        m_LastSampledAt = now;
        return true;
    }
    if (m_LastSampledAt == 0) {
        m_LastSampledAt = now;
        m_SampleBucket.push_back(sample);
        m_LastSample = sample;
        return false;
    }
    if (now - m_LastSampledAt >= m_Period.SystemTicks()) {
        m_LastSampledAt = now;
        return true;
    }
    m_SampleBucket.push_back(sample);
    return false;
}

// m_Next is the slot to write, so the newest sample sits just before it. Once the ring is full,
// each store replaces the oldest.
void Histogram::Store(const Sample& sample) {
    m_Samples[static_cast<std::size_t>(m_Next)] = sample;
    m_LastSample = sample.Mean;
    m_Next = (m_Next + 1) % MaxSampleCount();
    if (m_Length < MaxSampleCount()) ++m_Length;
}

void Histogram::SampleValue(float value) {
    if (!ShouldAggregate(value)) return;
    if (!m_SampleBucket.empty()) {
        const Sample pooled(m_SampleBucket);
        // The value that ended the period opens the next bucket. With a half-second period and
        // values at 0, 0.2, 0.4 and 0.6 seconds, the first three are stored together and the
        // fourth waits.
        m_SampleBucket.clear();
        m_SampleBucket.push_back(value);
        Store(pooled);
        return;
    }
    if (m_Length == 0) {
        Store(Sample(value));
        return;
    }
    // Copied, not referenced: in a ring of one slot, Store overwrites this very sample before its
    // deviation is read below.
    const Sample prev = At(NewestMinus(0));
    Store(Sample(value, prev));
    if (prev.StdDev > m_MaxStdDev) m_MaxStdDev = prev.StdDev;
    else if (prev.StdDev < m_MinStdDev) m_MinStdDev = prev.StdDev;
}

const Histogram::Sample& Histogram::At(std::int32_t index) const { return m_Samples[static_cast<std::size_t>(index)]; }

// The remainder of a negative number is negative in C++, hence the second step: with capacity 60
// and m_Next 0, the newest is -1 % 60 + 60 = 59. Only a back below m_Length reaches a stored
// sample.
std::int32_t Histogram::NewestMinus(std::int32_t back) const {
    const std::int32_t capacity = MaxSampleCount();
    return ((m_Next - 1 - back) % capacity + capacity) % capacity;
}

// The deviation is the root mean square of the samples' own deviations, so 3 and 4 give about
// 3.54; the spread between their means is not included. With no samples it returns 0 and leaves
// min above max.
std::int32_t Histogram::AggregateSamples(float& mean, float& stdev, float& min, float& max) const {
    mean = 0;
    stdev = 0;
    min = std::numeric_limits<float>::max();
    max = -std::numeric_limits<float>::max();
    if (m_Length == 0) return 0;
    for (std::int32_t back = m_Length - 1; back >= 0; --back) {
        const Sample& s = At(NewestMinus(back));
        if (s.Mean < min) min = s.Mean;
        if (s.Mean > max) max = s.Mean;
        mean += s.Mean;
        stdev += s.StdDev * s.StdDev;
    }
    mean /= static_cast<float>(m_Length);
    stdev = std::sqrt(stdev / static_cast<float>(m_Length));
    return m_Length;
}

// Old samples stay in the ring but are out of reach at length 0. The floor, ceiling and deviation
// bounds are kept, and the next value opens a new period.
void Histogram::Clear() {
    m_SampleBucket.clear();
    m_LastSampledAt = 0;
    m_Next = 0;
    m_Length = 0;
}

// The skipped samples are the oldest ones. If none remain, the deviation bounds have been reset
// but the floor and ceiling stay as they were.
void Histogram::RecalulateHeight(std::int32_t skipFirst) {
    m_MinStdDev = m_Ceiling;
    m_MaxStdDev = 1;
    skipFirst = std::max(skipFirst, 0);
    if (skipFirst >= m_Length) return;
    const std::int32_t n = m_Length - skipFirst;
    float lo = 0, hi = 0, avgDev = 0, avgMean = 0;
    for (std::int32_t back = n - 1; back >= 0; --back) {
        const Sample& s = At(NewestMinus(back));
        if (back == n - 1) lo = hi = s.Mean;
        lo = std::min(lo, s.Mean);
        hi = std::max(hi, s.Mean);
        if (s.StdDev > m_MaxStdDev) m_MaxStdDev = s.StdDev;
        else if (s.StdDev < m_MinStdDev) m_MinStdDev = s.StdDev;
        avgDev += s.StdDev;
        avgMean += s.Mean;
    }
    avgDev /= static_cast<float>(n);
    avgMean /= static_cast<float>(n);
    if (avgDev > 2) {
        // Outliers beyond three average deviations do not stretch the range.
        const float c = 3 * avgDev;
        hi = std::min(hi, avgMean + c);
        lo = std::max(lo, avgMean - c);
    }
    if (hi - lo < 1.5f) {
        m_Floor = avgMean - 1;
        m_Ceiling = avgMean + 1;
    } else if (lo < m_Floor || hi + avgDev < m_Ceiling || m_Floor < lo - avgDev || hi > m_Ceiling) {
        const float half = (hi - lo) * 0.6f;
        m_Floor = avgMean - half;
        m_Ceiling = avgMean + half;
    }
    // The latest value may have been cut off as an outlier above, so the range is stretched to
    // include it with some room.
    if (m_LastSample < m_Floor) m_Floor = m_LastSample - (avgDev + 1);
    else if (m_LastSample > m_Ceiling) m_Ceiling = m_LastSample + avgDev + 1;
}

// Newest first, as pairs of mean and deviation.
std::vector<std::pair<float, float>> Histogram::GetInternalSamples() const {
    std::vector<std::pair<float, float>> out;
    out.reserve(static_cast<std::size_t>(m_Length));
    for (std::int32_t back = 0; back < m_Length; ++back) {
        const Sample& s = At(NewestMinus(back));
        out.emplace_back(s.Mean, s.StdDev);
    }
    return out;
}

// --- drawing ------------------------------------------------------------------------------

void Histogram::DrawOnGUI(const AABBs::Rect& screenRect, Draw flags) {
    DrawOnGUI(screenRect, Colors::Green, Colors::Background, flags);
}

void Histogram::DrawOnGUI(const AABBs::Rect& screenRect, Color32 line, Draw flags) {
    DrawOnGUI(screenRect, line, Colors::Background, flags);
}

void Histogram::DrawOnGUI(const AABBs::Rect& screenRect, Color32 line, Color32 background, Draw flags) {
    if (flags == None || engine::Gui::eventType() != engine::GuiEventType::Repaint) return;
    AABBs::Rect rect = screenRect;
    if (flags & Background) {
        MeGUI::DrawBox(rect, Colors::AlphaWash(background), Colors::WithValue(background, Colors::Value(line)));
        rect = {rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2};
    }
    // Leaves before the GUI colour is changed, so there is nothing to restore. The background is
    // already drawn.
    if (m_Length == 0) return;

    const bool anyLabel = (flags & Label) != 0;
    if (anyLabel) {
        // Narrows the graph itself, so the lines stay clear of the label column on the right.
        rect.width -= kLabelColumn;
        const float x = rect.x + rect.width;
        MeGUI::DrawLine({x, rect.y}, {x, rect.y + rect.height}, Colors::Alpha(line, 0.3f));
    }

    const engine::GuiStyle& text = MeGUI::TextStyle();
    const float lineHeight = engine::Gui::calcSize("0", text).y;
    const engine::Color kept = engine::Gui::color();
    engine::Gui::setColor(MeGUI::ToColor(Colors::Alpha(line, 0.5f)));
    if (flags & CeilLabel)
        DrawLabel({rect.x + 2, rect.y + 2, kLabelColumn, lineHeight}, engine::formatNumber(m_Ceiling, "F0"), text);
    if (flags & FloorLabel)
        DrawLabel({rect.x + 2, rect.y + rect.height - (lineHeight + 2), kLabelColumn, lineHeight},
              engine::formatNumber(m_Floor, "F0"), text);

    engine::Gui::setColor(MeGUI::ToColor(line));
    engine::GuiStyle centred = text;
    centred.alignment = engine::TextAnchor::MiddleCenter;
    const Sample& newest = At(NewestMinus(0));
    if (flags & MeanLabel) {
        float y = rect.y + 0.325f * rect.height - 0.5f * lineHeight;
        // A label shown alone moves toward the middle. In a graph 100 high, the mean's anchor goes
        // from 32.5 to 49.5, before half a line is taken off.
        if (!(flags & StdDevLabel)) y += 0.17f * rect.height;
        DrawLabel({rect.x + rect.width + 2, y, kLabelColumn, 1},
              engine::formatNumber(newest.Mean, newest.Mean < 10 ? "0.#" : "F0"), centred);
    }
    if (flags & MeanGraph) {
        MeGUI::BeginLineGL(line);
        DrawMeanLine(rect);
        MeGUI::EndGL();
    }
    // Beside the mean, the deviation gets a darker shade so that the two can be told apart.
    const Color32 deviation = (flags & Mean) ? Colors::MultValue(line, 0.55f) : line;
    if (flags & StdDevLabel) {
        engine::Gui::setColor(MeGUI::ToColor(deviation));
        float y = rect.y + rect.height - 0.325f * rect.height;
        if (!(flags & MeanLabel)) y -= 0.17f * rect.height;
        DrawLabel({rect.x + rect.width + 2, y, kLabelColumn, 1},
              engine::formatNumber(newest.StdDev, newest.StdDev < 90 ? "F1" : "F0"), centred);
    }
    if (flags & StdDevGraph) {
        MeGUI::BeginLineGL(deviation);
        DrawStdDevLine(rect);
        MeGUI::EndGL();
    }
    engine::Gui::setColor(kept);
}

// Draws from the newest sample at the right edge leftwards. The step depends on the capacity, not
// the length, so a ring still filling covers only the right part: 60 slots over a width of 118 are
// 2 apart. A range of at least 1 keeps the division defined.
void Histogram::DrawMeanLine(const AABBs::Rect& bounds) const {
    const float range = std::max(m_Ceiling - m_Floor, 1.0f);
    const float step = MaxSampleCount() > 1 ? bounds.width / static_cast<float>(MaxSampleCount() - 1) : 0;
    float x = bounds.x + bounds.width;
    for (std::int32_t back = 0; back < m_Length; ++back, x -= step) {
        const float f = Floats::Clamp01((At(NewestMinus(back)).Mean - m_Floor) / range);
        // GUI y grows downwards, so the height is taken off the bottom edge: a mean of 2.5 in 0 to
        // 10 lies a quarter of the way up.
        engine::Gui::vertex(x, bounds.y + bounds.height - f * bounds.height, 0);
    }
}

void Histogram::DrawStdDevLine(const AABBs::Rect& bounds) const {
    const float top = std::max(m_MaxStdDev * 1.15f, 1.0f);
    const float bottom = std::max(m_MinStdDev / 1.15f, 0.0f);
    const float span = top - bottom;
    // While the ring fills, its oldest sample is left out.
    const std::int32_t count = m_Length < MaxSampleCount() ? m_Length - 1 : m_Length;
    const float step = MaxSampleCount() > 1 ? bounds.width / static_cast<float>(MaxSampleCount() - 1) : 0;
    float x = bounds.x + bounds.width;
    for (std::int32_t back = 0; back < count; ++back, x -= step) {
        const float f = span != 0 ? Floats::Clamp01((At(NewestMinus(back)).StdDev - bottom) / span) : 0;
        engine::Gui::vertex(x, bounds.y + bounds.height - f * bounds.height, 0);
    }
}

}  // namespace Larkspan::Mantle
