#include "engine/text/Number.h"
#include "game/screens/TimerText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Timer(float seconds) {
    std::string out = "left over";
    WriteTimerText(seconds, out);
    return out;
}

// Every value against the general formatter, with the value's bits in the message.
void ExpectAsFormatted(float seconds) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    ASSERT_EQ(Timer(seconds), engine::formatNumber(seconds, "00.00")) << seconds << " (bits " << std::hex << bits << ")";
}

TEST(TimerTextTest, WritesTwoDigitsEachSideRoundingTheGeneralDigitsHalfAwayFromZero) {
    struct Case {
        float seconds;
        const char* shown;
    };
    const Case cases[] = {
        {5.5f, "05.50"},      {0.0f, "00.00"},      {12.345f, "12.35"},   {123.4f, "123.40"},
        // Binary values just under a half: their seven digits end in 5 and round up.
        {2.675f, "02.68"},    {0.125f, "00.13"},    {0.005f, "00.01"},    {0.0049f, "00.00"},
        // Carries across every digit.
        {9.995f, "10.00"},    {99.995f, "100.00"}, {0.995f, "01.00"},    {59.999f, "60.00"},
        {0.001f, "00.00"},    {1234.5f, "1234.50"}, {99999.99f, "99999.99"}, {-1.5f, "-01.50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Timer(c.seconds), c.shown) << c.seconds;
        ExpectAsFormatted(c.seconds);
    }
}

TEST(TimerTextTest, MatchesTheGeneralFormatterOverLevelTimesAndRoundingEdges) {
    // The timer's own sums, step by step, at the fixed steps a level runs with.
    for (float step : {0.02f, 1.0f / 60.0f, 1.0f / 30.0f}) {
        float t = 0;
        for (int i = 0; i < 20000; ++i) {
            t += step;
            ExpectAsFormatted(t);
        }
    }
    // Around every half hundredth up to 100 s, and around the seventh digit's halves further up.
    for (int k = 1; k < 20000; k += 2) {
        float edge = static_cast<float>(k) / 200.0f;
        for (int n = 0; n < 3; ++n) edge = std::nextafter(edge, 0.0f);
        for (int n = 0; n < 6; ++n, edge = std::nextafter(edge, 1e9f)) ExpectAsFormatted(edge);
    }
    for (double edge : {1234.565, 12345.675, 54321.005, 9999.995, 99999.995, 999.9995, 0.0015, 0.0095}) {
        float v = std::nextafter(static_cast<float>(edge), 0.0f);
        for (int n = 0; n < 3; ++n, v = std::nextafter(v, 1e9f)) ExpectAsFormatted(v);
    }
    // Any float of the range.
    std::mt19937 random(19);
    std::uniform_real_distribution<float> decade(-3.0f, 5.0f);
    for (int i = 0; i < 30000; ++i) ExpectAsFormatted(std::pow(10.0f, decade(random)));
}

TEST(TimerTextTest, ValuesOutsideALevelsTimesAreWrittenByTheGeneralFormatter) {
    const float values[] = {-0.0f, 0.0009999f, 1e-30f, 100000.0f, 3.4e38f, -12.5f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
    for (float v : values) ExpectAsFormatted(v);
}

}  // namespace
