#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Curve.h"
#include "mantle/Runtime/HashMap.h"
#include "mantle/Static/DeviceDimensions.h"

namespace Larkspan::Mantle {

// The weight one device dimension gives the current device: a curve of weight over value for a
// number, a table of weights for exact texts (yes/no facts read "True" or "False"). A factor can
// hold both; a number is always weighed on the curve.
class DeviceFactor {
public:
    DeviceDimension Dimension = DeviceDimension::None;

    explicit DeviceFactor(DeviceDimension dim) : Dimension(dim) {}

    bool IsEmpty() const { return !IsContinuous() && !IsDiscrete(); }
    bool IsContinuous() const { return m_ContinuousKeys.length() > 0; }
    bool IsDiscrete() const { return m_DiscreteKeys.Count() > 0; }
    const engine::AnimationCurve& Curve() const { return m_ContinuousKeys; }
    // The weight of an exact text; none when the table has no such entry.
    std::optional<float> DiscreteWeight(const std::string& key) const;

    DeviceFactor& Key(float key, float weight);
    // A number (a time-zone offset for Timezone, "16:9" for AspectRatio) becomes a curve key on a
    // continuous dimension; anything else an exact text, replacing its earlier weight.
    DeviceFactor& Key(const std::optional<std::string>& key, float weight);
    DeviceFactor& EaseCurve();
    DeviceFactor& SmoothCurve(float weight = 1);
    // Appends the other's curve keys and adds its table's weights to this one's.
    DeviceFactor& Merge(const DeviceFactor& other);

    float Evaluate() const;
    // "TotalRAM" (3000)
    std::string ToString() const;

private:
    engine::AnimationCurve m_ContinuousKeys;
    mutable HashMap<std::string, float> m_DiscreteKeys;
};

// Rows of text (dimension, key, weight) as a configuration table gives them.
struct DeviceDeciderData {
    struct Row {
        std::optional<std::string> Dimension;
        std::optional<std::string> Key;
        std::optional<std::string> Weight;

        std::string ToString() const;
        std::int32_t GetHashCode() const;
        friend bool operator==(const Row&, const Row&) = default;
    };

    std::optional<std::vector<Row>> Rows;
    bool EaseCurves = false;
    float SmoothCurves = 0;
};

// Classifies the current device by weighted evidence: the weights of its factors are added up
// and the answer is yes when the sum reaches the threshold. Every decision reads the device facts
// afresh. Disabled (a threshold below 1e-6 or at MAX_THRESHOLD) it answers a constant.
class DeviceDecider {
public:
    using FactorPtr = std::shared_ptr<DeviceFactor>;

    static constexpr float DEFAULT_THRESHOLD = 1.0f;
    // The largest float halved.
    static constexpr float MAX_THRESHOLD = std::bit_cast<float>(0x7EFFFFFFu);
    static constexpr bool DEFAULT_VERBOSE = false;
    static constexpr char KEY_SEPARATORS[] = {'|'};

    float Threshold = DEFAULT_THRESHOLD;
    // Logs every evaluation.
    bool Verbose = DEFAULT_VERBOSE;
    std::int32_t ContinuousCount = 0;

    explicit DeviceDecider(float threshold = DEFAULT_THRESHOLD, bool verbose = DEFAULT_VERBOSE);
    explicit DeviceDecider(const DeviceDeciderData& data, float threshold = DEFAULT_THRESHOLD,
                           bool verbose = DEFAULT_VERBOSE);

    std::int32_t FactorCount() const { return m_Factors.Count(); }
    FactorPtr Factor(DeviceDimension dim) const;

    // Whether any row added a key (no rows at all: false; an empty list: true).
    bool Load(const DeviceDeciderData& data);
    // A row whose weight is no number or whose dimension names no member is skipped.
    bool ParseRow(const std::optional<std::string>& dimension, const std::optional<std::string>& key,
                  const std::optional<std::string>& weight);
    // The keys added: one per non-empty part of `key` split at '|'.
    std::int32_t AddRow(DeviceDimension dimension, const std::optional<std::string>& key, float weight);
    DeviceDecider& Add(const FactorPtr& factor);
    void ClearFactors();
    void EaseCurves();
    void SmoothCurves(float weight = 1);
    std::vector<FactorPtr> GetContinuousFactors() const;
    std::vector<FactorPtr> GetDiscreteFactors() const;

    bool Decide();
    bool Decide(float& sum);
    // Stops with yes as soon as the running sum reaches the threshold.
    bool DecideShort();

    void Enable(float threshold = DEFAULT_THRESHOLD) { Threshold = threshold; }
    void Disable(bool constantDecision = false) { Threshold = constantDecision ? 0.0f : MAX_THRESHOLD; }
    bool IsDisabled() const;
    bool IsDisabled(bool& defaultDecision) const;

private:
    FactorPtr FindOrMake(DeviceDimension dim);
    std::vector<FactorPtr> AllFactors() const;

    mutable HashMap<DeviceDimension, FactorPtr> m_Factors;
};

}  // namespace Larkspan::Mantle
