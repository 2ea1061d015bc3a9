#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "mantle/Static/AABBs.h"
#include "mantle/Static/Colors.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// A short history of a per-frame figure: the values that arrive within one sample period pool
// into one (mean, deviation) sample, and the samples go into a fixed ring that can be summed up,
// fitted to a display range and drawn as a small graph. Main thread only.
class Histogram {
public:
    struct Sample {
        float Mean = 0;
        float StdDev = 0;

        Sample() = default;
        // The population deviation of the bucket (0 for a sum of squares below 1e-6).
        explicit Sample(const std::vector<float>& bucket);
        explicit Sample(float value) : Mean(value) {}
        // A single value after `prev`: its distance from prev's mean, blended with prev's deviation.
        Sample(float value, const Sample& prev);
    };

    // Flags of what DrawOnGUI draws.
    enum Draw : std::int32_t {
        None = 0,
        Background = 1,
        MeanGraph = 2,
        MeanLabel = 4,
        StdDevGraph = 8,
        StdDevLabel = 16,
        CeilLabel = 32,
        FloorLabel = 64,
        Everything = 255,
        Mean = MeanGraph | MeanLabel,
        StdDev = StdDevGraph | StdDevLabel,
        Graph = MeanGraph | StdDevGraph,
        Label = MeanLabel | StdDevLabel,
        RangeLabels = CeilLabel | FloorLabel,
        Default = Background | Mean | RangeLabels,
    };

    // A period of 0.5 s and 60 samples.
    Histogram();
    // A period below one tick becomes one frame.
    Histogram(TimeInterval samplePeriod, std::int32_t maxSamples);

    std::int32_t MaxSampleCount() const { return static_cast<std::int32_t>(m_Samples.size()); }
    // At least 1; the slots that fit keep their indices.
    void MaxSampleCount(std::int32_t capacity);
    std::int32_t SampleCount() const { return m_Length; }
    TimeInterval SamplePeriod() const { return m_Period; }
    void SamplePeriod(TimeInterval period) { m_Period = period; }
    float LastSample() const { return m_LastSample; }
    void LastSample(float value) { m_LastSample = value; }
    float Ceiling() const { return m_Ceiling; }
    void Ceiling(float value);
    float Floor() const { return m_Floor; }
    void Floor(float value);

    void SampleValue(float value);
    // Mean of the means, root mean square of the deviations, lowest and highest mean; the count of
    // samples used (0: nothing to report).
    std::int32_t AggregateSamples(float& mean, float& stdev, float& min, float& max) const;
    void Clear();
    // Fits the range to the samples, leaving out the `skipFirst` oldest.
    void RecalulateHeight(std::int32_t skipFirst);

    void DrawOnGUI(const AABBs::Rect& screenRect, Draw flags);
    void DrawOnGUI(const AABBs::Rect& screenRect, Color32 line, Draw flags);
    void DrawOnGUI(const AABBs::Rect& screenRect, Color32 line, Color32 background, Draw flags);
    void DrawMeanLine(const AABBs::Rect& bounds) const;
    void DrawStdDevLine(const AABBs::Rect& bounds) const;

    // Whether this value closes the current period.
    bool ShouldAggregate(float sample);
    // (mean, deviation) from the newest sample back.
    std::vector<std::pair<float, float>> GetInternalSamples() const;

    // The shared stopwatch in 100 ns ticks, 1 when the class is first used.
    static std::int64_t ClockTicks();

private:
    const Sample& At(std::int32_t index) const;
    // The ring index of the sample `back` places before the newest.
    std::int32_t NewestMinus(std::int32_t back) const;
    void Store(const Sample& sample);

    float m_LastSample = 0;
    std::vector<float> m_SampleBucket;
    TimeInterval m_Period;
    float m_Ceiling = 1;
    float m_Floor = 0;
    float m_MinStdDev = 0;
    float m_MaxStdDev = 0;
    std::vector<Sample> m_Samples;
    std::int64_t m_LastSampledAt = 0;
    std::int32_t m_Next = 0;
    std::int32_t m_Length = 0;
};

inline Histogram::Draw operator|(Histogram::Draw a, Histogram::Draw b) {
    return static_cast<Histogram::Draw>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
inline Histogram::Draw operator^(Histogram::Draw a, Histogram::Draw b) {
    return static_cast<Histogram::Draw>(static_cast<std::int32_t>(a) ^ static_cast<std::int32_t>(b));
}
inline Histogram::Draw& operator^=(Histogram::Draw& a, Histogram::Draw b) { return a = a ^ b; }

}  // namespace Larkspan::Mantle
