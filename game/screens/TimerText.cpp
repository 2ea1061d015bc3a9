#include "game/screens/TimerText.h"

#include "engine/text/Number.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Half up on an exact quotient: floor(n / d + 1/2).
std::uint64_t RoundedQuotient(std::uint64_t n, std::uint64_t d) { return (2 * n + d) / (2 * d); }

}  // namespace

void WriteTimerText(float seconds, std::string& out) {
    // From a thousandth up to a day and more the value is m / 2^s exactly with s in 7..33, so
    // every product below fits 64 bits.
    if (!(seconds >= 0.001f && seconds < 100000.0f)) {
        out = engine::formatNumber(seconds, "00.00");
        return;
    }
    int exponent = 0;
    const float mantissa = std::frexp(seconds, &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 24));
    const int s = 24 - exponent;
    const std::uint64_t denominator = std::uint64_t{1} << s;
    // The decimal point's place: 10^(point-1) <= value < 10^point, point in -2..5.
    int point = -2;
    for (;;) {
        const bool below = point >= 0 ? m < denominator * kPow10[point] : m * kPow10[-point] < denominator;
        if (below) break;
        ++point;
    }
    // Seven significant digits, then hundredths.
    const std::uint64_t digits7 = RoundedQuotient(m * kPow10[7 - point], denominator);
    const std::uint64_t hundredths = point >= 5 ? digits7 * kPow10[point - 5] : RoundedQuotient(digits7, kPow10[5 - point]);
    const std::uint64_t whole = hundredths / 100;
    const auto fraction = static_cast<unsigned>(hundredths % 100);
    out.clear();
    if (whole < 10) out.push_back('0');
    out += std::to_string(whole);
    out.push_back('.');
    out.push_back(static_cast<char>('0' + fraction / 10));
    out.push_back(static_cast<char>('0' + fraction % 10));
}
