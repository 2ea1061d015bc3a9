/*
 * Checks how a button's state becomes the colour of its graphic, how that colour fades and when
 * clicks from code count. The fixture places one button at the point the simulated pointer uses
 * and gives it a different colour for each state. Tests change the state through input, selection
 * or the interactable flags, run frames until the fade is over and read the tint. The last test
 * replaces the transition with one that tints other graphics.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/loop/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class ButtonTest : public ::testing::Test, public UiFixture {
protected:
    ButtonTest() {
        ok = button("ok", {540, 960}, {300, 100});
        ColorBlock colors;
        // All five colours differ, so a wrong tint shows which state it came from. The disabled
        // one also has its own alpha, which makes the fade of alpha visible.
        colors.normalColor = {1, 1, 1, 1};
        colors.highlightedColor = {0, 1, 0, 1};
        colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
        colors.selectedColor = {0, 0, 1, 1};
        colors.disabledColor = {1, 0, 0, 0.5f};
        colors.fadeDuration = 0.2f;
        ok->setColors(colors);
        // Reads the graphic anew at each call, so one function serves before, during and after a
        // fade.
        tint = [this] { return ok->targetGraphic()->tint(); };
    }
    Button* ok = nullptr;
    std::function<Color()> tint;
};

void expectColor(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-3) << what;
    EXPECT_NEAR(got.g, want.g, 1e-3) << what;
    EXPECT_NEAR(got.b, want.b, 1e-3) << what;
    EXPECT_NEAR(got.a, want.a, 1e-3) << what;
}

TEST_F(ButtonTest, EachStateTintsTheTargetGraphicWithItsColour) {
    EXPECT_EQ(ok->currentState(), Selectable::SelectionState::Normal);
    expectColor(tint(), {1, 1, 1, 1}, "normal");

    app.input().press({540, 960}, app.input().nextFrame());
    // Twenty frames outlast the 0.2 s fade, so the check sees the final colour and not one on the
    // way.
    app.runFrames(20);
    EXPECT_EQ(ok->currentState(), Selectable::SelectionState::Pressed);
    expectColor(tint(), {0.5f, 0.5f, 0.5f, 1}, "pressed");

    app.input().release(app.input().nextFrame());
    app.runFrames(20);
    // A tap leaves the button selected; the finger has left, so it is not highlighted.
    EXPECT_EQ(ok->currentState(), Selectable::SelectionState::Selected);
    expectColor(tint(), {0, 0, 1, 1}, "selected");

    // Selection outlives the tap, so it has to be cleared before the normal colour can return.
    EventSystem::setSelected(nullptr);
    app.runFrames(20);
    expectColor(tint(), {1, 1, 1, 1}, "normal again");

    // A mouse over it highlights it.
    app.input().move({540, 960}, app.input().nextFrame());
    app.runFrames(20);
    expectColor(tint(), {0, 1, 0, 1}, "highlighted");

    // A canvas group above that stops interaction greys it out, as its own flag does.
    auto* group = canvasObject->addComponent<CanvasGroup>();
    group->setInteractable(false);
    app.runFrames(20);
    EXPECT_EQ(ok->currentState(), Selectable::SelectionState::Disabled);
    expectColor(tint(), {1, 0, 0, 0.5f}, "disabled");
    // The group lets go as the button's own flag goes off, so the button must stay disabled for
    // the other reason.
    group->setInteractable(true);
    ok->setInteractable(false);
    app.runFrames(20);
    EXPECT_EQ(ok->currentState(), Selectable::SelectionState::Disabled);
}

TEST_F(ButtonTest, TheCrossFadeRunsOnRealTimeWhileTheGameIsPaused) {
    // With game time standing still, a fade driven by scaled time would never leave white.
    Time::setTimeScale(0);
    ok->setInteractable(false);
    // Halfway through the 0.2 s fade from white to (1, 0, 0, 0.5), alpha included.
    app.runFrames(6, 0.1 / 6);
    expectColor(tint(), {1, 0.5f, 0.5f, 0.75f}, "halfway");
    app.runFrames(6, 0.1 / 6);
    expectColor(tint(), {1, 0, 0, 0.5f}, "done");
    // The drawn colour multiplies the graphic's own colour and the groups' alpha.
    ok->targetGraphic()->setColor({0.5f, 1, 1, 1});
    canvasObject->addComponent<CanvasGroup>()->setAlpha(0.5f);
    // Red is 0.5 x 1, green and blue are 1 x 0, and alpha is 1 x 0.5 from the tint x 0.5 from the
    // group = 0.25.
    expectColor(ok->targetGraphic()->drawnColor(), {0.5f, 0, 0, 0.25f}, "drawn");
}

TEST_F(ButtonTest, AnOverriddenTransitionTintsSeveralGraphicsAndCodeClicksRespectInteractable) {
    struct MultiTint : Button {
        // Not owned. The list is empty until the test fills it, so a transition before that
        // touches nothing.
        std::vector<Graphic*> graphics;
        void doStateTransition(SelectionState state, bool instant) override {
            // The base version is not called, so this loop alone decides what is tinted. An
            // instant change becomes a fade of length 0.
            for (Graphic* g : graphics) g->crossFadeColor(stateColor(state), instant ? 0 : colors().fadeDuration, true, true);
        }
    };
    SceneObject* o = panel("multi", {200, 200}, {100, 100});
    o->addComponent<Image>();
    Image* icon = image("icon", {50, 50}, {40, 40}, o);
    Image* label = image("label", {50, 20}, {80, 20}, o);
    auto* multi = o->addComponent<MultiTint>();
    multi->graphics = {icon, label};
    multi->setColors(ok->colors());
    multi->setInteractable(false);
    app.runFrames(20);
    expectColor(icon->tint(), {1, 0, 0, 0.5f}, "icon");
    expectColor(label->tint(), {1, 0, 0, 0.5f}, "label");

    int clicks = 0;
    multi->onClick().connect([&] { ++clicks; });
    multi->click();
    EXPECT_EQ(clicks, 0);
    multi->setInteractable(true);
    multi->click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
