/*
 * Checks how a device is judged by weighted facts. A row names a dimension, one or more keys and a
 * weight. Continuous dimensions such as memory turn their keys into points on a curve, discrete
 * ones such as the model look up the weight of the current text. A decider adds up what its
 * factors evaluate to and compares the sum with its threshold, unless it is disabled and gives a
 * constant answer. The facts are read at evaluation, so a test can change one through `Birdie` and
 * ask the same decider again.
 */
#include "mantle/Runtime/DeviceDecider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/DateTime.h"
#include "mantle/Static/DeviceSpy.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

using Birdie = DeviceSpy::LittleBirdie;
using D = DeviceDimension;

// A booted app with the console on; the device facts the tests weigh are set through the mirror.
class DeviceDeciderTest : public Testing::ConsoleRuntimeFixture {
protected:
    // The base fixture boots the app first, so the facts set here are the ones that stay in force.
    // The offset is 5.5 hours, written as 55 tenths to stay in whole ticks.
    void SetUp() override {
        Testing::ConsoleRuntimeFixture::SetUp();
        Birdie::Model("SM-A105F");
        Birdie::Brand("samsung");
        Birdie::TotalRAM(3000);
        Birdie::IsTablet(false);
        Birdie::TimezoneOffset(engine::TimeSpan(55 * engine::TimeSpan::TicksPerHour / 10));
    }
};

// A query hands back a typed value and a text. If the fact does not fit the asked type, the call
// fails and the value is set to 0, yet the text is still filled in: the boolean IsTablet gives
// "False". TotalDisk has no value here and gives an empty text.
TEST_F(DeviceDeciderTest, DimensionsParseIgnoringCaseAndReadTheFacts) {
    DeviceDimension dim = D::None;
    ASSERT_TRUE(DeviceDimensions::TryParse("totalram", dim));
    EXPECT_EQ(dim, D::TotalRAM);
    ASSERT_TRUE(DeviceDimensions::TryParse("GPUVENDOR", dim));
    EXPECT_EQ(dim, D::GPUVendor);
    EXPECT_FALSE(DeviceDimensions::TryParse("Memory", dim));
    EXPECT_TRUE(DeviceDimensions::IsContinuous(D::AspectRatio));
    EXPECT_FALSE(DeviceDimensions::IsContinuous(D::IsBlueStacks));

    float ram = 0;
    std::string text;
    EXPECT_TRUE(DeviceDimensions::TryQueryValue<float>(D::TotalRAM, ram, text));
    EXPECT_EQ(ram, 3000);
    EXPECT_EQ(text, "3000");
    EXPECT_FALSE(DeviceDimensions::TryQueryValue<float>(D::IsTablet, ram, text));
    EXPECT_EQ(ram, 0);
    EXPECT_EQ(text, "False");
    std::string model;
    EXPECT_TRUE(DeviceDimensions::TryQueryValue<std::string>(D::DeviceModel, model, text));
    EXPECT_EQ(model, "SM-A105F");
    EXPECT_FALSE(DeviceDimensions::TryQueryValue<float>(D::TotalDisk, ram, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(DeviceDimensions::TryQueryValue<float>(D::Timezone, ram, text));
    EXPECT_FLOAT_EQ(ram, 5.5f);
}

TEST_F(DeviceDeciderTest, RowsAddKeysOrAreSkipped) {
    struct Case {
        const char* dimension;
        const char* key;
        const char* weight;
        bool added;
    };
    // Far longer than a log line should be, to show below that a cell is cut before it is logged.
    const std::string longWeight(5000, '9');
    const Case cases[] = {
        {"totalram", "2000|4000", "0.5", true},
        {"TotalRAM", "abc", "abc", false},
        {"Memory", "2000", "1", false},
        {"DeviceModel", "SM-A105F | SM-A107F", "0.7", true},
        {"DeviceModel", " | ", "0.7", false},
        {"TotalRAM", "1", "1x", false},
        {"Total\nRAM", "1", "1", false},
    };
    DeviceDecider decider;
    // A cell can hold several keys split by "|", with the blanks around them dropped, and they
    // share the row's weight. A weight must be a number to its last character, so "1x" fails.
    for (const Case& c : cases) EXPECT_EQ(decider.ParseRow(c.dimension, c.key, c.weight), c.added) << c.dimension << " " << c.key;
    // Rows that cannot be read say so, each with the cell that failed; a row whose keys are all
    // blank was read and adds nothing.
    EXPECT_EQ(capture->count("a row that cannot be read is skipped"), 4);
    EXPECT_EQ(capture->count("skipped: weight \"abc\""), 1);
    EXPECT_EQ(capture->count("skipped: dimension \"Memory\""), 1);
    EXPECT_EQ(capture->count("skipped: weight \"1x\""), 1);
    // The line break in the cell is logged as a backslash and an n, so that a cell cannot split
    // one message into two lines.
    EXPECT_EQ(capture->count("skipped: dimension \"Total\\nRAM\""), 1);
    capture->clear();
    EXPECT_FALSE(decider.ParseRow(std::nullopt, "1", "1"));
    EXPECT_FALSE(decider.ParseRow("TotalRAM", "1", longWeight));
    EXPECT_EQ(capture->count("skipped: dimension null"), 1);
    // Only the first 32 characters of the cell are shown, followed by dots.
    EXPECT_EQ(capture->count("skipped: weight \"" + std::string(32, '9') + "...\""), 1);
    for (const std::string& line : capture->messages()) EXPECT_LT(line.size(), 300u);

    const auto ram = decider.Factor(D::TotalRAM);
    ASSERT_TRUE(ram);
    // The cell "2000|4000" gave two curve points, both of weight 0.5. The row with the unreadable
    // weight added none.
    ASSERT_EQ(ram->Curve().length(), 2);
    EXPECT_EQ(ram->Curve()[0].time, 2000);
    EXPECT_EQ(ram->Curve()[1].value, 0.5f);
    // DeviceModel also has a factor by now but is discrete, so it does not count here.
    EXPECT_EQ(decider.ContinuousCount, 1);

    const auto model = decider.Factor(D::DeviceModel);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->IsDiscrete());
    EXPECT_FALSE(model->IsContinuous());
    EXPECT_EQ(model->DiscreteWeight("SM-A107F"), 0.7f);
    EXPECT_FLOAT_EQ(model->Evaluate(), 0.7f);
    Birdie::Model("Pixel 8");
    // A text that has no key weighs nothing. The factor was not touched in between, so it must
    // have read the new model itself.
    EXPECT_EQ(model->Evaluate(), 0.0f);
}

TEST_F(DeviceDeciderTest, KeysOfTimeZonesAndAspectRatiosBecomeCurveKeys) {
    DeviceFactor zone(D::Timezone);
    // Both spellings become hours, 5.5 and -8. The curve keeps its points sorted by time, so the
    // key added first ends up at index 1.
    zone.Key(std::string("+05:30"), 1.0f).Key(std::string("UTC-8"), -1.0f);
    ASSERT_EQ(zone.Curve().length(), 2);
    EXPECT_FLOAT_EQ(zone.Curve()[1].time, 5.5f);
    EXPECT_FLOAT_EQ(zone.Evaluate(), 1.0f) << "the current offset, 5.5 hours";

    DeviceFactor aspect(D::AspectRatio);
    // The ratio is taken as the longer side over the shorter, so 16:9 and 9:16 are both about 1.78
    // and fall on one curve point.
    aspect.Key(std::string("16:9"), 1.0f).Key(std::string("9:16"), 1.0f);
    ASSERT_EQ(aspect.Curve().length(), 1);
    EXPECT_FLOAT_EQ(aspect.Curve()[0].time, 16.0f / 9.0f);

    DeviceFactor tablet(D::IsTablet);
    // A missing key is stored under the empty text, as the lookup with "" shows.
    tablet.Key(std::string("False"), 0.25f).Key(std::optional<std::string>(), 2.0f);
    EXPECT_FLOAT_EQ(tablet.Evaluate(), 0.25f);
    EXPECT_EQ(tablet.DiscreteWeight(""), 2.0f);
    EXPECT_EQ(tablet.ToString(), "\"IsTablet\" (False)");
}

TEST_F(DeviceDeciderTest, DisablingGivesAConstantDecision) {
    DeviceDecider decider;
    decider.AddRow(D::DeviceModel, std::string("SM-A105F"), 2.0f);
    EXPECT_TRUE(decider.Decide());
    // The answer is now false although the factor alone still gives 2, which was enough a moment
    // ago.
    decider.Disable();
    EXPECT_FALSE(decider.Decide());
    EXPECT_FALSE(decider.DecideShort());
    decider.Disable(true);
    // With no factors left the sum would be 0, so the true answer comes from the default given to
    // `Disable`.
    decider.ClearFactors();
    EXPECT_TRUE(decider.Decide());
    decider.AddRow(D::DeviceModel, std::string("SM-A105F"), 0.6f);
    // Enabling sets the threshold as well: a weight of 0.6 passes 0.5 and fails 0.7.
    decider.Enable(0.5f);
    EXPECT_FALSE(decider.IsDisabled());
    EXPECT_TRUE(decider.Decide());
    decider.Enable(0.7f);
    EXPECT_FALSE(decider.Decide());

    bool defaultDecision = false;
    // The disabled state is held in the threshold itself. A value this close to 0 means disabled
    // with the answer true, and the maximum means disabled with the answer false, so neither can
    // serve as a working threshold.
    decider.Threshold = 0.0000005f;
    EXPECT_TRUE(decider.IsDisabled(defaultDecision));
    EXPECT_TRUE(defaultDecision);
    decider.Threshold = DeviceDecider::MAX_THRESHOLD;
    EXPECT_TRUE(decider.IsDisabled(defaultDecision));
    EXPECT_FALSE(defaultDecision);
    // Half of the largest float.
    EXPECT_FLOAT_EQ(DeviceDecider::MAX_THRESHOLD, 1.7014117e38f);
}

TEST_F(DeviceDeciderTest, TheShortDecisionStopsOnceTheThresholdIsReached) {
    DeviceDecider decider;
    // Placeholder keys make the factors; then the weights go on in the map's order.
    for (D dim : {D::DeviceModel, D::DeviceBrand, D::IsTablet}) decider.AddRow(dim, std::string("?"), 0.0f);
    const std::vector<float> weights{0.6f, 0.6f, -2.0f};
    // The map's order need not be the order of adding, and the result below depends on which
    // weight comes last, so the weights are handed out by place in this list.
    const std::vector<DeviceDecider::FactorPtr> order = decider.GetDiscreteFactors();
    ASSERT_EQ(order.size(), 3u);
    for (std::size_t place = 0; place < order.size(); ++place) {
        const std::string current = DeviceDimensions::TextOf(DeviceDimensions::QueryValue(order[place]->Dimension));
        // Keyed by the device's current text, so the factor evaluates to exactly this weight. The
        // "?" keys match nothing.
        order[place]->Key(current, weights[place]);
    }
    float sum = 0;
    // The full decision adds all three: 0.6 + 0.6 - 2.0 = -0.8, below the threshold. The short one
    // stops before it meets the -2.0 and says true. The two can therefore disagree whenever
    // negative weights are present.
    EXPECT_FALSE(decider.Decide(sum));
    EXPECT_FLOAT_EQ(sum, -0.8f);
    EXPECT_TRUE(decider.DecideShort());
}

TEST_F(DeviceDeciderTest, VerboseDecisionsLogEveryFactor) {
    DeviceDecider decider(1.0f, true);
    decider.AddRow(D::DeviceModel, std::string("SM-A105F"), 0.6f);
    // One key makes a curve of a single point, and the device's 3000 lies right on it, so this
    // factor gives its full 0.6.
    decider.AddRow(D::TotalRAM, std::string("3000"), 0.6f);
    EXPECT_TRUE(decider.Decide());
    EXPECT_TRUE(capture->contains("\"DeviceModel\" (SM-A105F) evaluated to weight 0.6"));
    EXPECT_TRUE(capture->contains("\"TotalRAM\" (3000) evaluated to weight 0.6"));
    EXPECT_TRUE(capture->contains("FINAL SUM = 1.20; (decision = True)"));
    capture->clear();
    decider.DecideShort();
    // The short decision prints the same sum with one decimal, where the full one prints 1.20. The
    // log is cleared in between so that the earlier line cannot satisfy this check.
    EXPECT_TRUE(capture->contains("FINAL SUM = 1.2; (decision = True)"));
    decider.Disable();
    decider.Decide();
    EXPECT_TRUE(capture->contains(" is disabled. Default decision: False"));
}

TEST_F(DeviceDeciderTest, LoadingShapesTheCurves) {
    // Data without a row list cannot be loaded, whereas an empty list loads and simply adds no
    // factors.
    DeviceDeciderData missing;
    EXPECT_FALSE(DeviceDecider().Load(missing));
    DeviceDeciderData empty;
    empty.Rows.emplace();
    EXPECT_TRUE(DeviceDecider().Load(empty));

    DeviceDeciderData data;
    // The three memory rows form a peak: 0 at 1000, 1 at 2000 and 0 again at 4000. The row with
    // the unknown dimension is skipped and does not spoil the rest.
    data.Rows = std::vector<DeviceDeciderData::Row>{
        {"TotalRAM", "1000", "0"}, {"TotalRAM", "2000", "1"}, {"TotalRAM", "4000", "0"}, {"Nope", "1", "1"}};
    data.EaseCurves = true;
    DeviceDecider eased(data, 0.5f, false);
    EXPECT_EQ(eased.Threshold, 0.5f);
    const auto curve = eased.Factor(D::TotalRAM)->Curve();
    // Easing makes the curve level at its keys. The weights at the keys do not move, so 2000 still
    // gives 1 and passes 0.5, and 4000 gives 0 and fails.
    for (const engine::Keyframe& key : curve.keys()) EXPECT_EQ(key.outTangent, 0.0f);
    Birdie::TotalRAM(2000);
    EXPECT_TRUE(eased.Decide());
    Birdie::TotalRAM(4000);
    EXPECT_FALSE(eased.Decide());

    data.EaseCurves = false;
    data.SmoothCurves = 0.0000001f;
    DeviceDecider unsmoothed(data);
    // The same rows with neither easing nor smoothing, as the curve to compare with.
    const DeviceDecider plain(DeviceDeciderData{data.Rows, false, 0});
    EXPECT_EQ(unsmoothed.Factor(D::TotalRAM)->Curve().keys(), plain.Factor(D::TotalRAM)->Curve().keys())
        << "a smoothing weight below 1e-6 counts as none";
    data.SmoothCurves = 0.5f;
    const DeviceDecider smoothed(data);
    // Smoothing gives the first key a slope, which easing would have left at 0.
    EXPECT_NE(smoothed.Factor(D::TotalRAM)->Curve()[0].outTangent, 0.0f);
}

TEST_F(DeviceDeciderTest, AddingAFactorOfAKnownDimensionMergesIt) {
    DeviceDecider decider;
    decider.AddRow(D::DeviceModel, std::string("SM-A105F"), 0.5f);
    decider.AddRow(D::TotalRAM, std::string("1000"), 1.0f);
    auto more = std::make_shared<DeviceFactor>(D::DeviceModel);
    more->Key(std::string("SM-A105F"), 0.25f).Key(std::string("X"), 1.0f);
    // The factor is merged into the one already there and weights under the same key add up: 0.5 +
    // 0.25 = 0.75. A new key is taken over as it is.
    decider.Add(more);
    auto ram = std::make_shared<DeviceFactor>(D::TotalRAM);
    ram->Key(4000.0f, 2.0f);
    decider.Add(ram);
    EXPECT_EQ(decider.FactorCount(), 2);
    // Merging must leave this count alone: TotalRAM gained a second curve point but is still one
    // continuous factor.
    EXPECT_EQ(decider.ContinuousCount, 1);
    EXPECT_EQ(decider.Factor(D::DeviceModel)->DiscreteWeight("SM-A105F"), 0.75f);
    EXPECT_EQ(decider.Factor(D::DeviceModel)->DiscreteWeight("X"), 1.0f);
    EXPECT_EQ(decider.Factor(D::TotalRAM)->Curve().length(), 2);
    DeviceFactor& self = *decider.Factor(D::DeviceModel);
    // Merging a factor into itself changes nothing. Adding its weights to themselves would turn
    // the 1.0 under "X" into 2.0.
    self.Merge(self);
    EXPECT_EQ(self.DiscreteWeight("X"), 1.0f);
}

TEST_F(DeviceDeciderTest, RowsPrintAndHashTheirThreeTexts) {
    const DeviceDeciderData::Row row{"TotalRAM", "2000", "0.5"};
    EXPECT_EQ(row.ToString(), "(TotalRAM,2000,0.5)");
    const DeviceDeciderData::Row same{"TotalRAM", "2000", "0.5"};
    // The missing weight prints as nothing between the comma and the bracket, and the hash takes
    // it into account.
    const DeviceDeciderData::Row other{"TotalRAM", "2000", std::nullopt};
    EXPECT_EQ(row.GetHashCode(), same.GetHashCode());
    EXPECT_NE(row.GetHashCode(), other.GetHashCode());
    EXPECT_EQ(other.ToString(), "(TotalRAM,2000,)");
}

}  // namespace
}  // namespace Larkspan::Mantle
