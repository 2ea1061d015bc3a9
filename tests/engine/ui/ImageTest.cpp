/*
 * Checks the geometry and sampling behind UI images: the rectangle or fan of points a partly
 * filled image covers, the size a sprite gives it, and the colours a raw image reads from its
 * texture. No pointer input or frames are involved; tests set properties and read the computed
 * shape straight back. One image is reused across a table of cases, so its settings carry over
 * until they are set again.
 */
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class ImageTest : public ::testing::Test, public UiFixture {};

TEST_F(ImageTest, AFilledImageShowsItsShareFromTheOriginAndKeepsTheSpriteAspect) {
    Image* bar = image("progress", {540, 960}, {400, 40});
    bar->setType(Image::Type::Filled);
    bar->setFillMethod(Image::FillMethod::Horizontal);
    struct Case {
        float amount;
        int origin;
        Rect want;  // in the image's own units, pivot at the centre
    };
    // Rectangles are x, y, width, height. A quarter of 400 is 100, starting at -200 from origin 0
    // and at 200 - 100 = 100 from origin 1. Amounts are clamped to 0..1, so 7 fills the whole bar
    // and -1 gives zero width.
    const Case cases[] = {
        {0.25f, 0, {-200, -20, 100, 40}}, {0.25f, 1, {100, -20, 100, 40}},
        {7, 0, {-200, -20, 400, 40}},     {-1, 0, {-200, -20, 0, 40}},
    };
    for (const auto& c : cases) {
        bar->setFillOrigin(c.origin);
        bar->setFillAmount(c.amount);
        EXPECT_EQ(bar->filledRect(), c.want) << c.amount << " from " << c.origin;
    }
    // NaN fails ordinary comparisons, so it can slip through a simple clamp. It has to become 0
    // here.
    bar->setFillAmount(std::nanf(""));
    EXPECT_EQ(bar->fillAmount(), 0);
    bar->setFillMethod(Image::FillMethod::Vertical);
    bar->setFillOrigin(1);
    bar->setFillAmount(0.5f);
    // Half of the height of 40, measured from the top: y runs from 0 to 20.
    EXPECT_EQ(bar->filledRect(), (Rect{-200, 0, 400, 20}));

    Image* icon = image("icon", {100, 100}, {200, 100});
    icon->setSprite(Sprite::makeShape("skin", Sprite::Shape::Ellipse, {50, 50}));
    icon->setPreserveAspect(true);
    // A square sprite in a 200 x 100 rectangle is limited by the height, which gives 100 x 100
    // around the pivot.
    EXPECT_EQ(icon->drawnRect(), (Rect{-50, -50, 100, 100}));
    icon->setNativeSize();
    EXPECT_EQ(localRect(icon->rectTransform()).size(), (Vector2{50, 50}));
    EXPECT_FLOAT_EQ(icon->preferredWidth(), 50);
}

// A 200 x 100 gauge, pivot in the middle: its corners are (-100, -50) and (100, 50).
TEST_F(ImageTest, ARadialFillTurnsFromItsOriginThroughItsShareOfTheSweep) {
    Image* gauge = image("gauge", {540, 960}, {200, 100});
    gauge->setType(Image::Type::Filled);
    using M = Image::FillMethod;
    struct Case {
        std::string what;
        M method;
        int origin;
        bool clockwise;
        float amount;
        std::vector<Vector2> want;
    };
    // The first point is the centre of the turn, and the rest follow the outline. Angles are
    // measured as if the rectangle were a square, so an eighth of a turn from the bottom lands
    // exactly on a corner. For 0.3 from the top, 108 degrees is 18 past the right side: 50 * tan
    // 18 = 16.246 below the middle. For a third of 90 degrees, 200 * tan 30 = 115.470 from -100
    // gives 15.470.
    const Case cases[] = {
        {"360 from the bottom, a quarter clockwise", M::Radial360, 0, true, 0.25f, {{0, 0}, {0, -50}, {-100, -50}, {-100, 0}}},
        {"360 from the bottom, an eighth anticlockwise", M::Radial360, 0, false, 0.125f, {{0, 0}, {0, -50}, {100, -50}}},
        {"360 from the top, 0.3 clockwise", M::Radial360, 2, true, 0.3f, {{0, 0}, {0, 50}, {100, 50}, {100, -16.2460f}}},
        {"360 whole, from the right", M::Radial360, 3, true, 1,
         {{0, 0}, {100, 0}, {100, -50}, {-100, -50}, {-100, 50}, {100, 50}, {100, 0}}},
        {"180 on the bottom edge, half clockwise", M::Radial180, 0, true, 0.5f, {{0, -50}, {-100, -50}, {-100, 50}, {0, 50}}},
        {"180 on the left edge, whole anticlockwise", M::Radial180, 1, false, 1,
         {{-100, 0}, {-100, -50}, {100, -50}, {100, 50}, {-100, 50}}},
        {"90 about the lower left, a third clockwise", M::Radial90, 0, true, 1.0f / 3, {{-100, -50}, {-100, 50}, {15.4701f, 50}}},
        {"90 about the upper right, half anticlockwise", M::Radial90, 2, false, 0.5f, {{100, 50}, {-100, 50}, {-100, -50}}},
        {"nothing filled", M::Radial360, 0, true, 0, {}},
    };
    for (const auto& c : cases) {
        // All four settings are written for each case, since the gauge still holds those of the
        // case before.
        gauge->setFillMethod(c.method);
        gauge->setFillOrigin(c.origin);
        gauge->setFillClockwise(c.clockwise);
        gauge->setFillAmount(c.amount);
        std::vector<Vector2> got = gauge->filledFan();
        // An assertion that ends the test, because the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.want[i].x, 1e-3) << c.what << ", point " << i;
            EXPECT_NEAR(got[i].y, c.want[i].y, 1e-3) << c.what << ", point " << i;
        }
    }

    // Other fills are the corners of their filled rectangle.
    gauge->setFillMethod(Image::FillMethod::Horizontal);
    gauge->setFillOrigin(0);
    gauge->setFillAmount(0.25f);
    // A quarter of 200 is 50, so x runs from -100 to -50. The four corners go anticlockwise from
    // the lower left, with no centre point in front.
    EXPECT_EQ(gauge->filledFan(), (std::vector<Vector2>{{-100, -50}, {-50, -50}, {-50, 50}, {-100, 50}}));
    gauge->setType(Image::Type::Simple);
    EXPECT_EQ(gauge->filledFan().size(), 4u);
}

TEST_F(ImageTest, SpritesAreRectanglesOfATextureAndRawImagesSampleTheirTexture) {
    auto texture = Texture::create(1, 9, "gradient");
    // Blue in the bottom row, red in the top one. The divisor is 8, not 9, so that the last row
    // reaches exactly 1.
    for (int y = 0; y < 9; ++y) texture->setPixel(0, y, {y / 8.0f, 0, 1 - y / 8.0f, 1});
    texture->setFilterMode(FilterMode::Point);
    texture->setWrapMode(TextureWrapMode::Clamp);
    auto sprite = Sprite::fromTexture("top half", texture, {0, 4, 1, 5});
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->size, (Vector2{1, 5}));
    LogCapture log;
    // This rectangle starts beyond the one-pixel width, so the sprite falls back to the whole
    // texture, while a null texture gives no sprite. Each logs one message, which makes the two
    // counted below.
    EXPECT_EQ(Sprite::fromTexture("outside", texture, {5, 5, 2, 2})->textureRect, (Rect{0, 0, 1, 9}));
    EXPECT_EQ(Sprite::fromTexture("none", nullptr), nullptr);
    EXPECT_EQ(log.count("Sprite"), 2);

    auto* background = SceneObject::create("background", canvasObject)->addComponent<RawImage>();
    background->setTexture(texture);
    background->setColor({1, 1, 1, 0.5f});
    // Over nine rows, 0.01 falls in row 0 and 0.99 in row 8. Point filtering reads a single pixel,
    // so the colours come out unblended; the alpha of 0.5 is the image's colour multiplied in.
    Color bottom = background->colorAt({0.5f, 0.01f});
    Color top = background->colorAt({0.5f, 0.99f});
    EXPECT_FLOAT_EQ(bottom.b, 1);
    EXPECT_FLOAT_EQ(top.r, 1);
    EXPECT_FLOAT_EQ(top.a, 0.5f);
    background->setNativeSize();
    EXPECT_EQ(localRect(background->rectTransform()).size(), (Vector2{1, 9}));
}

}  // namespace
}  // namespace engine
