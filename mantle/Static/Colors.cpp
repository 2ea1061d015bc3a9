/*
 * Implements the colour arithmetic over 8-bit channels: packing, random colours, HSV value and
 * hue, grey, alpha, luminance and hex text. Floats go back to bytes in two ways: trunc255 drops
 * the fraction for work done directly on channels, while Quantize rounds the colours that come out
 * of the HSV conversion. The functions keep no state of their own; the random ones draw from the
 * engine's generator.
 */
#include "mantle/Static/Colors.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/random/Random.h"
#include "engine/text/Number.h"
#include "mantle/Static/Parsing.h"

namespace Larkspan::Mantle {

namespace {

// Keeps the integer part of a channel value computed within 0 to 255.
uint8_t trunc255(float v) {
    // The negated comparison also catches NaN, which would otherwise reach the cast below, where
    // its result is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace

int32_t Colors::ToInt32(Color32 c) {
    // Channels are widened to uint32_t before the shift, so an alpha of 128 or more can land in
    // the top bit without signed overflow. Opaque red packs to 0xFF0000FF, a negative int32_t.
    const uint32_t v = uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16) | (uint32_t{c.a} << 24);
    return static_cast<int32_t>(v);
}

Color32 Colors::FromInt32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {uint8_t(u & 0xFF), uint8_t((u >> 8) & 0xFF), uint8_t((u >> 16) & 0xFF), uint8_t(u >> 24)};
}

// Draws the channels separately between the same two bounds, so their largest, the HSV value,
// stays within them too. With the defaults the bounds are 22.95 and 232.05, which truncate to 22
// and 232.
Color32 Colors::Random(float minHsvValue, float maxHsvValue) {
    const float lo = minHsvValue * 255.0f, hi = maxHsvValue * 255.0f;
    Color32 c{0, 0, 0, 255};
    c.r = trunc255(std::min(255.0f, lo + (hi - lo) * engine::Random::value()));
    c.g = trunc255(std::min(255.0f, lo + (hi - lo) * engine::Random::value()));
    c.b = trunc255(std::min(255.0f, lo + (hi - lo) * engine::Random::value()));
    return c;
}

Color32 Colors::RandomGray(float minHsvValue, float maxHsvValue) {
    const float lo = minHsvValue * 255.0f, hi = maxHsvValue * 255.0f;
    const uint8_t v = trunc255(std::min(255.0f, lo + (hi - lo) * engine::Random::value()));
    return {v, v, v, 255};
}

Color32 Colors::Average(Color32 a, Color32 b) {
    return {uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2), uint8_t((a.b + b.b) / 2), uint8_t((a.a + b.a) / 2)};
}

float Colors::Value(Color32 c) { return static_cast<float>(std::max({c.r, c.g, c.b})) / 255.0f; }

// Scales the three channels by one factor, which keeps their ratios and so the hue. {102, 51, 0}
// has value 0.4; asking for 0.8 gives k = 2 and {204, 102, 0}. Past full brightness, channels stop
// at 255 and the ratios no longer hold.
Color32 Colors::WithValue(Color32 c, float newValue) {
    const float v = Value(c);
    const float k = v > 0.0f ? newValue / v : 0.0f;  // black stays black
    return {trunc255(std::min(255.0f, k * c.r)), trunc255(std::min(255.0f, k * c.g)),
            trunc255(std::min(255.0f, k * c.b)), c.a};
}

Color32 Colors::MultValue(Color32 c, float factor) {
    return {trunc255(std::min(255.0f, c.r * factor)), trunc255(std::min(255.0f, c.g * factor)),
            trunc255(std::min(255.0f, c.b * factor)), c.a};
}

Color32 Colors::ValueInverted(Color32 c, float shift) {
    const float v = Value(c);
    // The smallest value above zero is 1/255, so only black gets here; it turns white instead of
    // dividing by zero.
    if (v < 1e-6f) return Inverted(c);
    // Without a shift this factor takes the largest channel from v to 1 - v: at v = 0.2 it is
    // about 4, giving 0.8. The shift is added to the factor, not to the value.
    const float k = (1.0f - v) / v + shift;
    return {trunc255(std::min(255.0f, k * c.r)), trunc255(std::min(255.0f, k * c.g)),
            trunc255(std::min(255.0f, k * c.b)), c.a};
}

Color32 Colors::ValueRotated(Color32 c, float t) {
    // The added 1 and the second fmod bring a negative remainder back into range: value 0.25 with
    // t = -0.5 gives -0.25, then 0.75.
    return WithValue(c, std::fmod(std::fmod(Value(c) + t, 1.0f) + 1.0f, 1.0f));
}

float Colors::Hue(Color32 c) {
    const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
    float h;
    if (r >= g && r >= b) {
        const float grey = 2.0f * r - g - b;
        // With red the largest, this sum is zero only when all three channels are equal; leaving
        // here avoids 0/0 below.
        if (grey * grey < 1e-16f) return 0.0f;
        // More blue than green puts the hue in the last sixth of the circle, counted back from 6:
        // {255, 0, 128} gives about 5.5, or 330 degrees.
        h = b <= g ? (g - b) / (r - b) : 6.0f - (b - g) / (r - g);
    } else if (g >= r && g >= b) {
        // Red is not the largest here, so g exceeds r and the divisor is above zero; the blue
        // branch has the same guarantee.
        h = (b - r) / (g - std::min(r, b)) + 2.0f;
    } else {
        h = (r - g) / (b - std::min(r, g)) + 4.0f;
    }
    return h * 60.0f;
}

// The engine's conversions (the platform's colour utilities).
void Colors::RGBToHSV(float r, float g, float b, float& h, float& s, float& v) {
    engine::Color::rgbToHsv(engine::Color(r, g, b), h, s, v);
}

void Colors::HSVToRGB(float h, float s, float v, float& r, float& g, float& b) {
    const engine::Color c = engine::Color::hsvToRgb(h, s, v);
    r = c.r;
    g = c.g;
    b = c.b;
}

uint8_t Colors::Quantize(float channel01) {
    // std::clamp passes NaN through, so it is turned into 0 first.
    const float c = std::clamp(std::isnan(channel01) ? 0.0f : channel01, 0.0f, 1.0f);
    return static_cast<uint8_t>(engine::roundHalfEven(static_cast<double>(c * 255.0f)));
}

Color32 Colors::FromHSV(float hueDeg, float sat01, float val01) {
    const float hue = std::fmod(std::fmod(hueDeg, 360.0f) + 360.0f, 360.0f);
    float r, g, b;
    HSVToRGB(hue / 360.0f, sat01, val01, r, g, b);
    return {Quantize(r), Quantize(g), Quantize(b), 255};
}

Color32 Colors::WithHue(Color32 c, float hueDeg) {
    float h, s, v;
    RGBToHSV(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, h, s, v);
    return FromHSV(hueDeg, s, v);
}

// Turns the hue half way round, moves saturation towards 1 and pushes the value away from its own
// half of the range. With contrast 0.5, a background value of 0.2 becomes 0.6 and 0.8 becomes 0.4.
Color32 Colors::NiceForegroundFor(Color32 background, float contrast) {
    float h, s, v;
    RGBToHSV(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, h, s, v);
    const float h2 = std::fmod(h + 0.5f, 1.0f);
    const float s2 = s + (1.0f - s) * contrast;
    const float v2 = v < 0.5f ? v + (1.0f - v) * contrast : v - v * contrast;
    float r, g, b;
    HSVToRGB(h2, s2, v2, r, g, b);
    return {Quantize(r), Quantize(g), Quantize(b), 255};
}

Color32 Colors::Alpha(Color32 c, float percent) { return {c.r, c.g, c.b, trunc255(percent * 255.0f)}; }

Color32 Colors::AlphaBump(Color32 c) { return {c.r, c.g, c.b, uint8_t(c.a < BUMP_CEIL ? c.a + BUMP_STEP : 255)}; }

Color32 Colors::AlphaBump(Color32 c, int32_t i) {
    // Computed in 64 bits so that the step times any int32_t count cannot overflow.
    const int64_t a = int64_t{c.a} + int64_t{BUMP_STEP} * i;
    return {c.r, c.g, c.b, uint8_t(a < 255 ? a : 255)};
}

Color32 Colors::AlphaWash(Color32 c) { return {c.r, c.g, c.b, uint8_t(c.a >= BUMP_STEP ? c.a - BUMP_STEP : 0)}; }

Color32 Colors::AlphaWash(Color32 c, int32_t i) {
    const int64_t a = int64_t{c.a} - int64_t{BUMP_STEP} * i;
    return {c.r, c.g, c.b, uint8_t(a > 0 ? a : 0)};
}

Color32 Colors::Grayscaled(Color32 c) {
    const uint8_t g = trunc255((static_cast<float>(c.r) + c.g + c.b) / 3.0f);
    return {g, g, g, c.a};
}

Color32 Colors::Grayscaled(Color32 c, float t) {
    const float grey = (static_cast<float>(c.r) + c.g + c.b) / 3.0f;
    auto toward = [&](uint8_t ch) { return trunc255(ch + (grey - ch) * t); };
    return {toward(c.r), toward(c.g), toward(c.b), c.a};
}

float Colors::PerceivedLuminance(Color32 c) {
    // The weights add up to 1, so white sits at the limit; the cap absorbs float rounding.
    return std::min(1.0f, (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255.0f);
}

float Colors::PerceivedLuminanceHQ(Color32 c) {
    const float r = c.r, g = c.g, b = c.b;
    return std::min(1.0f, std::sqrt(0.299f * r * r + 0.587f * g * g + 0.114f * b * b) / 255.0f);
}

std::string Colors::ToHex(Color32 c, std::string_view prefix) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(prefix);
    // High digit first and alpha included, so eight digits follow the prefix: Orange gives
    // FF8800FF.
    for (uint8_t ch : {c.r, c.g, c.b, c.a}) {
        s.push_back(kDigits[ch >> 4]);
        s.push_back(kDigits[ch & 0xF]);
    }
    return s;
}

bool Colors::TryParse(const std::optional<std::string>& text, Color32& color) {
    return Parsing::TryParseColor32(text ? text->c_str() : nullptr, color);
}

Color32 Colors::FromHex(const std::optional<std::string>& text) {
    Color32 c;
    TryParse(text, c);
    return c;
}

Color32 Colors::FromHex(const std::optional<std::string>& text, Color32 fallback) {
    Color32 c;
    return TryParse(text, c) ? c : fallback;
}

}  // namespace Larkspan::Mantle
