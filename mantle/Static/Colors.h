/*
 * Declares a stateless toolbox of constants and static functions around Color32; colours are taken
 * by value and results come back as new colours or through reference parameters. Hue is in degrees
 * for Hue, WithHue and FromHSV but runs 0 to 1 in RGBToHSV and HSVToRGB, so callers must not mix
 * the two groups. The short helpers defined here build on the larger ones, as Complement does on
 * Hue and WithHue.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "mantle/Types/Color32.h"

namespace Larkspan::Mantle {

// Helpers for 32-bit colours: named colours, alpha steps, HSV value and hue, grey, random
// colours, luminance and hex text. Channels computed from floats are truncated, quantised
// ones round half to even.
struct Colors {
    static constexpr uint8_t BUMP_STEP = 40;
    // Must stay at 255 - BUMP_STEP. AlphaBump adds the step only below this ceiling, so 214
    // becomes 254 and 215 becomes 255; a higher ceiling would let the byte wrap round.
    static constexpr uint8_t BUMP_CEIL = 215;
    static constexpr float GOOD_MIN_HSV_VALUE = 0.09f;
    static constexpr float GOOD_MAX_HSV_VALUE = 0.91f;
    // The dark and light bounds leave a gap: 0.52 x 255 truncates to 132 and 0.55 x 255 to 140, so
    // a channel from RandomDark cannot equal one from RandomLight.
    static constexpr float HSV_VALUE_DARK = 0.52f;
    static constexpr float HSV_VALUE_LIGHT = 0.55f;

    static constexpr Color32 None{0, 0, 0, 0};
    static constexpr Color32 Clear{255, 255, 255, 0};  // transparent white, not transparent black
    static constexpr Color32 Black{0, 0, 0, 255};
    static constexpr Color32 White{255, 255, 255, 255};
    static constexpr Color32 Gray{136, 136, 136, 255};
    static constexpr Color32 Red{255, 0, 0, 255};
    static constexpr Color32 Green{0, 255, 0, 255};
    static constexpr Color32 Blue{0, 0, 255, 255};
    static constexpr Color32 Yellow{255, 255, 0, 255};
    static constexpr Color32 Magenta{255, 0, 255, 255};
    static constexpr Color32 Cyan{0, 255, 255, 255};
    static constexpr Color32 Orange{255, 136, 0, 255};
    static constexpr Color32 Bright{255, 249, 249, 255};
    static constexpr Color32 Medium{211, 216, 216, 255};
    static constexpr Color32 Dim{170, 156, 156, 255};
    static constexpr Color32 Boring{92, 92, 92, 255};
    static constexpr Color32 Dark{18, 16, 16, 255};
    static constexpr Color32 Background{44, 42, 42, 219};
    static constexpr Color32 Attention{202, 38, 34, 255};
    static constexpr Color32 Pending{131, 66, 131, 153};
    static constexpr Color32 Success{84, 170, 84, 255};
    static constexpr Color32 Info{44, 143, 171, 153};
    static constexpr Color32 Keyword{86, 154, 209, 255};
    static constexpr Color32 Type{134, 198, 145, 255};
    static constexpr Color32 Reference{78, 201, 177, 255};
    static constexpr Color32 Literal{255, 131, 78, 255};
    static constexpr Color32 ValueType{181, 206, 168, 255};
    static constexpr Color32 Comment{87, 166, 74, 255};

    // Looks at alpha alone, so both None and Clear pass, whatever their other channels hold;
    // IsDefault compares with None as a whole.
    static bool IsClear(Color32 c) { return c.a == 0; }
    static bool IsDefault(Color32 c) { return c == None; }
    static bool AreEqual(Color32 a, Color32 b) { return a == b; }
    // r in the lowest byte.
    static int32_t ToInt32(Color32 c);
    // Undoes ToInt32, negative numbers included: -1 gives opaque white.
    static Color32 FromInt32(int32_t v);

    static Color32 Random(float minHsvValue = GOOD_MIN_HSV_VALUE, float maxHsvValue = GOOD_MAX_HSV_VALUE);
    static Color32 RandomDark() { return Random(GOOD_MIN_HSV_VALUE, HSV_VALUE_DARK); }
    static Color32 RandomLight() { return Random(HSV_VALUE_LIGHT, GOOD_MAX_HSV_VALUE); }
    static Color32 RandomGray(float minHsvValue = GOOD_MIN_HSV_VALUE, float maxHsvValue = GOOD_MAX_HSV_VALUE);
    // Alpha is averaged as well, and halves round down: 255 and 0 give 127.
    static Color32 Average(Color32 a, Color32 b);
    // Keeps alpha, and applying it twice gives the first colour back.
    static Color32 Inverted(Color32 c) { return {uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), c.a}; }
    static Color32 AlphaInverted(Color32 c) { return {c.r, c.g, c.b, uint8_t(255 - c.a)}; }

    static float Value(Color32 c);
    static Color32 WithValue(Color32 c, float newValue);
    static Color32 MultValue(Color32 c, float factor);
    // The shift adds to the factor that scales the channels, so its effect grows with the colour's
    // own value.
    static Color32 ValueInverted(Color32 c, float shift = 0.0f);
    static Color32 ValueRotated(Color32 c, float t);
    static float Hue(Color32 c);
    // Opaque: the colour's own alpha is not kept.
    static Color32 WithHue(Color32 c, float hueDeg);
    // The sum may pass 360, which FromHSV wraps: blue at 240 becomes 420, then 60, which is
    // yellow. A grey has no saturation, so the turn leaves it grey. The result is opaque, as
    // WithHue makes it.
    static Color32 Complement(Color32 c) { return WithHue(c, Hue(c) + 180.0f); }
    static Color32 FromHSV(float hueDeg, float sat01, float val01);
    static Color32 NiceForegroundFor(Color32 background, float contrast = 0.5f);

    static Color32 Alpha(Color32 c, uint8_t a) { return {c.r, c.g, c.b, a}; }
    // Despite the name this is a fraction: 0.5 gives 127 and 1 gives 255. A plain int argument
    // fits this overload and the uint8_t one equally well and does not compile, so callers pass an
    // exact type.
    static Color32 Alpha(Color32 c, float percent);
    static Color32 AlphaBump(Color32 c);
    static Color32 AlphaBump(Color32 c, int32_t i);
    static Color32 AlphaWash(Color32 c);
    static Color32 AlphaWash(Color32 c, int32_t i);
    static Color32 Grayscaled(Color32 c);
    // Moves each channel the fraction t of the way to the plain average: 0 changes nothing and 1
    // gives full grey. A channel of 200 with an average of 100 and t = 0.25 becomes 175.
    static Color32 Grayscaled(Color32 c, float t);
    static float PerceivedLuminance(Color32 c);
    // Weighs the squares of the channels and takes the root, which rates saturated colours
    // brighter than the plain weighted sum: pure red gives about 0.547 here against 0.299 there.
    static float PerceivedLuminanceHQ(Color32 c);

    static std::string ToHex(Color32 c, std::string_view prefix = "");
    // The colour the parser leaves, parsed or not (its default for a text it cannot read).
    static Color32 FromHex(const std::optional<std::string>& text);
    static Color32 FromHex(const std::optional<std::string>& text, Color32 fallback);
    static bool TryParse(const std::optional<std::string>& text, Color32& color);

    // The standard conversions between RGB and HSV (hue 0 to 1), channels 0 to 1.
    static void RGBToHSV(float r, float g, float b, float& h, float& s, float& v);
    static void HSVToRGB(float h, float s, float v, float& r, float& g, float& b);
    // Clamped to 0..1, times 255, rounded half to even.
    static uint8_t Quantize(float channel01);
    // Rounds alpha like the other channels, where FromHSV sets it to 255.
    static Color32 Quantized(const engine::Color& c) {
        return {Quantize(c.r), Quantize(c.g), Quantize(c.b), Quantize(c.a)};
    }
};

}  // namespace Larkspan::Mantle
