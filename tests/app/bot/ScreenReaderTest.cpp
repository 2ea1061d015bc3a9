/*
 * Checks that a screen reader reused from frame to frame reads what a newly made one reads, and
 * that its repeated reads allocate nothing on the heap. The first test takes one scene through a
 * table of changes; after each change the long-lived reader and a fresh one read the same state,
 * and their texts, points and screen names are compared. The second test rewrites a clock label
 * and counts allocations around the read alone. The fixture builds the labels and copies a
 * reader's results into plain values for comparison.
 */
#include "app/bot/ScreenReader.h"

#include "engine/device/Device.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/UiFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ScreenReaderTest : ::testing::Test, engine::testing::UiFixture {
    // The rect starts at 400 by 80, the size a later case gives back after squeezing the width to
    // 0.
    engine::Text* Label(std::string name, std::string text, engine::Vector2 centre, engine::SceneObject* parent = nullptr) {
        auto* t = panel(std::move(name), centre, {400, 80}, parent)->addComponent<engine::Text>();
        t->setText(std::move(text));
        return t;
    }
    // Holds copies, so a result stays valid after its reader reads again or, as in Fresh(), is
    // gone.
    struct Read {
        std::vector<std::string> texts;
        std::vector<engine::Vector2> points;
        std::string name;
    };
    static Read Of(const bot::ScreenReader& reader) {
        Read r;
        for (const auto& seen : reader.Texts()) {
            r.texts.push_back(seen.text);
            r.points.push_back(seen.point);
        }
        r.name = reader.ScreenName();
        return r;
    }
    // What a reader that has kept nothing from earlier frames reads now.
    static Read Fresh() {
        bot::ScreenReader fresh;
        fresh.Read();
        return Of(fresh);
    }
};

// A reader keeps the texts it walks between frames; after every change to the screens it reads
// what a fresh reader reads, on the next frame.
TEST_F(ScreenReaderTest, SeesEveryChangeOfTheScreensTheNextFrame) {
    // The two numbers count together: 12 with 13 is expected to be named "hud", 12 with 15 gets an
    // empty name.
    Label("Level", "12", {200, 1800});
    engine::Text* next = Label("Next", "13", {880, 1800});
    engine::SceneObject* win = panel("Win", {540, 960}, {1080, 1920});
    auto* fade = win->addComponent<engine::CanvasGroup>();
    // The win screen starts transparent, so the first cases expect "hud" although its labels are
    // already in the scene.
    fade->setAlpha(0);
    engine::Text* complete = Label("Complete", "LEVEL COMPLETE", {540, 1200}, win);
    Label("Prompt", "TAP TO CONTINUE", {540, 400}, win);
    // Filled in by the case that puts the offer up and used by the two cases after it, hence the
    // capture by reference.
    engine::Text* late = nullptr;
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* name;  // the screen it shows afterwards
    };
    // The cases run in order on one scene and each starts from what the earlier ones left, so
    // moving or adding one can change the names expected after it.
    const std::vector<Case> cases = {
        {"nothing", [] {}, "hud"},
        {"a number changes", [&] { next->setText("15"); }, ""},
        {"it changes back", [&] { next->setText("13"); }, "hud"},
        {"the win screen fades in", [&] { fade->setAlpha(1); }, "win"},
        {"a label in markup", [&] { complete->setText("<b>LEVEL</b> COMPLETE"); }, "win"},
        {"its markup read as it is", [&] { complete->setSupportRichText(false); }, "win"},
        {"the prompt fades out", [&] { win->transform().child(1)->sceneObject().getComponent<engine::Text>()->setColor({1, 1, 1, 0.2f}); }, "hud"},
        {"the win screen hidden", [&] { win->setActive(false); }, "hud"},
        {"the win screen shown again", [&] {
             win->setActive(true);
             // The prompt is still faded out, so "win" now rests on this label, whose tags must be
             // read as markup again to give LEVEL COMPLETE.
             complete->setSupportRichText(true);
         }, "win"},
        {"the win screen moved, its labels with it", [&] {
             win->getComponent<engine::RectTransform>()->setAnchoredPosition({40, -60});
         }, "win"},
        {"the screen turned sideways", [&] { engine::Device::setScreen({.width = 1920, .height = 1080}); }, "win"},
        {"and back", [&] { engine::Device::setScreen({.width = 1080, .height = 1920}); }, "win"},
        {"its label squeezed to nothing", [&] { complete->rectTransform().setSizeDelta({0, 80}); }, "hud"},
        {"its label disabled", [&] {
             // The width comes back first, so that the disabled component is the only thing hiding
             // the label.
             complete->rectTransform().setSizeDelta({400, 80});
             complete->setEnabled(false);
         }, "hud"},
        {"a screen put over it", [&] { late = Label("Offer", "CONTINUE?", {540, 900}); }, "revive offer"},
        {"that screen moved", [&] { late->rectTransform().setAnchoredPosition({300, 700}); }, "revive offer"},
        {"that screen destroyed at once", [&] { engine::Object::destroyImmediate(&late->sceneObject()); }, "hud"},
        {"the win screen destroyed at the frame's end", [&] {
             complete->setEnabled(true);
             engine::Object::destroy(win);
             // destroy() waits for the end of the frame, so a step has to pass before the readers
             // look.
             app.step();
         }, "hud"},
        {"the level number's object destroyed", [&] { engine::Object::destroyImmediate(engine::SceneObject::find("Level")); }, ""},
    };
    bot::ScreenReader reader;
    for (const Case& c : cases) {
        c.change();
        reader.Read();
        const Read kept = Of(reader), fresh = Fresh();
        EXPECT_EQ(kept.texts, fresh.texts) << c.what;
        EXPECT_EQ(kept.points, fresh.points) << c.what;
        EXPECT_EQ(kept.name, fresh.name) << c.what;
        // Two readers wrong in the same way would still agree; the literal name catches that.
        EXPECT_EQ(kept.name, c.name) << c.what;
    }
}

// A screen that stands still but for a ticking clock is read without a heap allocation.
TEST_F(ScreenReaderTest, ReadsATickingScreenWithoutAllocating) {
    if (!engine::testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    Label("Level", "12", {200, 1800});
    Label("Next", "13", {880, 1800});
    Label("Hint", "<b>HOLD</b> TO SMASH THE RINGS", {540, 300});
    engine::Text* clock = Label("Clock", "TIME LEFT 00:00.00 s", {540, 1600});
    bot::ScreenReader reader;
    // The first read happens outside the count, so what the reader sets up once is not held
    // against it.
    reader.Read();
    int allocations = 0;
    for (int frame = 1; frame < 50; ++frame) {
        char text[32];
        // Frame 37 gives "TIME LEFT 00:03.37 s": a new text each frame, as long as the one the
        // label started with.
        std::snprintf(text, sizeof text, "TIME LEFT 00:%02d.%02d s", frame / 10, frame % 100);
        clock->setText(text);
        // Counting starts after setText() and is taken before Shows(), so only the read is
        // measured.
        engine::testing::AllocationCount count;
        reader.Read();
        allocations += count.allocations();
        ASSERT_TRUE(reader.Shows(text)) << frame;
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(reader.Shows("HOLD TO SMASH THE RINGS"));
}

}  // namespace
