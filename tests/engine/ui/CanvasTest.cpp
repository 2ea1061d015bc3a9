/*
 * Checks how canvases and rectangles are laid out on the screen: the scaler's factor, anchors and
 * pivots, which canvases are roots, and how a root is fitted. Much of it guards results that are
 * kept between calls. Tables of changes are applied one after another to the same tree, and after
 * each one the kept result is compared bit for bit with one worked out afresh. Asking for a
 * rectangle's geometry also fits its root canvas, so the order of asking matters in these
 * comparisons. The last tests cover canvases that become roots, a cleared world and a scaler
 * without a usable factor.
 */
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/device/Device.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class CanvasTest : public ::testing::Test, public UiFixture {};

TEST_F(CanvasTest, TheScalerGivesTheFactorFromTheScreenBlendingWidthAndHeightInLogSpace) {
    auto* scaler = canvasObject->getComponent<CanvasScaler>();
    struct Case {
        int width, height;
        float match;
        float want;
    };
    // The expected factors follow from a 1080 x 1920 reference. A 1536 x 2048 screen gives 1536 /
    // 1080 = 1.4222 by width and 2048 / 1920 = 1.0667 by height. Halfway in log space is their
    // geometric mean, 1.2317; a plain average would give 1.2444.
    const Case cases[] = {
        {1080, 1920, 0, 1},        {540, 960, 0, 0.5f},      {2160, 3840, 1, 2},
        {1080, 2400, 0, 1},        {1080, 2400, 1, 1.25f},   {1536, 2048, 0, 1.4222f},
        {1536, 2048, 1, 1.0667f},  {1536, 2048, 0.5f, 1.2317f},  // sqrt(1.4222 x 1.0667)
    };
    for (const auto& c : cases) {
        app.platform().setWindowSize({c.width, c.height});
        scaler->setMatchWidthOrHeight(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.want, 1e-3) << c.width << "x" << c.height << " match " << c.match;
        Vector2 size = canvas->size();
        // The canvas measures the screen in its own units. The tolerance is half a unit because
        // the factors in the table are rounded: 2048 / 1.0667 is 1919.9, not 1920.
        EXPECT_NEAR(size.x, c.width / c.want, 0.5f);
        EXPECT_NEAR(size.y, c.height / c.want, 0.5f);
    }
}

TEST_F(CanvasTest, BadScreenOrReferenceSizesGiveFactorOneAndALogLine) {
    auto* scaler = canvasObject->getComponent<CanvasScaler>();
    LogCapture log;
    scaler->setReferenceResolution({0, 1920});
    EXPECT_EQ(scaler->scaleFactorFor({1080, 1920}), 1);
    // Restores a good reference, so that the next line can come from the negative screen width
    // alone.
    scaler->setReferenceResolution({1080, 1920});
    EXPECT_EQ(scaler->scaleFactorFor({-1, 1920}), 1);
    scaler->setMatchWidthOrHeight(7);
    // A match outside 0 to 1 is clamped and adds no line to those counted below.
    EXPECT_EQ(scaler->matchWidthOrHeight(), 1);
    scaler->setScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
    scaler->setScaleFactor(0);
    EXPECT_EQ(scaler->scaleFactor(), 1);
    // One line each for the zero reference width, the negative screen width and the zero scale
    // factor.
    EXPECT_EQ(log.count("positive"), 3);
    // Headless without a window the canvas covers the device's screen.
    scaler->setScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    Device::setScreen({540, 960});
    // Both sides of the screen are half the reference, so the match of 1 left from above does not
    // affect the result.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
}

// Rectangles inside a 1000 x 2000 parent (a canvas at factor 2 on a 2000 x 4000 screen), read
// back as screen pixels.
TEST_F(CanvasTest, AnchorsPivotsAndOffsetsPlaceRectanglesOnTheScreen) {
    app.platform().setWindowSize({2000, 4000});
    canvasObject->getComponent<CanvasScaler>()->setReferenceResolution({1000, 2000});
    struct Case {
        std::string what;
        Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect want;  // screen pixels
    };
    // The size delta is added to the span between the anchors, and the position places the pivot
    // relative to them. For the top bar, the upper edge is at 2000 - 10 = 1990 and the lower one
    // at 1990 - 150 = 1840, which is 3680 pixels at factor 2. For the margins, 1000 - 100 = 900
    // units wide gives 1800 pixels, starting 50 units or 100 pixels in.
    const Case cases[] = {
        {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {900, 1950, 200, 100}},
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 2000, 4000}},
        {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {100, 200, 1800, 3600}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 150}, {0, 3680, 2000, 300}},
        {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 100}, {1760, 3760, 200, 200}},
        {"lower-left pivot", {0, 0}, {0, 0}, {0, 0}, {50, 60}, {10, 20}, {100, 120, 20, 40}},
        {"half width, left", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1000, 4000}},
    };
    for (const auto& c : cases) {
        SceneObject* o = SceneObject::create(c.what, canvasObject);
        auto* rt = o->addComponent<RectTransform>();
        rt->setAnchorMin(c.anchorMin);
        rt->setAnchorMax(c.anchorMax);
        rt->setPivot(c.pivot);
        rt->setAnchoredPosition(c.position);
        rt->setSizeDelta(c.sizeDelta);
        Rect got = rectGeometry(*rt).screenBounds();
        EXPECT_NEAR(got.x, c.want.x, 1e-3) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-3) << c.what;
        EXPECT_NEAR(got.width, c.want.width, 1e-3) << c.what;
        EXPECT_NEAR(got.height, c.want.height, 1e-3) << c.what;
    }

    // A child follows its parent's rectangle and scale.
    SceneObject* parent = panel("parent", {500, 1000}, {400, 400});
    // At half scale the parent covers 400 to 600 by 900 to 1100 in canvas units, so its lower-left
    // corner is at pixel (800, 1800). The child spans its full width: 400 x 0.5 x 2 = 400 pixels,
    // and its height of 100 stays 100 in the same way.
    parent->transform().setLocalScale({0.5f, 0.5f, 1});
    SceneObject* child = SceneObject::create("child", parent);
    auto* rt = child->addComponent<RectTransform>();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 0});
    rt->setPivot({0.5f, 0});
    rt->setSizeDelta({0, 100});
    Rect got = rectGeometry(*rt).screenBounds();
    EXPECT_NEAR(got.x, 800, 1e-3);
    EXPECT_NEAR(got.y, 1800, 1e-3);
    EXPECT_NEAR(got.width, 400, 1e-3);
    EXPECT_NEAR(got.height, 100, 1e-3);
}

TEST_F(CanvasTest, RootCanvasesComeFrontFirstAndTheRootRectangleIsTheScreen) {
    SceneObject* second = SceneObject::create("second");
    second->addComponent<Canvas>()->setSortingOrder(3);
    SceneObject* third = SceneObject::create("third");
    third->addComponent<Canvas>();
    SceneObject* nested = SceneObject::create("nested", canvasObject);
    // A high order on a nested canvas must not bring it into the list, which holds roots alone.
    nested->addComponent<Canvas>()->setSortingOrder(100);
    auto roots = Canvas::rootCanvases();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0]->name(), "second");
    EXPECT_EQ(roots[1]->name(), "third");  // created later than the first of equal order
    EXPECT_EQ(roots[2]->name(), "Canvas");
    EXPECT_EQ(nested->getComponent<Canvas>()->rootCanvas(), canvas);

    app.platform().setWindowSize({540, 960});
    Canvas::forceUpdateCanvases();
    Vector2 size = canvasObject->getComponent<RectTransform>()->sizeDelta();
    // The pass writes the size in canvas units: 540 pixels at factor 0.5 are 1080.
    EXPECT_FLOAT_EQ(size.x, 1080);
    EXPECT_FLOAT_EQ(size.y, 1920);
}

TEST_F(CanvasTest, CanvasesAreRootsWhileEnabledOnActiveObjects) {
    SceneObject* popupObject = SceneObject::create("popup");
    auto* popup = popupObject->addComponent<Canvas>();
    popup->setSortingOrder(1);
    auto roots = [] {
        std::vector<std::string> names;
        for (Canvas* c : Canvas::rootCanvases()) names.push_back(c->name());
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(roots(), (Names{"popup", "Canvas"}));
    popup->setEnabled(false);
    EXPECT_EQ(roots(), (Names{"Canvas"}));
    SceneObject::create("inner", popupObject)->addComponent<Canvas>();
    EXPECT_EQ(roots(), (Names{"inner", "Canvas"})) << "below a disabled canvas, a root of its own";
    popup->setEnabled(true);
    EXPECT_EQ(roots(), (Names{"popup", "Canvas"}));
    // Takes both canvases of the popup out of the list, the nested one included, as neither is
    // active any more.
    popupObject->setActive(false);
    EXPECT_EQ(roots(), (Names{"Canvas"}));
}

// A root canvas drives its own transform, so the transforms below it are where the widgets are
// on screen: geometry, corners and a move of the transform itself agree.
TEST_F(CanvasTest, TheRootCanvasPlacesTheTransformsBelowItOnTheScreen) {
    app.platform().setWindowSize({540, 960});  // factor 0.5
    SceneObject* badge = panel("badge", {100, 200}, {80, 40});
    auto* rt = badge->getComponent<RectTransform>();
    RectGeometry g = rectGeometry(*rt);
    EXPECT_EQ(canvasObject->transform().localScale(), (Vector3{0.5f, 0.5f, 1}));
    auto corners = rt->worldCorners();
    // Lower left, upper left, upper right, lower right: the order in which worldCorners gives
    // them, so that equal indices can be compared.
    const Vector2 local[4] = {g.local.min(), {g.local.x, g.local.yMax()}, g.local.max(), {g.local.xMax(), g.local.y}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(g.screenPoint(local[i]).x, corners[i].x, 1e-3) << i;
        EXPECT_NEAR(g.screenPoint(local[i]).y, corners[i].y, 1e-3) << i;
    }
    // The badge is centred at (100, 200) and measures 80 x 40, so its left edge is at 60 and its
    // bottom at 180, which factor 0.5 turns into 30 and 90. The opposite corner, (140, 220),
    // becomes (70, 110).
    EXPECT_NEAR(corners[0].x, 30, 1e-3);
    EXPECT_NEAR(corners[0].y, 90, 1e-3);
    EXPECT_NEAR(corners[2].x, 70, 1e-3);
    EXPECT_NEAR(corners[2].y, 110, 1e-3);

    badge->transform().setLocalPosition({-240, -560, 0});  // from the canvas's middle
    // The canvas's middle is (540, 960), so the new position is (540 - 240, 960 - 560) from the
    // lower-left corner. The left edge on screen is then (300 - 40) x 0.5 = 130 and the bottom
    // (400 - 20) x 0.5 = 190.
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{300, 400}));
    Rect moved = rectGeometry(*rt).screenBounds();
    EXPECT_NEAR(moved.x, 130, 1e-3);
    EXPECT_NEAR(moved.y, 190, 1e-3);

    // Placed under another object, a root canvas still covers the screen.
    SceneObject* holder = SceneObject::create("holder");
    holder->transform().setLocalPosition({1000, 1000, 5});
    holder->transform().setLocalScale({3, 3, 3});
    // The holder's offset and its scale of 3 must drop out: the badge keeps its place and its
    // width of 80 x 0.5 = 40 pixels.
    canvasObject->setParent(holder, false);
    Rect held = rectGeometry(*rt).screenBounds();
    EXPECT_NEAR(held.x, 130, 1e-3);
    EXPECT_NEAR(held.y, 190, 1e-3);
    EXPECT_NEAR(held.width, 40, 1e-3);
}

// The geometry worked out afresh with the arithmetic rectGeometry uses, the root canvas fitted
// to the screen first: what a kept geometry must equal bit for bit.
RectGeometry freshGeometry(const RectTransform& rt) {
    RectGeometry g;
    // Must come before the matrix is read: asking for the local rectangle fits the root canvas,
    // which can change the transforms the matrix is made from.
    g.local = localRect(rt);
    Matrix4x4 world = rt.transform().localToWorldMatrix();
    if (Canvas* root = Canvas::rootOf(rt.sceneObject()))
        if (const SceneObject* above = root->sceneObject().parent()) world = above->transform().worldToLocalMatrix() * world;
    // Depth in and out dropped.
    for (int row = 0; row < 2; ++row)
        for (int column : {0, 1, 3}) g.toScreen.at(row, column) = world.at(row, column);
    return g;
}

bool sameBits(const RectGeometry& a, const RectGeometry& b) {
    // Comparing bytes is stricter than comparing numbers: it tells 0 from -0 and accepts no
    // rounding difference, so a result reached by other arithmetic fails. The two members are
    // compared one by one.
    return std::memcmp(&a.local, &b.local, sizeof(Rect)) == 0 && std::memcmp(&a.toScreen, &b.toScreen, sizeof(Matrix4x4)) == 0;
}

// A rectangle's geometry is kept between asks; after every change to what it is made of (its
// rectangle, its parents', their placement, the screen, the canvases and their scaler) the next
// ask gives what a fresh one does, and so does every ask of an unchanged tree.
TEST_F(CanvasTest, KeptRectangleGeometryAnswersAsAFreshOneAfterEveryChange) {
    SceneObject* holder = SceneObject::create("holder");
    canvasObject->setParent(holder, false);
    SceneObject* frame = panel("frame", {540, 960}, {800, 1200});
    auto* frameRect = frame->getComponent<RectTransform>();
    frameRect->setAnchorMin({0.1f, 0.1f});
    frameRect->setAnchorMax({0.9f, 0.9f});
    SceneObject* label = panel("label", {200, 300}, {160, 60}, frame);
    // Sits two levels below the frame, so a change to the frame has to reach it through the label.
    SceneObject* mark = panel("mark", {10, 20}, {30, 30}, label);
    // Stands outside the frame, so its geometry is also checked after changes that should leave it
    // alone.
    SceneObject* other = panel("other", {700, 700}, {100, 100});
    auto* scaler = canvasObject->getComponent<CanvasScaler>();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The changes add up: each case starts from the tree the one before it left, so their order
    // matters. Once the frame's rectangle is destroyed, frameRect no longer points to anything,
    // and no later case may use it.
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"the screen resized", [&] { app.platform().setWindowSize({720, 1280}); }},
        {"the scaler follows the height", [&] { scaler->setMatchWidthOrHeight(1); }},
        {"the scaler's reference changed", [&] { scaler->setReferenceResolution({800, 1600}); }},
        {"the scaler in constant pixels", [&] {
             scaler->setScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
             scaler->setScaleFactor(1.5f);
         }},
        {"the scaler disabled", [&] { scaler->setEnabled(false); }},
        {"the scaler enabled", [&] { scaler->setEnabled(true); }},
        {"the frame resized", [&] { frameRect->setSizeDelta({-40, 10}); }},
        {"the frame's anchors moved", [&] { frameRect->setAnchorMax({0.8f, 0.95f}); }},
        {"the frame's pivot moved", [&] { frameRect->setPivot({0, 1}); }},
        {"the frame moved", [&] { frameRect->setAnchoredPosition({12, -30}); }},
        {"the frame turned and scaled", [&] {
             // The turn fills the matrix entries that stay zero under plain moves and scales, so
             // those are compared as well.
             frame->transform().setLocalRotation(Quaternion::euler({0, 0, 15}));
             frame->transform().setLocalScale({1.25f, 0.8f, 1});
         }},
        {"the label moved by its transform", [&] { label->transform().setLocalPosition({-30, 44, 2}); }},
        {"the label's own offset", [&] { label->getComponent<RectTransform>()->setOffsetMax({90, 50}); }},
        {"the holder above the canvas moved", [&] { holder->transform().setLocalPosition({300, -200, 7}); }},
        {"the label moved to another panel", [&] { label->setParent(other, false); }},
        {"the label back in the frame", [&] { label->setParent(frame, true); }},
        {"a canvas on the holder", [&] { holder->addComponent<Canvas>(); }},
        {"the holder's canvas disabled", [&] { holder->getComponent<Canvas>()->setEnabled(false); }},
        {"the frame's rectangle destroyed", [&] { Object::destroyImmediate(frameRect); }},
        {"the root canvas disabled", [&] { canvas->setEnabled(false); }},
        {"the root canvas enabled", [&] { canvas->setEnabled(true); }},
        {"the label deactivated", [&] { label->setActive(false); }},
        {"the label reactivated", [&] { label->setActive(true); }},
        {"the whole tree deactivated", [&] { holder->setActive(false); }},
        {"the root canvas disabled while inactive", [&] { canvas->setEnabled(false); }},
        {"the tree reactivated", [&] { holder->setActive(true); }},
        {"the root canvas enabled again", [&] { canvas->setEnabled(true); }},
        {"the screen resized again", [&] { app.platform().setWindowSize({1080, 1920}); }},
        {"a frame passed", [&] { app.step(); }},
    };
    for (const Case& c : cases) {
        c.change();
        for (SceneObject* o : {label, mark, other}) {
            const auto* rt = o->getComponent<RectTransform>();
            // The first ask follows the change and may have to work the geometry out again; the
            // second finds nothing changed and must give the same bits.
            for (int again = 0; again < 2; ++again) {
                // Taken before the fresh one, because freshGeometry fits the canvas itself and
                // could otherwise hide an answer that was out of date.
                const RectGeometry got = rectGeometry(*rt);
                EXPECT_TRUE(sameBits(got, freshGeometry(*rt))) << c.what << ", " << o->name() << (again ? " asked again" : "");
            }
        }
    }
}

// The root canvas's rectangle and scale as a fit from scratch leaves them: the screen in canvas
// units at the factor its enabled scaler gives now (1 without one).
void expectFreshFit(const Canvas& root, const std::string& what) {
    const ScreenRect bounds = Device::screenBounds();
    const Vector2 screen{bounds.width, bounds.height};
    float factor = 1;
    // A disabled scaler counts the same as none at all, and the factor stays 1.
    if (const auto* scaler = root.getComponent<CanvasScaler>(); scaler && scaler->enabled())
        factor = scaler->scaleFactorFor(screen);
    const auto* rt = root.getComponent<RectTransform>();
    // A failed assertion leaves this function but not the test that called it, so the remaining
    // cases still run.
    ASSERT_NE(rt, nullptr) << what;
    auto same = [](Vector2 a, Vector2 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(same(rt->anchorMin(), {0, 0})) << what;
    EXPECT_TRUE(same(rt->anchorMax(), {0, 0})) << what;
    EXPECT_TRUE(same(rt->sizeDelta(), screen / factor)) << what;
    // With both anchors at the lower-left corner, the position is where the pivot lies on the
    // screen in pixels. On a 720 x 1280 screen a pivot of (0.25, 1) gives (180, 1280).
    EXPECT_TRUE(same(rt->anchoredPosition(), Vector2::scale(screen, rt->pivot()))) << what;
    // Depth is never scaled, so a z set from outside has to return to 1.
    const Vector3 scale = root.transform().localScale(), want{factor, factor, 1};
    EXPECT_EQ(std::memcmp(&scale, &want, sizeof scale), 0) << what;
}

// A root canvas keeps its factor while the screen and the setup stay; after every change to
// either, and to what it fits, the next fit leaves what a fit from scratch does.
TEST_F(CanvasTest, TheRootCanvasFitsTheScreenAfterEveryChangeAsAFitFromScratch) {
    auto* scaler = canvasObject->getComponent<CanvasScaler>();
    SceneObject* holder = SceneObject::create("holder");
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // These cases also build on one another: the canvas stays under the holder once moved there,
    // and switching the holder off and on is what makes it inactive and active again.
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"the screen resized", [&] { app.platform().setWindowSize({720, 1280}); }},
        {"the scaler follows the height", [&] { scaler->setMatchWidthOrHeight(1); }},
        {"the scaler's reference changed", [&] { scaler->setReferenceResolution({800, 1600}); }},
        {"the scaler in constant pixels", [&] {
             scaler->setScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
             scaler->setScaleFactor(1.5f);
         }},
        {"the scaler by the screen again", [&] { scaler->setScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize); }},
        {"the scaler disabled", [&] { scaler->setEnabled(false); }},
        {"the scaler enabled", [&] { scaler->setEnabled(true); }},
        {"the canvas's rectangle resized from outside", [&] {
             canvasObject->getComponent<RectTransform>()->setSizeDelta({10, 10});
         }},
        {"the canvas's rectangle moved from outside", [&] {
             canvasObject->getComponent<RectTransform>()->setAnchoredPosition({3, 4});
         }},
        {"the canvas's pivot moved", [&] { canvasObject->getComponent<RectTransform>()->setPivot({0.25f, 1}); }},
        {"the canvas's scale set from outside", [&] { canvasObject->transform().setLocalScale({2, 3, 4}); }},
        {"the canvas under another object", [&] { canvasObject->setParent(holder, false); }},
        {"the canvas deactivated", [&] { holder->setActive(false); }},
        {"the scaler disabled while inactive", [&] { scaler->setEnabled(false); }},
        {"the scaler enabled while inactive", [&] { scaler->setEnabled(true); }},
        {"the screen resized while inactive", [&] { app.platform().setWindowSize({1000, 1000}); }},
        {"the canvas reactivated", [&] { holder->setActive(true); }},
        {"the scaler destroyed", [&] { Object::destroyImmediate(scaler); }},
        {"a scaler added", [&] {
             // The lambdas hold the pointer by reference, so assigning it here replaces the one
             // whose scaler the case before destroyed.
             scaler = canvasObject->addComponent<CanvasScaler>();
             scaler->setReferenceResolution({500, 500});
         }},
        {"the canvas's rectangle destroyed", [&] { Object::destroyImmediate(canvasObject->getComponent<RectTransform>()); }},
        {"a rectangle added again", [&] { canvasObject->addComponent<RectTransform>(); }},
        {"a frame passed", [&] { app.step(); }},
    };
    for (const Case& c : cases) {
        c.change();
        // The frame's pass, and an ask for a rectangle's geometry, which fits the canvas first
        // (on an inactive canvas only the ask does).
        Canvas::forceUpdateCanvases();
        const auto* rt = canvasObject->getComponent<RectTransform>();
        // Between the case that destroys the rectangle and the one that adds a new one, there is
        // nothing to compare.
        if (!rt) continue;
        if (canvas->isActiveAndEnabled()) expectFreshFit(*canvas, std::string(c.what) + ", after the pass");
        // Called for its effect, the fit of the root canvas; the rectangle it returns is not
        // needed.
        localRect(*rt);
        expectFreshFit(*canvas, std::string(c.what) + ", after an ask");
    }
}

// A pass that finds every root fitted as it left them calls nothing; a canvas that becomes a root
// without its own rectangle or transform changing is still fitted by the next pass.
TEST_F(CanvasTest, ACanvasThatBecomesARootIsFittedByTheNextPass) {
    struct Case {
        const char* what;
        std::function<void(SceneObject& top, SceneObject& middle)> change;
    };
    const Case cases[] = {
        {"the canvas above disabled", [](SceneObject& top, SceneObject&) { top.getComponent<Canvas>()->setEnabled(false); }},
        {"the canvas above destroyed", [](SceneObject& top, SceneObject&) {
             Object::destroyImmediate(top.getComponent<Canvas>());
         }},
        {"taken out from under it", [](SceneObject&, SceneObject& middle) { middle.setParent(nullptr, false); }},
        {"its parent moved under a plain object", [](SceneObject&, SceneObject& middle) {
             middle.setParent(SceneObject::create("plain"), false);
         }},
    };
    for (const Case& c : cases) {
        SceneObject* top = SceneObject::create("top");
        top->addComponent<Canvas>();
        SceneObject* middle = SceneObject::create("middle", top);
        SceneObject* inner = SceneObject::create("inner", middle);
        auto* nested = inner->addComponent<Canvas>();
        // Gives the nested canvas a factor of its own to be fitted by once it becomes a root.
        inner->addComponent<CanvasScaler>()->setReferenceResolution({540, 960});
        // The second pass finds the roots as the first left them, so the change below is made with
        // nothing waiting to be fitted.
        for (int i = 0; i < 2; ++i) Canvas::forceUpdateCanvases();
        // Both this and the check after the change guard the setup: without a real step from
        // nested to root, the comparison would prove nothing.
        ASSERT_FALSE(nested->isRootCanvas()) << c.what;
        c.change(*top, *middle);
        ASSERT_TRUE(nested->isRootCanvas()) << c.what;
        Canvas::forceUpdateCanvases();
        expectFreshFit(*nested, c.what);
        // The fixture's own canvas stays a root throughout and must not lose its fit when another
        // one joins.
        expectFreshFit(*canvas, c.what);
        // Whatever the case left of the three, and the object it moved them under.
        const Handle<SceneObject> rest(middle->parent() && middle->parent() != top ? middle->parent() : middle);
        Object::destroyImmediate(top);
        if (rest) Object::destroyImmediate(rest.get());
    }
}

// A world cleared without callbacks (a test or the process ending) frees the roots the last pass
// kept as fitted; the next pass must not read them (AddressSanitizer tells a read of one).
TEST_F(CanvasTest, APassAfterTheWorldWasClearedReadsNoCanvasItKept) {
    // Two passes, so that the canvas is kept as a fitted root before the world is cleared.
    for (int i = 0; i < 2; ++i) Canvas::forceUpdateCanvases();
    // From here on the fixture's canvas and canvasObject point to freed objects, so the rest of
    // the test uses just what it creates itself.
    World::get().clear();
    Canvas::forceUpdateCanvases();
    SceneObject* after = SceneObject::create("after");
    auto* fresh = after->addComponent<Canvas>();
    Canvas::forceUpdateCanvases();
    expectFreshFit(*fresh, "a canvas made after the clear");
}

// A scaler that cannot give a factor says so at every fit, kept or not.
TEST_F(CanvasTest, AScalerWithoutAFactorWritesItsLineAtEveryFit) {
    canvasObject->getComponent<CanvasScaler>()->setReferenceResolution({0, 1920});
    // Starts after the reference is set, so the count covers the three passes and nothing before
    // them.
    LogCapture log;
    for (int i = 0; i < 3; ++i) Canvas::forceUpdateCanvases();
    EXPECT_EQ(log.count("positive"), 3);
    // With no usable factor the canvas falls back to 1, one unit to a pixel.
    EXPECT_EQ(canvasObject->transform().localScale(), (Vector3{1, 1, 1}));
}

}  // namespace
}  // namespace engine
