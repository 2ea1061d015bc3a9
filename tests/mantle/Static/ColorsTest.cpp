/*
 * Checks the colour helpers on 8-bit RGBA values, mostly through their hex text. Rounding is the
 * point to watch: the helpers that scale or average bytes drop the fraction, while those that
 * quantise a float colour round halves to the even byte. Alpha is carried through by the value and
 * grey operations, but rebuilding a colour from its hue makes it opaque. Results that would leave
 * the range of a byte are clamped.
 */
#include "mantle/Static/Colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/random/Random.h"

using namespace Larkspan::Mantle;

namespace {
// Turns a colour into hex text so that a failed comparison prints something readable.
std::string show(Color32 c) { return Colors::ToHex(c); }
}  // namespace

TEST(Colors, NamedColoursAndTheirHex) {
    struct Case {
        Color32 c;
        const char* hex;
    };
    // None and Clear are both fully transparent but differ in their colour bytes, which is why
    // IsDefault below holds for None and not for Clear.
    const Case cases[] = {{Colors::None, "00000000"},       {Colors::Clear, "FFFFFF00"},   {Colors::Gray, "888888FF"},
                          {Colors::Orange, "FF8800FF"},     {Colors::Background, "2C2A2ADB"}, {Colors::Pending, "83428399"},
                          {Colors::Comment, "57A64AFF"},    {Colors::Info, "2C8FAB99"}};
    for (const Case& c : cases) EXPECT_EQ(Colors::ToHex(c.c), c.hex);
    EXPECT_EQ(Colors::ToHex(Colors::Orange, "#"), "#FF8800FF");
    EXPECT_TRUE(Colors::IsClear(Colors::Clear));
    EXPECT_FALSE(Colors::IsClear(Colors::Black));
    EXPECT_FALSE(Colors::IsDefault(Colors::Clear));
    EXPECT_TRUE(Colors::IsDefault(Colors::None));
    // Red sits in the highest byte and alpha in the lowest, so a strong red sets the sign bit and
    // the signed result is negative.
    EXPECT_EQ(static_cast<uint32_t>(Colors::ToInt32(Colors::Red)), 0xFF0000FFu);
    EXPECT_LT(Colors::ToInt32(Colors::Red), 0);
    EXPECT_EQ(Colors::FromInt32(Colors::ToInt32(Colors::Pending)), Colors::Pending);
}

TEST(Colors, AlphaSteps) {
    struct Case {
        uint8_t alpha;
        Color32 (*op)(Color32);
        uint8_t expected;
    };
    // One step is 40 and stops at the ends of the byte: 215 + 40 = 255, and 41 - 40 = 1.
    const Case cases[] = {{215, Colors::AlphaBump, 255}, {214, Colors::AlphaBump, 254},
                          {40, Colors::AlphaWash, 0},    {41, Colors::AlphaWash, 1}};
    for (const Case& c : cases) EXPECT_EQ(c.op(Color32{1, 2, 3, c.alpha}).a, c.expected) << int(c.alpha);
    // The second argument counts steps: 100 - 2 * 40 = 20, and below it 100 + 4 * 40 = 260 is held
    // at 255.
    EXPECT_EQ(Colors::AlphaWash(Color32{0, 0, 0, 100}, 2).a, 20);
    EXPECT_EQ(Colors::AlphaBump(Color32{0, 0, 0, 100}, 4).a, 255);
    // 0.5 * 255 = 127.5 is cut to 127, not rounded.
    EXPECT_EQ(Colors::Alpha(Colors::White, 0.5f).a, 127);
    EXPECT_EQ(Colors::AlphaInverted(Color32{0, 0, 0, 200}).a, 55);
}

TEST(Colors, ValueScaling) {
    EXPECT_FLOAT_EQ(Colors::Value(Color32{10, 200, 30, 255}), 200.0f / 255.0f);
    // Black has no largest channel to scale up, so it stays black whatever value is asked for.
    EXPECT_EQ(Colors::WithValue(Colors::Black, 1), Colors::Black);
    // The largest channel goes to 255 and the others follow in proportion: 50 * 2.55 = 127.5, cut
    // to 127.
    EXPECT_EQ(show(Colors::WithValue(Color32{100, 50, 0, 9}, 1)), show(Color32{255, 127, 0, 9}));
    // Channels are clamped one by one, 400 to 255 and 200 as it is, so the proportions between
    // them can change.
    EXPECT_EQ(show(Colors::MultValue(Color32{200, 100, 0, 77}, 2)), show(Color32{255, 200, 0, 77}));
    // Unlike WithValue, this turns black into white, with the alpha of 30 kept.
    EXPECT_EQ(show(Colors::ValueInverted(Color32{0, 0, 0, 30})), show(Color32{255, 255, 255, 30}));
    EXPECT_EQ(show(Colors::ValueInverted(Color32{255, 0, 0, 255})), show(Color32{0, 0, 0, 255}));
    EXPECT_EQ(show(Colors::Average(Color32{255, 0, 1, 255}, Color32{0, 0, 2, 0})), show(Color32{127, 0, 1, 127}));
    EXPECT_EQ(show(Colors::Grayscaled(Color32{30, 60, 91, 7})), show(Color32{60, 60, 60, 7}));
    // The mean is 30 and the amount goes halfway there: 0 becomes 15 and 90 becomes 60.
    EXPECT_EQ(show(Colors::Grayscaled(Color32{0, 0, 90, 7}, 0.5f)), show(Color32{15, 15, 60, 7}));
}

TEST(Colors, HueAndHsv) {
    struct Case {
        Color32 c;
        float hue;
    };
    // Greys have no hue of their own and report 0, the same as red.
    const Case cases[] = {{Colors::Red, 0},   {Colors::Green, 120}, {Colors::Blue, 240},
                          {Color32{255, 0, 255, 255}, 300}, {Colors::Gray, 0}, {Colors::White, 0}};
    for (const Case& c : cases) EXPECT_NEAR(Colors::Hue(c.c), c.hue, 1e-3) << show(c.c);
    EXPECT_EQ(show(Colors::Complement(Colors::Red)), show(Colors::Cyan));
    // Hues outside the circle wrap round, so -90 and 270 are one angle.
    EXPECT_EQ(show(Colors::FromHSV(-90, 1, 1)), show(Colors::FromHSV(270, 1, 1)));
    EXPECT_EQ(show(Colors::FromHSV(270, 1, 1)), show(Color32{128, 0, 255, 255})) << "127.5 quantises to even";
    EXPECT_EQ(Colors::WithHue(Color32{255, 0, 0, 10}, 120).a, 255) << "opaque";
    const Color32 fg = Colors::NiceForegroundFor(Colors::Black);
    EXPECT_GT(Colors::Value(fg), 0.4f) << "a dark background gets a lighter foreground";
    EXPECT_LT(Colors::Value(Colors::NiceForegroundFor(Colors::White)), 0.6f);
}

TEST(Colors, LuminanceAndRandom) {
    EXPECT_FLOAT_EQ(Colors::PerceivedLuminance(Colors::White), 1.0f);
    EXPECT_FLOAT_EQ(Colors::PerceivedLuminance(Colors::Black), 0.0f);
    EXPECT_NEAR(Colors::PerceivedLuminanceHQ(Colors::White), 1.0f, 1e-6);
    // A fixed seed makes the hundred draws repeat from run to run.
    engine::Random::seed(9);
    for (int i = 0; i < 100; ++i) {
        const Color32 c = Colors::RandomDark();
        EXPECT_EQ(c.a, 255);
        for (uint8_t ch : {c.r, c.g, c.b}) {
            EXPECT_GE(ch, 22);
            EXPECT_LE(ch, 133);
        }
        const Color32 g = Colors::RandomGray();
        EXPECT_EQ(g.r, g.g);
        EXPECT_EQ(g.g, g.b);
    }
}

TEST(Colors, HexParsingThroughTheParser) {
    // Missing text yields the fallback colour, which is magenta unless the caller names another.
    EXPECT_EQ(show(Colors::FromHex(std::nullopt)), show(Color32{255, 0, 255, 255}));
    EXPECT_EQ(show(Colors::FromHex(std::nullopt, Colors::Blue)), show(Colors::Blue));
    // Six digits after an optional "#" are enough; the alpha is then 255.
    EXPECT_EQ(show(Colors::FromHex(std::string("#FF8800"))), show(Colors::Orange));
    Color32 c;
    EXPECT_TRUE(Colors::TryParse(std::string("2C8FAB99"), c));
    EXPECT_EQ(c, Colors::Info);
    EXPECT_FALSE(Colors::TryParse(std::string("x"), c));
}

TEST(Colors, QuantizedFloatColoursRoundHalvesToEvenAndClamp) {
    struct Case {
        engine::Color c;
        const char* hex;
    };
    // The second case covers the bad inputs: below 0 gives 00, above 1 gives FF, and NaN gives 00.
    const Case cases[] = {
        {{0.3f, 0.5f, 0.7f, 0.1f}, "4C80B21A"},  // 76.5, 127.5, 178.5 and 25.5 go to the even byte
        {{-0.2f, 1.7f, std::nanf(""), 1.0f}, "00FF00FF"},
        {{0.0f, 0.0f, 0.0f, 0.0f}, "00000000"},
        {{1.0f, 1.0f, 1.0f}, "FFFFFFFF"},  // opaque unless told otherwise
        {{0.2f, 0.4f, 0.6f, 0.8f}, "336699CC"},
    };
    for (const Case& c : cases) EXPECT_EQ(Colors::ToHex(Colors::Quantized(c.c)), c.hex);
}
