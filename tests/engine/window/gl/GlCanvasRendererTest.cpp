/*
 * Draws small UI scenes in a window and reads single pixels back to check what the canvas renderer
 * put there. The fixture supplies a black camera background and a root canvas; the tests add
 * panels in canvas units, get a frame from drawn(), and turn canvas points into pixels for the
 * comparison. Black therefore means that nothing was drawn at a point. The last test needs no
 * window: it checks the polygon behind radial fills directly, with two small geometry helpers.
 */
#include "engine/window/gl/GlCanvasRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "tests/engine/window/support/WindowFixture.h"

namespace engine::testing {
namespace {

class GlCanvasRendererTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before anything uses the window.
        if (IsSkipped() || HasFatalFailure()) return;
        camera(Color::black());
        root = canvas();
    }
    // Centre and size are in canvas units, and the centre counts from the parent's lower left
    // corner. Without a parent the image goes on the root canvas.
    Image* image(Vector2 centre, Vector2 size, Color color, SceneObject* parent = nullptr) {
        auto* i = panel(parent ? parent : root, centre, size, "Image")->addComponent<Image>();
        i->setColor(color);
        return i;
    }
    Color32 pixel(const Texture& frame, Vector2 canvasPoint) { return at(frame, toPixels(canvasPoint)); }

    SceneObject* root = nullptr;
};

TEST_F(GlCanvasRendererTest, ImagesFillTheirRectanglesLaterSiblingsOnTop) {
    image({300, 500}, {400, 400}, Color::red());
    image({500, 500}, {400, 400}, Color::green());
    auto frame = drawn();
    // Red covers x from 100 to 500 and green from 300 to 700, both between y 300 and 700. So x =
    // 200 is red alone, 400 lies in the overlap, and the last two points are outside both.
    EXPECT_TRUE(near(pixel(*frame, {200, 500}), Color::red(), 0));
    EXPECT_TRUE(near(pixel(*frame, {400, 500}), Color::green(), 0)) << "the later sibling covers the earlier";
    EXPECT_TRUE(near(pixel(*frame, {900, 500}), Color::black(), 0));
    EXPECT_TRUE(near(pixel(*frame, {300, 800}), Color::black(), 0));
}

TEST_F(GlCanvasRendererTest, CanvasesDrawInSortOrder) {
    // This canvas is made after the root canvas, so creation order alone would put its red image
    // in front.
    SceneObject* behind = canvas(-5);
    image({540, 960}, {400, 400}, Color::blue());
    image({540, 960}, {400, 400}, Color::red(), behind);
    EXPECT_TRUE(near(pixel(*drawn(), {540, 960}), Color::blue(), 0)) << "the higher order is in front, made later or not";
}

TEST_F(GlCanvasRendererTest, CodeMadeShapesAreCutToTheirOutline) {
    Image* ellipse = image({300, 400}, {400, 400}, Color::white());
    ellipse->setSprite(Sprite::makeShape("Dot", Sprite::Shape::Ellipse, {100, 100}, Color::yellow()));
    Image* rounded = image({780, 400}, {400, 400}, Color::white());
    // The shape is copied into a sprite of its own so that its corner radius can be changed.
    auto round = std::make_shared<Sprite>(*Sprite::makeShape("Pill", Sprite::Shape::RoundedRectangle, {100, 100}));
    round->cornerRadius = 100;
    rounded->setSprite(round);
    auto frame = drawn();
    EXPECT_TRUE(near(pixel(*frame, {300, 400}), Color::yellow(), 0)) << "the sprite's colour tints the shape";
    // The circle has radius 200 around (300, 400). This point is 190 away on both axes, about 269
    // in all, so it is outside, while (300, 210) below is 190 away and inside.
    EXPECT_TRUE(near(pixel(*frame, {110, 210}), Color::black(), 0)) << "the ellipse leaves its corners";
    EXPECT_TRUE(near(pixel(*frame, {300, 210}), Color::yellow(), 8)) << "and reaches its edges";
    EXPECT_TRUE(near(pixel(*frame, {590, 210}), Color::black(), 0)) << "the rounded corner is cut";
    EXPECT_TRUE(near(pixel(*frame, {780, 210}), Color::white(), 8));
}

TEST_F(GlCanvasRendererTest, FilledImagesShowTheirAmount) {
    Image* bar = image({540, 400}, {800, 100}, Color::green());
    bar->setType(Image::Type::Filled);
    bar->setFillMethod(Image::FillMethod::Horizontal);
    bar->setFillAmount(0.25f);
    Image* dial = image({540, 1200}, {400, 400}, Color::red());
    dial->setType(Image::Type::Filled);
    dial->setFillMethod(Image::FillMethod::Radial360);
    dial->setFillOrigin(2);  // from the top
    dial->setFillAmount(0.25f);
    auto frame = drawn();
    // The bar spans x from 140 to 940, and a quarter of 800 units ends at 340: 200 is filled and
    // 600 is not.
    EXPECT_TRUE(near(pixel(*frame, {200, 400}), Color::green(), 0));
    EXPECT_TRUE(near(pixel(*frame, {600, 400}), Color::black(), 0)) << "three quarters of the bar are empty";
    // Clockwise from the top: the upper right quarter.
    EXPECT_TRUE(near(pixel(*frame, {640, 1300}), Color::red(), 0));
    EXPECT_TRUE(near(pixel(*frame, {440, 1300}), Color::black(), 0));
    EXPECT_TRUE(near(pixel(*frame, {640, 1100}), Color::black(), 0));
}

TEST_F(GlCanvasRendererTest, RawImagesShowTheirTextureBottomRowAtTheBottom) {
    // With nine rows, row 0 is pure red, row 8 pure blue and row 4 exactly halfway. Clamping keeps
    // the first and last rows from blending into each other at the edges.
    auto gradient = Texture::create(1, 9, "Gradient");
    gradient->setWrapMode(TextureWrapMode::Clamp);
    for (int y = 0; y < 9; ++y) gradient->setPixel(0, y, Color::lerp(Color::red(), Color::blue(), y / 8.0f));
    gradient->apply();
    auto* raw = panel(root, {540, 960}, {1080, 1920})->addComponent<RawImage>();
    raw->setTexture(gradient);
    auto frame = drawn();
    EXPECT_TRUE(near(at(*frame, {135, 0}), Color::red(), 12));
    EXPECT_TRUE(near(at(*frame, {135, kHeight - 1}), Color::blue(), 12));
    EXPECT_TRUE(near(at(*frame, {135, kHeight / 2}), {0.5f, 0, 0.5f, 1}, 12));

    // Pixels set without apply() are not taken yet.
    gradient->setPixel(0, 0, Color::green());
    EXPECT_TRUE(near(at(*drawn(), {135, 0}), Color::red(), 12));
    gradient->apply();
    EXPECT_TRUE(near(at(*drawn(), {135, 0}), Color::green(), 12));
}

TEST_F(GlCanvasRendererTest, GroupAlphaBlendsWhatIsBelowIt) {
    SceneObject* group = panel(root, {540, 960}, {1080, 1920}, "Group");
    auto* canvasGroup = group->addComponent<CanvasGroup>();
    canvasGroup->setAlpha(0.5f);
    image({540, 960}, {400, 400}, Color::white(), group);
    // White at half alpha over black gives mid grey. The alpha is set on the group and the image
    // is its child, so it has to be passed down.
    EXPECT_TRUE(near(pixel(*drawn(), {540, 960}), Color::gray(), 2));
    canvasGroup->setAlpha(0);
    EXPECT_TRUE(near(pixel(*drawn(), {540, 960}), Color::black(), 0));
}

TEST_F(GlCanvasRendererTest, RectangleMasksClipWhatIsBelowThem) {
    SceneObject* viewport = panel(root, {540, 960}, {400, 400}, "Viewport");
    viewport->addComponent<RectMask>();
    // The centre is relative to the viewport, so the image is centred on it and reaches from x 40
    // to 1040, well past the mask's 340 to 740. Both black points below lie inside the image but
    // outside the mask.
    image({200, 200}, {1000, 1000}, Color::green(), viewport);
    auto frame = drawn();
    EXPECT_TRUE(near(pixel(*frame, {540, 960}), Color::green(), 0));
    EXPECT_TRUE(near(pixel(*frame, {300, 960}), Color::black(), 0)) << "outside the mask";
    EXPECT_TRUE(near(pixel(*frame, {540, 700}), Color::black(), 0));
}

TEST_F(GlCanvasRendererTest, TextInkLiesWhereTheUiMeasuredIt) {
    auto* text = panel(root, {540, 960}, {1000, 300}, "Label")->addComponent<Text>();
    text->setText("Hello");
    text->setFontSize(160);
    text->setAlignment(TextAnchor::MiddleCenter);
    auto frame = drawn();
    const std::vector<Text::Line> lines = text->lines();
    ASSERT_EQ(lines.size(), 1u);
    // The rectangle's left edge is at canvas x 40.
    const float left = toPixels({40 + lines[0].x, 0}).x;
    const float right = toPixels({40 + lines[0].x + lines[0].width, 0}).x;
    // The start values lie outside the frame on opposite sides, so the first lit pixel replaces
    // both, and inkRight stays at -1 if there is none.
    int inkLeft = kWidth, inkRight = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (frame->getPixel32(x, y).r > 128) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_GE(inkRight, 0) << "the text drew nothing";
    // The ink may stray two pixels beyond the measured line on either side, and must fill more
    // than 85 percent of it, so text drawn too small fails as well.
    EXPECT_GE(inkLeft, left - 2);
    EXPECT_LE(inkRight, right + 2);
    EXPECT_GT(inkRight - inkLeft, (right - left) * 0.85f) << "the ink spans the measured width";
}

TEST_F(GlCanvasRendererTest, RichTextColoursItsRuns) {
    auto* text = panel(root, {540, 960}, {1000, 300}, "Label")->addComponent<Text>();
    // The colour tag overrides the text's green for its own run, and the bold run has no colour
    // tag and stays green.
    text->setText("<color=#ff0000>RRR</color><b>GGG</b>");
    text->setFontSize(160);
    text->setColor(Color::green());
    auto frame = drawn();
    int red = 0, green = 0;
    for (const Color32& p : frame->pixels32()) {
        // The narrow limits leave out the darker pixels at the letters' edges and count only
        // clearly red or green ones.
        if (p.r > 200 && p.g < 40) ++red;
        if (p.g > 200 && p.r < 40) ++green;
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
}

// The fan's area, by the shoelace formula.
float area(const std::vector<Vector2>& fan) {
    float sum = 0;
    // Every triangle shares corner 0. Writing i + 1 < size() rather than subtracting from the
    // unsigned size keeps an empty fan at area 0, and the absolute value makes either winding
    // count.
    for (size_t i = 1; i + 1 < fan.size(); ++i) {
        const Vector2 a = fan[i] - fan[0], b = fan[i + 1] - fan[0];
        sum += a.x * b.y - a.y * b.x;
    }
    return std::abs(sum) * 0.5f;
}

// This is the mean of the corners, not the true centre of the area, which is close enough to tell
// one side from another. The fan must not be empty.
Vector2 centroid(const std::vector<Vector2>& fan) {
    Vector2 c;
    for (Vector2 p : fan) c += p;
    return c / static_cast<float>(fan.size());
}

TEST(RadialFillFan, CoversTheAmountFromItsOriginInItsDirection) {
    struct Case {
        float sweep;
        int origin;
        bool clockwise;
        float amount;
        float area;
        Vector2 inside;  // a point the fill covers
    };
    // The fan lies in a unit square with y upwards. Area equals amount here because each fill ends
    // on a line of symmetry; a sixteenth of a turn from the bottom would cover about 0.052 of the
    // square, not 0.0625.
    const Case cases[] = {
        {360, 0, true, 0.25f, 0.25f, {0.25f, 0.25f}},   // from the bottom towards the left
        {360, 0, false, 0.25f, 0.25f, {0.75f, 0.25f}},  // from the bottom towards the right
        {360, 2, true, 0.5f, 0.5f, {0.75f, 0.5f}},      // from the top, the right half
        {360, 1, true, 0.125f, 0.125f, {0.1f, 0.6f}},   // from the left, an eighth upwards
        {360, 0, true, 1, 1, {0.9f, 0.9f}},
        {90, 0, true, 0.5f, 0.5f, {0.25f, 0.75f}},      // from the lower-left corner, the upper triangle
        {90, 2, true, 0.5f, 0.5f, {0.75f, 0.25f}},      // from the upper-right corner, the lower triangle
        {180, 0, true, 0.5f, 0.5f, {0.25f, 0.5f}},      // from the bottom edge, the left half
        {180, 3, true, 1, 1, {0.1f, 0.1f}},
        {360, 0, true, 0, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sweep << " origin " << c.origin << (c.clockwise ? " cw " : " ccw ")
                                          << c.amount);
        const std::vector<Vector2> fan = radialFillFan(c.sweep, c.origin, c.clockwise, c.amount);
        EXPECT_NEAR(area(fan), c.area, 1e-4);
        for (Vector2 p : fan) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 1);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.y, 1);
        }
        // A full or empty fill has no side to check, so the inside point of those cases goes
        // unused.
        if (c.area > 0 && c.area < 1) {
            const Vector2 m = centroid(fan);
            // In the first case the corners average to (0.25, 0.25). The same quarter turned the
            // other way would average to (0.75, 0.25), which is 0.5 off and fails.
            EXPECT_LT(Vector2::distance(m, c.inside), 0.35f) << "the fill lies on the wrong side";
        }
    }
}

}  // namespace
}  // namespace engine::testing
