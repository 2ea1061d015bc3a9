/*
 * Formats integers as hex, picks random indices, and works out digit counts, extents and relative
 * differences. The signed and 64-bit forms mostly convert their argument and then share one
 * calculation, while the prime tests are handed on to Primes.
 */
#include "mantle/Static/Integers.h"

#include <cmath>

#include "engine/random/Random.h"
#include "mantle/Runtime/HashMapParams.h"
#include "mantle/Static/Primes.h"

namespace Larkspan::Mantle {

namespace {

// Writes exactly the given number of digits, highest first, so 255 with 8 digits gives 000000FF.
std::string hex(uint64_t v, int digits, std::string_view prefix) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(prefix);
    for (int i = digits - 1; i >= 0; --i) s.push_back(kDigits[(v >> (i * 4)) & 0xF]);
    return s;
}

}  // namespace

std::string Integers::ToHexString(int32_t value, std::string_view prefix) {
    // Going through uint32_t keeps a negative value from being sign-extended: -1 gives eight F
    // digits.
    return hex(static_cast<uint32_t>(value), 8, prefix);
}

std::string Integers::ToHexString(int64_t value, std::string_view prefix) {
    return hex(static_cast<uint64_t>(value), 16, prefix);
}

int32_t Integers::CalcDigits(int32_t n) {
    if (n < 10) return 1;
    // Uses n - 1 because indices stop there: 100 gives 2 digits (for 99), 101 gives 3 (for 100).
    return static_cast<int32_t>(std::log10(static_cast<double>(n - 1))) + 1;
}

std::string Integers::MakeIndexPreformattedString(int32_t size) {
    // A size of 100 gives "[{0,2}]", so all indices are padded to the same width.
    return "[{0," + std::to_string(CalcDigits(size)) + "}]";
}

int32_t Integers::RandomIndex(int32_t size) {
    if (size == 1) return 0;
    const float r = engine::Random::value();
    const float product = r * static_cast<float>(size) - 1e-6f;
    const int32_t i = TruncToInt32(product);
    // For larger sizes the 1e-6 is lost in float rounding, so a product near size could yield size
    // itself; it is held at the last index.
    return size > 0 && i > size - 1 ? size - 1 : i;
}

int32_t Integers::CalcExtent(int32_t size) {
    // Negated as unsigned because the minimum has no positive int32_t: it becomes 2147483648,
    // whose half is then capped at MaxArray2DExtent.
    const uint32_t magnitude = size < 0 ? 0u - static_cast<uint32_t>(size) : static_cast<uint32_t>(size);
    return CalcExtent(magnitude);
}

int32_t Integers::CalcExtent(uint32_t size) {
    if (size <= 3) return 1;
    const uint32_t half = size / 2;
    return half > static_cast<uint32_t>(MaxArray2DExtent) ? MaxArray2DExtent : static_cast<int32_t>(half);
}

bool Integers::IsRelatively(int32_t self, int32_t other, float errorPct) {
    // Converted before subtracting, so the difference can't overflow as an integer would.
    const float s = static_cast<float>(self), o = static_cast<float>(other);
    const float e = other != 0 ? (s - o) / o : s;
    return std::fabs(e) <= errorPct;
}

bool Integers::IsRelatively(int64_t self, int64_t other, float errorPct) {
    const double s = static_cast<double>(self), o = static_cast<double>(other);
    const auto e = static_cast<float>(other != 0 ? (s - o) / o : s);
    return std::fabs(e) <= errorPct;
}

bool Integers::IsPrime(int32_t value) { return Primes::IsPrime(value); }

// Widened to 64 bits so values above the int32_t maximum stay positive.
bool Integers::IsPrime(uint32_t value) { return Primes::IsPrime(static_cast<int64_t>(value)); }

}  // namespace Larkspan::Mantle
