/*
 * Runs the performance graph component inside a booted app and checks its tap handling, drawing,
 * refusal of unusable settings, range fitting and sample sources. Add builds the component and
 * Press feeds it pointer events, while stepping the app drives sampling and repainting. Samplers
 * returning a constant make the expected labels and ranges predictable.
 */
#include "mantle/Objects/PerfGUI.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/gui/Gui.h"
#include "engine/testing/TestApp.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

using engine::Gui;
using engine::GuiEventType;

// A booted app with a 1080 x 1920 screen; Add() places a PerfGUI, `configure` running before its
// enable step reads the settings.
class PerfGUITest : public Testing::ConsoleRuntimeFixture {
protected:
    void SetUp() override {
        Testing::ConsoleRuntimeFixture::SetUp();
        engine::Device::setScreen({.width = 1080, .height = 1920});
    }

    PerfGUI* Add(const std::function<void(PerfGUI&)>& configure = {}) {
        engine::SceneObject* object = engine::SceneObject::create("Perf");
        // Holds the enable step back until setActive(true) below; otherwise it could run before
        // configure has made its changes.
        object->setActive(false);
        PerfGUI* perf = object->addComponent<PerfGUI>();
        if (configure) configure(*perf);
        object->setActive(true);
        return perf;
    }

    // A press and a release at screen points, handed out in the next frame.
    void Press(engine::Vector2 down, engine::Vector2 up) {
        Gui::queueEvent(GuiEventType::MouseDown, down);
        Gui::queueEvent(GuiEventType::MouseUp, up);
        // Both events are queued before this single step, so one frame handles the whole tap.
        app->step();
    }
};

TEST_F(PerfGUITest, ATapOnTheGraphTogglesTheDeviationLineAndLabel) {
    PerfGUI* perf = Add();
    ASSERT_TRUE(perf->enabled());
    // The placement (8, 8, 180, 60) in units of a 362-wide reference: about 24 to 561 px across.
    Press({100, 100}, {1000, 1000});
    EXPECT_EQ(perf->DrawOptions(), Histogram::Default) << "released outside";
    // The scale is 1080 / 362, about 2.98, so the graph spans roughly 24 to 203 px down the
    // screen; both points lie inside, unlike the earlier release at 1000.
    Press({100, 100}, {150, 150});
    EXPECT_EQ(perf->DrawOptions(), Histogram::Default | Histogram::StdDev);
    Press({100, 100}, {150, 150});
    EXPECT_EQ(perf->DrawOptions(), Histogram::Default);
}

TEST_F(PerfGUITest, ItDrawsTheGraphInTheRepaint) {
    // Samples of 42 alone give a mean of 42, which must turn up in some label whatever text
    // surrounds it.
    Add([](PerfGUI& p) { p.SetCustomSampler([] { return 42.0f; }); });
    app->runFrames(120);
    EXPECT_FALSE(Gui::lastFrame().primitives.empty());
    bool meanLabel = false;
    for (const std::string& text : Gui::lastFrame().texts()) meanLabel |= text.find("42") != std::string::npos;
    EXPECT_TRUE(meanLabel);
}

TEST_F(PerfGUITest, SettingsThatCannotDrawDisableIt) {
    struct Case {
        const char* name;
        std::function<void(PerfGUI&)> configure;
    };
    // Each case spoils one setting and leaves the rest at their defaults, so the disabling can be
    // traced to that setting.
    const Case cases[] = {
        {"no draw options", [](PerfGUI& p) { p.DrawOptions(Histogram::None); }},
        {"no capacity", [](PerfGUI& p) { p.MaxSampleCount(0); }},
        {"no period", [](PerfGUI& p) { p.SamplePeriod(TimeInterval::Zero); }},
        {"a clear line", [](PerfGUI& p) { p.Line(Colors::Clear); }},
        {"an empty placement", [](PerfGUI& p) { p.Placement({8, 8, 0, 0}); }},
    };
    for (const Case& c : cases) {
        capture->clear();
        PerfGUI* perf = Add(c.configure);
        EXPECT_FALSE(perf->CheckCanDraw()) << c.name;
        EXPECT_FALSE(perf->enabled()) << c.name;
        EXPECT_TRUE(capture->contains("skipping FPS histogram due to configuration!")) << c.name;
    }
}

TEST_F(PerfGUITest, TheDefaultsKeepThirtySecondsAndRefitTheRange) {
    PerfGUI* perf = Add();
    // 40 samples at 0.75 s apart cover 30 seconds.
    EXPECT_EQ(perf->Graph().MaxSampleCount(), 40);
    EXPECT_EQ(perf->Graph().SamplePeriod(), TimeInterval::OfSeconds(0.75));
    EXPECT_FLOAT_EQ(perf->Graph().Ceiling(), 75);
    EXPECT_FLOAT_EQ(perf->Graph().Floor(), 15);
    perf->SetCustomSampler([] { return 500.0f; });
    // Setting a sampler switches the type to Custom without a separate call.
    EXPECT_EQ(perf->Type(), PerfGUI::SampleType::Custom);
    app->runFrames(120);
    EXPECT_GT(perf->Graph().Ceiling(), 75) << "refitted to the samples";
}

TEST_F(PerfGUITest, WithoutAnAutosizeIntervalTheRangeStays) {
    PerfGUI* perf = Add([](PerfGUI& p) {
        // Zero turns refitting off here, whereas a zero sample period disables the whole
        // component.
        p.AutosizeInterval(TimeInterval::Zero);
        p.SetCustomSampler([] { return 500.0f; });
    });
    app->runFrames(300);
    // Proves that samples did arrive, so the unchanged range is not just the result of an empty
    // graph.
    EXPECT_GT(perf->Graph().SampleCount(), 0);
    EXPECT_FLOAT_EQ(perf->Graph().Ceiling(), 75);
    EXPECT_FLOAT_EQ(perf->Graph().Floor(), 15);
}

TEST_F(PerfGUITest, SamplesFollowTheType) {
    PerfGUI* perf = Add();
    // A frame of 0.02 s gives 1 / 0.02 = 50.
    app->step(0.02);
    EXPECT_NEAR(perf->GetSample(), 50.0f, 0.01f) << "frames per second";
    perf->Type(PerfGUI::SampleType::RAM);
    engine::Device::setReservedMemoryBytes(12'000'000);
    // Memory is counted in decimal megabytes: 12,000,000 / 1,000,000 = 12.
    EXPECT_FLOAT_EQ(perf->GetSample(), 12.0f);
    perf->Type(PerfGUI::SampleType::Custom);
    // An empty sampler leaves the type as it was, here and for FPS below; Custom with nothing to
    // call reads 0.
    perf->SetCustomSampler({});
    EXPECT_EQ(perf->Type(), PerfGUI::SampleType::Custom);
    EXPECT_EQ(perf->GetSample(), 0.0f);
    perf->SetCustomSampler([] { return 7.0f; });
    EXPECT_EQ(perf->GetSample(), 7.0f);
    perf->Type(PerfGUI::SampleType::FPS);
    perf->SetCustomSampler({});
    EXPECT_EQ(perf->Type(), PerfGUI::SampleType::FPS);
}

}  // namespace
}  // namespace Larkspan::Mantle
