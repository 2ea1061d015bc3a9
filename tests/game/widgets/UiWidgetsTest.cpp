/*
 * Puts small UI widgets into a ScreensTestApp and checks the values they write to the engine
 * objects around them. A test sets the screen or the widget's public fields, runs frames where the
 * widget works per frame, then reads back the scaler, layout element, rect, tint, scale, alpha or
 * label text. Where a widget reads its fields on activation, its object is switched off first and
 * on again once the fields are filled. Screen size and currency balance go through static calls
 * rather than the app object.
 */
#include "engine/device/Device.h"
#include "engine/loop/Time.h"
#include "engine/ui/Image.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/screens/Diamond.h"
#include "game/widgets/DynamicMatchScaler.h"
#include "game/widgets/LayoutElementFitter.h"
#include "game/widgets/MultiGraphicsButton.h"
#include "game/widgets/ObjectAnimation.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::ScreensTestApp;

TEST(DynamicMatchScalerTest, MatchFollowsTheScreenShape) {
    struct Case {
        int width, height;
        DynamicMatchScaler::ScreenDisplayType type;
        float match;
    };
    const auto vertical = DynamicMatchScaler::ScreenDisplayType::vertical;
    const auto horizontal = DynamicMatchScaler::ScreenDisplayType::horizontal;
    // The vertical results fit (target - height/width) / (target - 1) held within 0 and 1, with
    // target 1920/1080 = 1.7778. For 1536x2048 the ratio is 1.3333, so 0.4444 / 0.7778 = 0.5714.
    // For 1080x2400 it is 2.2222, which goes negative and ends at 0; for 2400x1800 it is 0.75,
    // which passes 1 and ends at 1.
    const Case cases[] = {
        {1080, 2400, vertical, 0},        {1080, 1920, vertical, 0},     {1536, 2048, vertical, 0.5714f},
        {2048, 2048, vertical, 1},        {2400, 1800, vertical, 1},     {1920, 1080, horizontal, 0},
        {1080, 2400, horizontal, 1},
    };
    for (const Case& c : cases) {
        ScreensTestApp t;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine::Device::setScreen({c.width, c.height});
        auto* scaler = t.canvasObject->getComponent<engine::CanvasScaler>();
        // No case expects 0.5, so a scaler the widget never wrote to fails everywhere in the
        // table.
        scaler->setMatchWidthOrHeight(0.5f);
        // The type is assigned while the canvas is inactive, so activation already finds the right
        // one.
        t.canvasObject->setActive(false);
        auto* dynamic = t.canvasObject->addComponent<DynamicMatchScaler>();
        dynamic->type = c.type;
        t.canvasObject->setActive(true);
        dynamic->RefreshMatch();
        EXPECT_NEAR(scaler->matchWidthOrHeight(), c.match, 1e-3);
    }
}

// The ratio is ready as soon as the component is added: 1920/1080 = 1.7778 for the default type.
// After a switch to horizontal, Init() works it out again as the inverse, 1080/1920 = 0.5625.
TEST(DynamicMatchScalerTest, TargetAspectComesFromTheReference) {
    ScreensTestApp t;
    auto* dynamic = t.canvasObject->addComponent<DynamicMatchScaler>();
    EXPECT_NEAR(dynamic->targetAspectRatio, 1.7778f, 1e-4);
    dynamic->type = DynamicMatchScaler::ScreenDisplayType::horizontal;
    dynamic->Init();
    EXPECT_NEAR(dynamic->targetAspectRatio, 0.5625f, 1e-4);
}

TEST(DynamicMatchScalerTest, FollowsResolutionChangesOnlyWhenDetecting) {
    ScreensTestApp t;
    auto* scaler = t.canvasObject->getComponent<engine::CanvasScaler>();
    auto* dynamic = t.canvasObject->addComponent<DynamicMatchScaler>();
    // A square screen would give a match of 1, so a 0 after two frames proves that the change went
    // unnoticed.
    engine::Device::setScreen({2048, 2048});
    t.Frames(2);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 0) << "no detection by default";
    // The screen changed before detection was switched on, yet one frame is enough to pick up the
    // difference.
    dynamic->activeResolutionChangeDetect = true;
    t.Frames(1);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 1);
    engine::Device::setScreen({1080, 2400});
    t.Frames(1);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 0);
}

TEST(LayoutElementFitterTest, CoversTheScreenInCanvasUnits) {
    struct Case {
        int width, height;
        float match;
        bool fitWidth, fitHeight;
        float preferredWidth, preferredHeight;
    };
    // Preferred size is the screen size divided by the canvas scale. At 2160x3840 both axes scale
    // by 2, giving 1080x1920 whatever the match. With the height weighing fully, 1080 / 1.25 = 864
    // and 2400 / 1.25 = 1920. An axis that is not fitted keeps -1, the element's unset value.
    const Case cases[] = {
        {1080, 2400, 0, true, false, 1080, -1},
        {2160, 3840, 0.5f, true, true, 1080, 1920},
        // Height weighs fully: scale 2400 / 1920 = 1.25.
        {1080, 2400, 1, true, true, 864, 1920},
    };
    for (const Case& c : cases) {
        ScreensTestApp t;
        engine::Device::setScreen({c.width, c.height});
        t.canvasObject->getComponent<engine::CanvasScaler>()->setMatchWidthOrHeight(c.match);
        engine::SceneObject* page = t.Object("Page");
        auto* element = page->addComponent<engine::LayoutElement>();
        auto* fitter = page->addComponent<LayoutElementFitter>();
        fitter->fitWidth = c.fitWidth;
        fitter->fitHeight = c.fitHeight;
        t.Frames(1);
        EXPECT_NEAR(element->preferredWidth(), c.preferredWidth, 0.01);
        EXPECT_NEAR(element->preferredHeight(), c.preferredHeight, 0.01);
    }
}

TEST(LayoutElementFitterTest, KeepsTheElementWithoutAScaler) {
    ScreensTestApp t;
    // Created outside the canvas, so the fitter finds no scaler to take a scale from and must
    // leave the width unset at -1.
    engine::SceneObject* loose = engine::SceneObject::create("Loose");
    auto* element = loose->addComponent<engine::LayoutElement>();
    loose->addComponent<LayoutElementFitter>();
    t.Frames(1);
    EXPECT_EQ(element->preferredWidth(), -1);
}

TEST(RectTransformFitterTest, KeepsTheWidthAndZeroesTheHeight) {
    ScreensTestApp t;
    engine::SceneObject* row = t.Object("Row");
    auto* rect = row->getComponent<engine::RectTransform>();
    // Both sizes start away from zero, which shows that the width is kept and the height is really
    // overwritten.
    rect->setSizeDelta({500, 300});
    row->addComponent<RectTransformFitter>();
    t.Frames(1);
    EXPECT_EQ(rect->sizeDelta().x, 500);
    EXPECT_EQ(rect->sizeDelta().y, 0);
}

// Builds a button with a child icon for the tint tests. The scene objects belong to the app, so
// the raw pointers are good only while that app lives; declare the app first.
struct TintedButton {
    explicit TintedButton(ScreensTestApp& t, bool withTargets) {
        engine::SceneObject* object = t.Object("Button");
        frame = object->addComponent<engine::Image>();
        icon = t.Object("Icon", object)->addComponent<engine::Image>();
        // The target list goes on before the button, so the button finds it from its first state
        // change.
        if (withTargets) object->addComponent<MultiTargetGraphics>()->targetGraphics = {frame, icon};
        button = object->addComponent<MultiGraphicsButton>();
        engine::ColorBlock colors;
        // The channels differ from each other and from 1, so a swapped or skipped channel shows up
        // in the checks.
        colors.disabledColor = {0.5f, 0.25f, 0.125f, 0.5f};
        // Without a fade the new tint is complete after a single frame.
        colors.fadeDuration = 0;
        button->setColors(colors);
    }
    engine::Image* frame;
    engine::Image* icon;
    MultiGraphicsButton* button;
};

TEST(MultiGraphicsButtonTest, TintsEveryTargetGraphicWithTheStateColour) {
    ScreensTestApp t;
    TintedButton b(t, true);
    b.button->setInteractable(false);
    t.Frames(1);
    for (engine::Image* graphic : {b.frame, b.icon}) {
        EXPECT_FLOAT_EQ(graphic->tint().r, 0.5f);
        EXPECT_FLOAT_EQ(graphic->tint().b, 0.125f);
        EXPECT_FLOAT_EQ(graphic->tint().a, 0.5f) << "alpha moves too";
    }
    // Back to the normal colour, whose alpha is 1; the icon is checked because it is reached only
    // through the target list.
    b.button->setInteractable(true);
    t.Frames(1);
    EXPECT_FLOAT_EQ(b.icon->tint().a, 1);
}

TEST(MultiGraphicsButtonTest, WithoutTargetGraphicsNoStateShows) {
    ScreensTestApp t;
    TintedButton b(t, false);
    // Even an explicitly assigned target graphic stays white, since this button tints only what
    // the separate target list holds.
    b.button->setTargetGraphic(b.frame);
    b.button->setInteractable(false);
    t.Frames(1);
    EXPECT_FALSE(b.button->GetGraphics());
    EXPECT_FLOAT_EQ(b.frame->tint().r, 1) << "not even its own target graphic";
    EXPECT_FLOAT_EQ(b.frame->tint().a, 1);
}

TEST(ObjectAnimationTest, ScalePulseSwingsAroundTheStartingScale) {
    ScreensTestApp t;
    engine::SceneObject* object = t.Object("Pulse");
    // A starting scale other than 1 tells multiplying from replacing: the top is 2 * 1.1 = 2.2 and
    // the bottom 2 * 0.9 = 1.8.
    object->transform().setLocalScale({2, 2, 2});
    auto* pulse = object->addComponent<ObjectAnimation>();
    pulse->_enableScaleAnim = true;
    struct Sample {
        double time;
        float factor;
    };
    // Period 2 s: 1.0 at 0, the top (1.1) at 0.5 s, back at 1 s, the bottom (0.9) at 1.5 s.
    const Sample samples[] = {{0.5, 1.1f}, {1.0, 1.0f}, {1.5, 0.9f}, {2.0, 1.0f}};
    // A frame of zero length lets the animation take its starting scale at time 0, before any
    // swing is added.
    t.app.step(0.0);
    EXPECT_NEAR(object->transform().localScale().x, 2.0f, 1e-4);
    for (const Sample& s : samples) {
        // The small slack keeps rounding in the summed frame times from costing one extra frame.
        t.app.runUntil([&] { return engine::Time::time() >= s.time - 1e-9; }, 1000);
        EXPECT_NEAR(object->transform().localScale().y, 2 * s.factor, 1e-3) << "at " << s.time;
    }
}

TEST(ObjectAnimationTest, AlphaPulseMovesTheGroupBetweenItsEnds) {
    ScreensTestApp t;
    engine::CanvasGroup* group = t.Group("Glow");
    auto* pulse = group->sceneObject().addComponent<ObjectAnimation>();
    pulse->_enableAlphaAnim = true;
    pulse->_canvasGroup = group;
    // With a period of 4 s the alpha starts in the middle at 0.5, peaks at 1 after a quarter (1 s)
    // and reaches 0 after three quarters (3 s).
    pulse->_alphaAnimTime = 4;
    t.app.step(0.0);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-4);
    t.app.runUntil([] { return engine::Time::time() >= 1.0 - 1e-9; }, 1000);
    EXPECT_NEAR(group->alpha(), 1.0f, 1e-3);
    t.app.runUntil([] { return engine::Time::time() >= 3.0 - 1e-9; }, 1000);
    EXPECT_NEAR(group->alpha(), 0.0f, 1e-3);
}

TEST(DiamondTest, ShowsTheBalanceAndFollowsItsChanges) {
    ScreensTestApp t;
    GameCurrencyManager::SetCurrencyAmount(120);
    engine::Text* text = t.Label("Amount");
    engine::SceneObject* object = t.Object("Diamond");
    // The label is assigned before activation, which writes the current balance at once; no frame
    // is run before the first check.
    object->setActive(false);
    object->addComponent<Diamond>()->currencyAmountText = text;
    object->setActive(true);
    EXPECT_EQ(text->text(), "120");
    GameCurrencyManager::SetCurrencyAmount(95);
    EXPECT_EQ(text->text(), "95");
    engine::Object::destroyImmediate(object);
    EXPECT_EQ(Larkspan::EventCenter::ListenerCount<CurrencyAmountChangeEvent>(), 0) << "gone with the counter";
    // One more change after the counter is destroyed must pass without reaching it.
    GameCurrencyManager::SetCurrencyAmount(10);
}

}  // namespace
