/*
 * Decides yes or no for the current device by adding up weights and comparing the sum with a
 * threshold. Load and Add fill a map with one factor per dimension, where each factor holds a
 * curve for numeric keys and a table for text keys. Evaluate queries the device for the factor's
 * dimension and picks the weight from one of the two. Decide adds up all factors, while
 * DecideShort stops as soon as the threshold is reached.
 */
#include "mantle/Runtime/DeviceDecider.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Number.h"
#include "engine/text/Utf16.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/Hashing.h"
#include "mantle/Static/Parsing.h"
#include "mantle/Static/Strings.h"

namespace Larkspan::Mantle {

namespace {

// The result is a view into the caller's text, so it is valid only as long as that text. Text made
// only of blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void Log(const std::string& message) { MConsole::Log<DeviceDecider>(message); }

// A cell of a row for a log line: escaped, and only its start when long (rows come from remote data).
std::string Shown(const std::optional<std::string>& cell) {
    // Printed without quotes, so a missing cell can be told apart from one holding the text null.
    if (!cell) return "null";
    constexpr int kShown = 32;
    // Length is counted in UTF-16 units: 32 are shown in full, while 33 are cut to the first 32
    // and followed by dots.
    const bool cut = engine::utf16Length(*cell) > kShown;
    const std::string start = cut ? engine::utf16Substring(*cell, 0, kShown) : *cell;
    return '"' + engine::escapeText(start, engine::EscapeMode::ControlOnly) + (cut ? "...\"" : "\"");
}

}  // namespace

// --- DeviceFactor -------------------------------------------------------------------------------

std::optional<float> DeviceFactor::DiscreteWeight(const std::string& key) const {
    float weight = 0;
    // An absent key gives no value, which keeps it distinct from a key stored with weight 0.
    if (!m_DiscreteKeys.Find(key, weight)) return std::nullopt;
    return weight;
}

DeviceFactor& DeviceFactor::Key(float key, float weight) {
    m_ContinuousKeys.addKey(key, weight);
    return *this;
}

// Sorts a text key into the curve or the table. The dimension's special forms are tried first,
// then a plain number, and whatever is left becomes a table entry. Null and empty keys share one
// entry.
DeviceFactor& DeviceFactor::Key(const std::optional<std::string>& key, float weight) {
    if (!key || key->empty()) {
        m_DiscreteKeys.Set(std::string(), weight);
        return *this;
    }
    const std::string& text = *key;
    float value = 0;
    if (Dimension == DeviceDimension::Timezone && Parsing::TryParseTimezoneOffset(text, value)) return Key(value, weight);
    if (Dimension == DeviceDimension::AspectRatio) {
        // The search starts at index 1, so a colon in front does not count as the separator. With
        // "16:9" the colon is at 2 and the key becomes 16 / 9, about 1.78; "9:16" gives the same
        // key because the larger side is always divided by the smaller.
        const std::size_t colon = text.find(':', 1);
        float a = 0, b = 0;
        if (colon != std::string::npos && Parsing::TryParseFloat(std::string_view(text).substr(0, colon), a) &&
            Parsing::TryParseFloat(std::string_view(text).substr(colon + 1), b)) {
            return Key(std::max(a, b) / std::min(a, b), weight);
        }
    }
    if (DeviceDimensions::IsContinuous(Dimension) && Parsing::TryParseFloat(text, value)) return Key(value, weight);
    // Text that is no number is kept even for a continuous dimension, since Evaluate looks in this
    // table when the device gives no numeric value.
    m_DiscreteKeys.Set(text, weight);
    return *this;
}

DeviceFactor& DeviceFactor::EaseCurve() {
    for (int i = 0; i < m_ContinuousKeys.length(); ++i) {
        engine::Keyframe key = m_ContinuousKeys[i];
        // Zero slope on both sides makes the curve level out at each key. The key's time is
        // unchanged, so its index stays valid during the loop.
        key.inTangent = key.outTangent = 0;
        m_ContinuousKeys.moveKey(i, key);
    }
    return *this;
}

DeviceFactor& DeviceFactor::SmoothCurve(float weight) {
    for (int i = 0; i < m_ContinuousKeys.length(); ++i) m_ContinuousKeys.smoothTangents(i, weight);
    return *this;
}

DeviceFactor& DeviceFactor::Merge(const DeviceFactor& other) {
    // Merging with itself would change the containers while they are being walked.
    if (&other == this) return *this;
    for (const engine::Keyframe& key : other.m_ContinuousKeys.keys()) m_ContinuousKeys.addKey(key);
    // Weights for the same text add up: 2 here and 3 there become 5. A text unknown here starts
    // from 0.
    for (auto [text, weight] : other.m_DiscreteKeys) m_DiscreteKeys.Set(text, DiscreteWeight(text).value_or(0) + weight);
    return *this;
}

float DeviceFactor::Evaluate() const {
    float value = 0;
    std::string fallback;
    // A numeric reading goes to the curve. Otherwise the query's fallback text is looked up in the
    // table, and an unlisted text weighs 0.
    if (DeviceDimensions::TryQueryValue<float>(Dimension, value, fallback)) return m_ContinuousKeys.evaluate(value);
    return DiscreteWeight(fallback).value_or(0);
}

std::string DeviceFactor::ToString() const {
    return '"' + DeviceDimensions::Name(Dimension) + "\" (" + DeviceDimensions::TextOf(DeviceDimensions::QueryValue(Dimension)) +
           ")";
}

// --- DeviceDeciderData --------------------------------------------------------------------------

std::string DeviceDeciderData::Row::ToString() const {
    return "(" + Strings::Coerce(Dimension) + "," + Strings::Coerce(Key) + "," + Strings::Coerce(Weight) + ")";
}

std::int32_t DeviceDeciderData::Row::GetHashCode() const { return Hashing::MakeHash(Dimension, Key, Weight); }

// --- DeviceDecider ------------------------------------------------------------------------------

DeviceDecider::DeviceDecider(float threshold, bool verbose) : Threshold(threshold), Verbose(verbose) {}

DeviceDecider::DeviceDecider(const DeviceDeciderData& data, float threshold, bool verbose) {
    Load(data);
    Threshold = threshold;
    Verbose = verbose;
}

DeviceDecider::FactorPtr DeviceDecider::Factor(DeviceDimension dim) const {
    FactorPtr factor;
    m_Factors.Find(dim, factor);
    return factor;
}

std::vector<DeviceDecider::FactorPtr> DeviceDecider::AllFactors() const {
    std::vector<FactorPtr> all;
    for (auto [dim, factor] : m_Factors) all.push_back(factor);
    return all;
}

// Keeps ContinuousCount in step with the map: it grows only when a new continuous factor is
// stored, never when an existing one is found. Add follows the same rule.
DeviceDecider::FactorPtr DeviceDecider::FindOrMake(DeviceDimension dim) {
    if (FactorPtr found = Factor(dim)) return found;
    auto made = std::make_shared<DeviceFactor>(dim);
    m_Factors.Map(dim, made);
    if (DeviceDimensions::IsContinuous(dim)) ContinuousCount += 1;
    return made;
}

// Missing rows answer false and an empty list true. Otherwise the answer is true if at least one
// row added a key; unreadable rows are skipped and do not stop the load.
bool DeviceDecider::Load(const DeviceDeciderData& data) {
    if (!data.Rows) return false;
    if (data.Rows->empty()) return true;
    bool added = false;
    // The |= operator does not short-circuit, so every row is parsed even after one has succeeded.
    for (const DeviceDeciderData::Row& row : *data.Rows) added |= ParseRow(row.Dimension, row.Key, row.Weight);
    for (const FactorPtr& factor : GetContinuousFactors()) {
        if (data.EaseCurves) factor->EaseCurve();
        // Squaring makes the test ignore the sign: 0.5 and -0.5 both give 0.25 and smooth the
        // curves, while 0 leaves them alone.
        if (data.SmoothCurves * data.SmoothCurves >= 1e-12f) factor->SmoothCurve(data.SmoothCurves);
    }
    return added;
}

bool DeviceDecider::ParseRow(const std::optional<std::string>& dimension, const std::optional<std::string>& key,
                             const std::optional<std::string>& weight) {
    float w = 0;
    DeviceDimension dim = DeviceDimension::None;
    const bool weightRead = weight && Parsing::TryParseFloat(*weight, w);
    // The weight is tested first, so when both cells are bad the warning names the weight.
    if (!weightRead || !dimension || !DeviceDimensions::TryParse(*dimension, dim)) {
        MConsole::Warn<DeviceDecider>(std::string("a row that cannot be read is skipped: ") +
                                      (weightRead ? "dimension " + Shown(dimension) : "weight " + Shown(weight)));
        return false;
    }
    // A readable row whose key cell yields no usable part still counts as not added.
    return AddRow(dim, key, w) > 0;
}

std::int32_t DeviceDecider::AddRow(DeviceDimension dimension, const std::optional<std::string>& key, float weight) {
    // None is the map's empty key: it weighs nothing and cannot be stored.
    if (dimension == DeviceDimension::None) return 0;
    // The factor is made before the key is looked at, so a row without a key still registers its
    // dimension.
    const FactorPtr factor = FindOrMake(dimension);
    if (!key) return 0;
    std::int32_t count = 0;
    std::string_view rest = *key;
    while (!rest.empty()) {
        const std::size_t cut = rest.find(KEY_SEPARATORS[0]);
        const std::string_view part = Trim(rest.substr(0, cut));
        // Without a further separator the rest becomes empty, which ends the loop after this last
        // part.
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // Blank parts, as between two separators in a row, are skipped and not counted.
        if (part.empty()) continue;
        factor->Key(std::string(part), weight);
        count += 1;
    }
    return count;
}

// A new dimension shares the caller's factor object, so later changes to it show up here. For a
// known dimension its keys are merged into the existing factor and the passed object is not kept.
DeviceDecider& DeviceDecider::Add(const FactorPtr& factor) {
    if (!factor || factor->Dimension == DeviceDimension::None) return *this;
    if (FactorPtr existing = Factor(factor->Dimension)) {
        existing->Merge(*factor);
        return *this;
    }
    m_Factors.Map(factor->Dimension, factor);
    if (DeviceDimensions::IsContinuous(factor->Dimension)) ContinuousCount += 1;
    return *this;
}

// The count must be reset together with the map it describes.
void DeviceDecider::ClearFactors() {
    m_Factors.Clear();
    ContinuousCount = 0;
}

void DeviceDecider::EaseCurves() {
    for (const FactorPtr& factor : GetContinuousFactors()) factor->EaseCurve();
}

void DeviceDecider::SmoothCurves(float weight) {
    for (const FactorPtr& factor : GetContinuousFactors()) factor->SmoothCurve(weight);
}

std::vector<DeviceDecider::FactorPtr> DeviceDecider::GetContinuousFactors() const {
    std::vector<FactorPtr> out;
    for (const FactorPtr& factor : AllFactors())
        if (factor->IsContinuous()) out.push_back(factor);
    return out;
}

std::vector<DeviceDecider::FactorPtr> DeviceDecider::GetDiscreteFactors() const {
    std::vector<FactorPtr> out;
    for (const FactorPtr& factor : AllFactors())
        if (factor->IsDiscrete()) out.push_back(factor);
    return out;
}

bool DeviceDecider::IsDisabled() const {
    bool ignored = false;
    return IsDisabled(ignored);
}

// There are two disabled ranges with opposite defaults: a threshold near or below zero decides
// true, one at or above MAX_THRESHOLD decides false. The default has meaning only when the answer
// is true.
bool DeviceDecider::IsDisabled(bool& defaultDecision) const {
    defaultDecision = Threshold < MAX_THRESHOLD;
    return Threshold < 1e-6f || Threshold >= MAX_THRESHOLD;
}

bool DeviceDecider::Decide() {
    float sum = 0;
    return Decide(sum);
}

// The sum is reported as 0 when the decider is disabled, since no factor is evaluated then.
bool DeviceDecider::Decide(float& sum) {
    sum = 0;
    bool defaultDecision = false;
    if (IsDisabled(defaultDecision)) {
        if (Verbose) Log(" is disabled. Default decision: " + Strings::ToInvariant(defaultDecision));
        return defaultDecision;
    }
    for (const FactorPtr& factor : AllFactors()) {
        const float weight = factor->Evaluate();
        sum += weight;
        if (Verbose) Log(factor->ToString() + " evaluated to weight " + Strings::ToInvariant(weight));
    }
    // Reaching the threshold exactly is enough: weights 0.5 and 0.5 pass a threshold of 1.
    const bool decision = sum >= Threshold;
    if (Verbose) {
        Log("FINAL SUM = " + engine::formatNumber(sum, "F2") + "; (decision = " + Strings::ToInvariant(decision) + ")");
    }
    return decision;
}

// Stops at the first partial sum that reaches the threshold, so factors after that are neither
// evaluated nor logged. With negative weights the order matters: for threshold 1 and weights 2 and
// -1.5 this answers true after the first factor, while Decide adds up to 0.5 and answers false.
bool DeviceDecider::DecideShort() {
    bool defaultDecision = false;
    if (IsDisabled(defaultDecision)) {
        if (Verbose) Log(" is disabled. Default decision: " + Strings::ToInvariant(defaultDecision));
        return defaultDecision;
    }
    float sum = 0;
    bool decision = false;
    for (const FactorPtr& factor : AllFactors()) {
        const float weight = factor->Evaluate();
        sum += weight;
        if (Verbose) Log(factor->ToString() + " evaluated to weight " + Strings::ToInvariant(weight));
        if (sum >= Threshold) {
            decision = true;
            break;
        }
    }
    // The logged sum covers only the factors evaluated before the stop.
    if (Verbose) Log("FINAL SUM = " + Strings::ToInvariant(sum) + "; (decision = " + Strings::ToInvariant(decision) + ")");
    return decision;
}

}  // namespace Larkspan::Mantle
