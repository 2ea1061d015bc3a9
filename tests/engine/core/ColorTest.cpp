/*
 * Checks colour arithmetic and conversion against tables of known results: blending, RGB to HSV
 * and back, rounding to bytes, and hex text in both directions. Float results go through one
 * helper with a small tolerance, while byte colours must match exactly. The tests share no state,
 * so their order does not matter.
 */
#include "engine/core/HtmlColor.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine {
namespace {

// A failed check reports this helper's line, so `what` tells which case it was. The checks are
// non-fatal, so one run shows every channel that is off.
void expectColor(Color got, Color want, const std::string& what, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

TEST(Color, LerpClampsItsFactorAndTheUnclampedOneOvershoots) {
    const Color a{0, 0.2f, 1, 0}, b{1, 0.4f, 0, 1};
    expectColor(Color::lerp(a, b, 0.5f), {0.5f, 0.3f, 0.5f, 0.5f}, "middle");
    expectColor(Color::lerp(a, b, -1), a, "below 0");
    expectColor(Color::lerp(a, b, 7), b, "above 1");
    // Factor 2 goes as far again past b: green is 0.2 + 2 * 0.2 = 0.6 and blue is 1 - 2 = -1, so
    // the result is not held to 0..1 either.
    expectColor(Color::lerpUnclamped(a, b, 2), {2, 0.6f, -1, 2}, "unclamped");
}

TEST(Color, HsvRoundTripsAndKeepsValuesAboveOne) {
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // Hue is a fraction of a turn. Orange lies halfway through the first sixth, 0.5 / 6 = 1/12;
    // grey has no hue, which reads as 0; the last row has saturation (2 - 1) / 2 = 0.5.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0, 1, 1},
        {{0, 1, 0, 1}, 1 / 3.0f, 1, 1},
        {{0, 0, 1, 1}, 2 / 3.0f, 1, 1},
        {{1, 0, 1, 1}, 5 / 6.0f, 1, 1},
        {{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.5f},
        {{1, 0.5f, 0, 1}, 1 / 12.0f, 1, 1},
        {{2, 1, 1, 1}, 0, 0.5f, 2},  // an over-bright colour
    };
    for (const auto& c : cases) {
        float h, s, v;
        Color::rgbToHsv(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        expectColor(Color::hsvToRgb(h, s, v), c.rgb, "round trip");
    }
    // The finished channels are clamped, not the value going in: (2, 1, 1) becomes white, where a
    // value cut to 1 first would give (1, 0.5, 0.5).
    expectColor(Color::hsvToRgb(0, 0.5f, 2, false), {1, 1, 1, 1}, "clamped without hdr");
    expectColor(Color::hsvToRgb(1.25f, 1, 1), Color::hsvToRgb(0.25f, 1, 1), "hue past one turn");
    expectColor(Color::hsvToRgb(-0.75f, 1, 1), Color::hsvToRgb(0.25f, 1, 1), "negative hue");
    expectColor(Color::hsvToRgb(1, 1, 1), Color::red(), "hue one is red again");
    expectColor(Color::hsvToRgb(NAN, 1, 1), Color::red(), "hue NaN");
}

TEST(Color, ShiftingTheHueOfRedKeepsSaturationAndValue) {
    // The game's warning flash: a hue step on red, saturation and value kept.
    float h, s, v;
    Color::rgbToHsv({1, 0, 0, 1}, h, s, v);
    // Red has hue 0, and within the first sixth of the turn only green rises: 0.085 * 6 = 0.51.
    Color bright = Color::hsvToRgb(h + 0.085f, s, v);
    expectColor(bright, {1, 0.51f, 0, 1}, "hue 0.085", 1e-4f);
}

TEST(Color32, QuantisesWithHalvesToEvenAndReadsBack) {
    struct Case {
        float in;
        uint8_t want;
    };
    // 0.5 * 255 = 127.5 goes to the even 128, and 2.5 goes down to 2 where rounding halves up
    // would give 3. Out-of-range input clamps and NaN becomes 0.
    const Case cases[] = {{0, 0}, {1, 255}, {0.5f, 128}, {-3, 0}, {4, 255}, {NAN, 0},
                          {1.5f / 255.0f, 2}, {2.5f / 255.0f, 2}, {0.2f, 51}};
    for (const auto& c : cases) {
        Color32 q = Color32::from({c.in, c.in, c.in, c.in});
        EXPECT_EQ(q, (Color32{c.want, c.want, c.want, c.want})) << c.in;
    }
    expectColor(Color32{255, 0, 51, 128}.toColor(), {1, 0, 0.2f, 128 / 255.0f}, "to float");
}

TEST(HtmlColor, ParsesHexFormsAndNamesAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool ok;
        Color32 want;
    };
    // Short forms double each digit, so the 8 in #F80 is 0x88 = 136. Names ignore case;
    // surrounding spaces or a missing # make the text invalid.
    const Case cases[] = {
        {"#FF8800", true, {255, 136, 0, 255}},
        {"#ff880080", true, {255, 136, 0, 128}},
        {"#F80", true, {255, 136, 0, 255}},
        {"#F808", true, {255, 136, 0, 136}},
        {"#22CCFF", true, {34, 204, 255, 255}},
        {"red", true, {255, 0, 0, 255}},
        {"Orange", true, {255, 165, 0, 255}},
        {"GREY", true, {128, 128, 128, 255}},
        {"lightblue", true, {173, 216, 230, 255}},
        {"", false, {}},
        {"#", false, {}},
        {"#12345", false, {}},
        {"#1234567", false, {}},
        {"#GG0000", false, {}},
        {"FF8800", false, {}},
        {" #FF8800", false, {}},
        {"#FF8800 ", false, {}},
        {"0xFF8800", false, {}},
        {"rose", false, {}},
    };
    for (const auto& c : cases) {
        auto got = parseHtmlColor32(c.text);
        // Fatal, because the check below dereferences the result, which must not happen on an
        // empty optional.
        ASSERT_EQ(got.has_value(), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(*got, c.want) << c.text;
        }
    }
    expectColor(*parseHtmlColor("#FF000080"), {1, 0, 0, 128 / 255.0f}, "float form");
}

TEST(HtmlColor, WritesUpperCaseHexWithOrWithoutAlpha) {
    EXPECT_EQ(htmlColorString(Color32{255, 136, 0, 255}), "FF8800FF");
    EXPECT_EQ(htmlColorString(Color32{10, 11, 12, 13}, false), "0A0B0C");
    EXPECT_EQ(htmlColorString(Color{1, 0.5f, 0, 1}), "FF8000FF");
    // The written form has no leading #, so one is added before parsing it back.
    EXPECT_EQ(*parseHtmlColor32("#" + htmlColorString(Color32{1, 2, 3, 4})), (Color32{1, 2, 3, 4}));
}

}  // namespace
}  // namespace engine
