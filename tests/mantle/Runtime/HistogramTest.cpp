#include "mantle/Runtime/Histogram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/device/Device.h"
#include "engine/gui/Gui.h"
#include "engine/testing/TestApp.h"

namespace Larkspan::Mantle {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Frames of 1/8 s, exact in binary, so period boundaries fall where the test says.
class HistogramTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 0.125;
    void Feed(Histogram& h, std::initializer_list<float> values) {
        for (float v : values) {
            h.SampleValue(v);
            app.step(kFrame);
        }
    }
    // Feeds one value per sample on a one-frame histogram.
    static void Samples(Histogram& h, std::initializer_list<float> values) {
        for (float v : values) h.SampleValue(v);
    }
    engine::testing::TestApp app;
};

TEST_F(HistogramTest, ValuesWithinOnePeriodPoolIntoOneSampleAndTheClosingValueOpensTheNext) {
    Histogram h(TimeInterval::OfSeconds(0.5), 10);
    Feed(h, {10});
    EXPECT_EQ(h.LastSample(), 10) << "the first value shows at once";
    Feed(h, {20, 30, 40});
    EXPECT_EQ(h.SampleCount(), 0);
    Feed(h, {100});  // half a second after the first value
    ASSERT_EQ(h.SampleCount(), 1);
    const auto samples = h.GetInternalSamples();
    EXPECT_FLOAT_EQ(samples[0].first, 25);
    EXPECT_FLOAT_EQ(samples[0].second, std::sqrt(125.0f)) << "the population deviation";
    EXPECT_FLOAT_EQ(h.LastSample(), 25);
    Feed(h, {100, 100, 100, 7});
    ASSERT_EQ(h.SampleCount(), 2);
    EXPECT_THAT(h.GetInternalSamples()[0], Pair(100.0f, 0.0f)) << "the closing value began this one";
}

TEST_F(HistogramTest, APeriodOfNoTicksIsOneFrameAndEachValueIsItsOwnSample) {
    Histogram h(TimeInterval::Zero, 5);
    EXPECT_EQ(h.SamplePeriod(), TimeInterval::Frame);
    Samples(h, {10, 14, 14});
    const auto samples = h.GetInternalSamples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_THAT(samples[2], Pair(10.0f, 0.0f));
    EXPECT_THAT(samples[1], Pair(14.0f, 4.0f)) << "the distance from the previous sample";
    EXPECT_FLOAT_EQ(samples[0].second, std::sqrt(8.0f)) << "blended with the previous deviation";
}

TEST_F(HistogramTest, AggregatesUseTheSamplesTheRingHolds) {
    Histogram h(TimeInterval::Zero, 3);
    float mean, stdev, min, max;
    EXPECT_EQ(h.AggregateSamples(mean, stdev, min, max), 0);
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(stdev, 0);
    EXPECT_EQ(min, FLT_MAX);
    EXPECT_EQ(max, -FLT_MAX);

    Samples(h, {10, 20});
    EXPECT_EQ(h.AggregateSamples(mean, stdev, min, max), 2);
    EXPECT_FLOAT_EQ(mean, 15);
    EXPECT_FLOAT_EQ(stdev, std::sqrt(50.0f));
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    Samples(h, {30, 40, 50});
    EXPECT_EQ(h.AggregateSamples(mean, stdev, min, max), 3);
    EXPECT_FLOAT_EQ(mean, 40) << "the three newest";
    EXPECT_EQ(min, 30);
    EXPECT_EQ(max, 50);

    h.Clear();
    EXPECT_EQ(h.AggregateSamples(mean, stdev, min, max), 0);
    EXPECT_EQ(h.GetInternalSamples().size(), 0u);
}

TEST_F(HistogramTest, ResizingKeepsTheSlotsThatFit) {
    Histogram h(TimeInterval::Zero, 8);
    Samples(h, {1, 2, 3, 4, 5});
    h.MaxSampleCount(8);
    EXPECT_EQ(h.SampleCount(), 5) << "the same size changes nothing";
    h.MaxSampleCount(3);
    EXPECT_EQ(h.MaxSampleCount(), 3);
    EXPECT_EQ(h.SampleCount(), 3);
    Samples(h, {9});  // goes to slot 5 % 3 = 2
    EXPECT_THAT(h.GetInternalSamples()[0], Pair(9.0f, 5.0f)) << "after slot 1's (2, 1): the ring now ends there";
    h.MaxSampleCount(0);
    EXPECT_EQ(h.MaxSampleCount(), 1);
}

TEST_F(HistogramTest, TheRangeMovesAsAWhole) {
    Histogram h;
    h.Ceiling(75);
    h.Floor(15);
    EXPECT_EQ(h.Ceiling(), 75);
    h.Floor(100);
    EXPECT_EQ(h.Floor(), 100);
    EXPECT_EQ(h.Ceiling(), 160) << "moved up by the old span";
}

TEST_F(HistogramTest, TheRangeIsFittedToTheRecentSamples) {
    struct Case {
        const char* name;
        std::vector<float> means;
        int skip;
        float floor, ceiling;
    };
    const std::vector<Case> cases = {
        {"falling means keep the first as the highest", {50, 40, 30, 20}, 0, 17, 53},
        {"the oldest left out", {50, 40, 30, 20}, 1, 18, 42},
        {"a flat line gets two units", {60, 60, 60}, 0, 59, 61},
        {"nothing left to fit", {60}, 1, 15, 75},
    };
    for (const Case& c : cases) {
        // A period of its own for each mean: the samples have no deviation.
        Histogram flat(TimeInterval::OfSeconds(0.5), 10);
        flat.Ceiling(75);
        flat.Floor(15);
        for (float m : c.means) {
            flat.SampleValue(m);
            app.step(0.5);
        }
        flat.SampleValue(0);  // closes the last period
        flat.LastSample(c.means.back());
        flat.RecalulateHeight(c.skip);
        EXPECT_FLOAT_EQ(flat.Floor(), c.floor) << c.name;
        EXPECT_FLOAT_EQ(flat.Ceiling(), c.ceiling) << c.name;
    }
}

TEST_F(HistogramTest, AFitMakesRoomForTheLatestValue) {
    Histogram h(TimeInterval::OfSeconds(0.5), 10);
    for (float m : {40.0f, 42.0f}) {
        h.SampleValue(m);
        app.step(0.5);
    }
    h.SampleValue(0);
    h.LastSample(5);
    h.RecalulateHeight(0);
    EXPECT_FLOAT_EQ(h.Ceiling(), 42.2f);
    EXPECT_FLOAT_EQ(h.Floor(), 4) << "the latest value less one average deviation and one";
}

TEST_F(HistogramTest, TheGraphDrawsOnRepaintOnlyWithItsBackgroundLinesAndLabels) {
    engine::Device::setScreen({.width = 400, .height = 800});
    Histogram h(TimeInterval::Zero, 5);
    h.Ceiling(75);
    h.Floor(15);
    Samples(h, {30, 60, 45});
    struct Case {
        Histogram::Draw flags;
        std::vector<std::string> labels;
        std::vector<size_t> primitives;  // vertices of each primitive, in drawing order
    };
    const std::vector<Case> cases = {
        {Histogram::None, {}, {}},
        {Histogram::Default, {"75", "15", "45"}, {6, 5, 2, 3}},
        {Histogram::StdDev, {"23.7"}, {2, 2}},
        {Histogram::Everything, {"75", "15", "45", "23.7"}, {6, 5, 2, 3, 2}},
    };
    for (const Case& c : cases) {
        engine::Gui::queueEvent(engine::GuiEventType::MouseDown, {1, 1});
        engine::ScopedConnection drawer =
            engine::Gui::addDrawer([&] { h.DrawOnGUI({8, 8, 180, 60}, Colors::Success, Colors::Background, c.flags); });
        app.step();
        std::vector<size_t> sizes;
        for (const auto& p : engine::Gui::lastFrame().primitives) sizes.push_back(p.vertices.size());
        EXPECT_EQ(engine::Gui::lastFrame().texts(), c.labels) << c.flags;
        EXPECT_EQ(sizes, c.primitives) << c.flags;
    }
    Histogram empty;
    engine::ScopedConnection drawer =
        engine::Gui::addDrawer([&] { empty.DrawOnGUI({8, 8, 180, 60}, Histogram::Everything); });
    app.step();
    EXPECT_EQ(engine::Gui::lastFrame().primitives.size(), 2u) << "only the background";
    EXPECT_TRUE(engine::Gui::lastFrame().labels.empty());
}

TEST_F(HistogramTest, TheMeanLineRunsFromTheNewestSampleOnTheRightEdge) {
    Histogram h(TimeInterval::Zero, 5);
    h.Ceiling(100);
    h.Floor(0);
    Samples(h, {25, 50, 200});
    engine::ScopedConnection drawer = engine::Gui::addDrawer([&] { h.DrawOnGUI({0, 0, 80, 100}, Histogram::MeanGraph); });
    app.step();
    ASSERT_EQ(engine::Gui::lastFrame().primitives.size(), 1u);
    EXPECT_THAT(engine::Gui::lastFrame().primitives[0].vertices,
                ElementsAre(engine::Vector3(80, 0, 0), engine::Vector3(60, 50, 0), engine::Vector3(40, 75, 0)))
        << "clamped to the top; one step is the width over the capacity less one";
}

}  // namespace
}  // namespace Larkspan::Mantle
