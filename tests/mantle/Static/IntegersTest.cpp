/*
 * Covers the integer helpers in Integers and the flag and bit helpers in Bitwise, mostly as tables
 * of inputs and exact results. Much of it fixes behaviour at the limits: INT32_MIN, zero sizes,
 * reversed bounds, and values that fit only in unsigned or 64-bit types. Overloads are chosen by
 * argument type, which is why so many literals carry an explicit type. Only the random index test
 * depends on shared state, and it seeds the generator first.
 */
#include "mantle/Static/Integers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/random/Random.h"
#include "mantle/Static/Bitwise.h"

using namespace Larkspan::Mantle;

namespace {
// AC is A and C together, which lets the tests tell a full match from a partial one.
enum class Flags : int32_t { None = 0, A = 1, B = 2, C = 4, AC = 5 };
}

TEST(Integers, HexAndDigitTexts) {
    // Negative numbers show their two's complement bits, and the width follows the type: 8 digits
    // for 32 bits, 16 for 64.
    EXPECT_EQ(Integers::ToHexString(-1, "0x"), "0xFFFFFFFF");
    EXPECT_EQ(Integers::ToHexString(int64_t{255}), "00000000000000FF");
    EXPECT_EQ(Integers::ToHexString(int32_t{0x1A2B}), "00001A2B");
    struct Case {
        int32_t n, digits;
    };
    // Counts the digits of the largest index in a list of n items: 10 items end at index 9 and
    // need one digit, 11 end at 10 and need two. The format strings below use the same width, so
    // 500 items get three.
    const Case cases[] = {{-7, 1}, {9, 1}, {10, 1}, {11, 2}, {100, 2}, {101, 3}, {1001, 4}};
    for (const Case& c : cases) EXPECT_EQ(Integers::CalcDigits(c.n), c.digits) << c.n;
    EXPECT_EQ(Integers::MakeIndexPreformattedString(10), "[{0,1}]");
    EXPECT_EQ(Integers::MakeIndexPreformattedString(500), "[{0,3}]");
}

TEST(Integers, ExtentsClampsAndWraps) {
    struct Case {
        int32_t size, extent;
    };
    // The extent is half the size, rounded down and without its sign, so -9 gives 4. Huge sizes
    // stop at a fixed cap a little below INT32_MAX / 2.
    const Case extents[] = {{3, 1}, {-3, 1}, {4, 2}, {-9, 4}, {INT32_MAX, 1073217534}, {INT32_MIN, 1073217534}};
    for (const Case& c : extents) EXPECT_EQ(Integers::CalcExtent(c.size), c.extent) << c.size;
    EXPECT_EQ(Integers::CalcExtent(uint32_t{4000000000u}), 1073217534);

    struct Clamp {
        int32_t v, min, max, expected;
    };
    // Bounds are not sorted: the value is tested against min first and then max. With min 10 and
    // max 0, 5 is below min and becomes 10, while 12 is above max and becomes 0.
    const Clamp clamps[] = {{5, 10, 0, 10}, {12, 10, 0, 0}, {-5, 0, 10, 0}, {5, 0, 10, 5}, {10, 0, 10, 10}};
    for (const Clamp& c : clamps) {
        EXPECT_EQ(Integers::Clamp(c.v, c.min, c.max), c.expected) << c.v;
        EXPECT_EQ(Integers::Clamp(int64_t{c.v}, int64_t{c.min}, int64_t{c.max}), c.expected) << c.v;
    }
    // Only the upper end is limited, so a negative index stays as it is. An empty list gives -1,
    // which is no valid index.
    EXPECT_EQ(Integers::ClampIndex(-5, 10), -5);
    EXPECT_EQ(Integers::ClampIndex(12, 10), 9);
    EXPECT_EQ(Integers::ClampIndex(0, 0), -1);
    // A negative remainder is moved up by the size: -1 becomes 4.
    EXPECT_EQ(Integers::WrapIndex(-1, 5), 4);
    EXPECT_EQ(Integers::WrapIndex(7, 5), 2);
    EXPECT_EQ(Integers::WrapIndex(-10, 5), 0);
    // The expected value is computed in 64 bits: the remainder is -2, and adding 7 gives 5.
    EXPECT_EQ(Integers::WrapIndex(INT32_MIN, 7), static_cast<int32_t>(((int64_t{INT32_MIN} % 7) + 7) % 7));
}

TEST(Integers, WrapAroundWithoutOverflow) {
    // The lowest value has no positive counterpart, so it comes back unchanged and callers can
    // still get a negative number.
    EXPECT_EQ(Integers::Abs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(Integers::Abs(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Integers::Abs(-5), 5);
    EXPECT_EQ(Integers::SignNoZero(0), 1);
    EXPECT_EQ(Integers::Sign(-3), -1);
    // Comparison is a wrapping subtraction: INT32_MIN - 1 wraps to INT32_MAX. The sign gives the
    // order only while the difference fits in 32 bits.
    EXPECT_EQ(Integers::Compare(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(Integers::ReverseCompare(1, INT32_MIN), INT32_MAX);
}

TEST(Integers, ParityPrimesAndTruth) {
    for (int32_t v : {0, -2, 4}) EXPECT_TRUE(Integers::IsEven(v)) << v;
    for (int32_t v : {-1, -3, 7}) EXPECT_FALSE(Integers::IsEven(v)) << v;
    for (int64_t v : {int64_t{0}, int64_t{-2}}) EXPECT_TRUE(Integers::IsEven(v));
    EXPECT_TRUE(Integers::IsEven(uint32_t{4}));
    EXPECT_FALSE(Integers::IsEven(uint64_t{7}));
    EXPECT_TRUE(Integers::IsEven(uint64_t{0}));
    EXPECT_EQ(Integers::Truncate(int32_t{0}), 0);
    EXPECT_EQ(Integers::Truncate(int32_t{5}), 1);
    EXPECT_EQ(Integers::Truncate(int32_t{-5}), 1);
    // Its low 32 bits are all zero, so narrowing before the test would wrongly give 0.
    EXPECT_EQ(Integers::Truncate(int64_t{1} << 40), 1);
    EXPECT_TRUE(Integers::IsPrime(int32_t{7}));
    // Lies above INT32_MAX, so it needs true unsigned arithmetic. The next value is odd but
    // divisible by 3.
    EXPECT_TRUE(Integers::IsPrime(uint32_t{4294967291u}));
    EXPECT_FALSE(Integers::IsPrime(uint32_t{4294967295u}));
}

TEST(Integers, RelativeAndRangeTests) {
    EXPECT_TRUE(Integers::IsRelatively(104, 100));
    EXPECT_FALSE(Integers::IsRelatively(106, 100));
    EXPECT_TRUE(Integers::IsRelatively(0, 0, 0.0f));
    EXPECT_TRUE(Integers::IsRelatively(int64_t{104}, int64_t{100}));
    EXPECT_FALSE(Integers::IsRelatively(int64_t{106}, int64_t{100}));
    // The lower bound belongs to the range and the upper one doesn't.
    EXPECT_TRUE(Integers::IsBetween(int16_t{3}, int16_t{3}, int16_t{4}));
    EXPECT_FALSE(Integers::IsBetween(4, 3, 4));
    EXPECT_FALSE(Integers::IsIndexTo(0, std::optional<std::string>()));
    EXPECT_FALSE(Integers::IsIndexTo(0, std::optional<std::string>("")));
    EXPECT_TRUE(Integers::IsIndexTo(0, std::optional<std::string>("a")));
    // Indexes count UTF-16 units, not the four bytes or the single character.
    EXPECT_TRUE(Integers::IsIndexTo(1, std::optional<std::string>("\xF0\x9F\x98\x80"))) << "two code units";
    std::vector<int> v = {1, 2};
    EXPECT_TRUE(Integers::IsIndexTo(1, &v));
    EXPECT_FALSE(Integers::IsIndexTo(2, &v));
    EXPECT_FALSE(Integers::IsIndexTo(0, static_cast<const std::vector<int>*>(nullptr)));
}

TEST(Integers, RandomIndexStaysInRange) {
    // A fixed seed makes the draws repeatable.
    engine::Random::seed(3);
    EXPECT_EQ(Integers::RandomIndex(1), 0);
    // A size of zero also gives 0, so callers must check for an empty list themselves.
    EXPECT_EQ(Integers::RandomIndex(0), 0);
    for (int i = 0; i < 500; ++i) {
        const int32_t r = Integers::RandomIndex(7);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 6);
    }
}

TEST(Integers, CastUnderTheInvariantCulture) {
    EXPECT_EQ(Integers::Cast<int64_t>(int32_t{7}), 7);
    EXPECT_EQ(Integers::Cast<std::string>(12), "12");
    EXPECT_EQ(Integers::Cast<std::string>(true), "True");
    EXPECT_EQ(Integers::Cast<std::string>(0.5), "0.5");
    EXPECT_EQ(Integers::Cast<int32_t>(std::string("42")), 42);
    // Conversion rounds halves to the even neighbour, unlike Floats::Rounded, which gives 3 for
    // 2.5.
    EXPECT_EQ(Integers::Cast<int32_t>(2.5), 2) << "halves to even";
    EXPECT_EQ(Integers::Cast<int32_t>(3.5), 4);
    EXPECT_TRUE(Integers::Cast<bool>(std::string("true")));
    EXPECT_DOUBLE_EQ(Integers::Cast<double>(std::string("1.25")), 1.25);
    // Text that isn't a number and a number that doesn't fit raise different exceptions.
    EXPECT_THROW(Integers::Cast<int32_t>(std::string("x1")), std::invalid_argument);
    EXPECT_THROW(Integers::Cast<int8_t>(300), std::overflow_error);
    EXPECT_THROW(Integers::Cast<int32_t>(1e20), std::overflow_error);
}

TEST(Bitwise, FlagOperations) {
    // A flag with no bits is contained in any value. A combined flag needs all its bits: 4 has C
    // but not A, so AC fails.
    EXPECT_TRUE(Bitwise::HasFlag(0, Flags::None));
    EXPECT_TRUE(Bitwise::HasFlag(12345, Flags::None));
    EXPECT_TRUE(Bitwise::HasFlag(5, Flags::AC));
    EXPECT_FALSE(Bitwise::HasFlag(4, Flags::AC));
    EXPECT_TRUE(Bitwise::HasFlag(int64_t{7}, Flags::B));
    EXPECT_EQ(Bitwise::Mask(7, Flags::AC), 5);
    int32_t v = 0;
    Bitwise::SetFlag(v, Flags::B);
    EXPECT_EQ(v, 2);
    Bitwise::SetFlag(v, Flags::A, true);
    EXPECT_EQ(v, 3);
    Bitwise::SetFlag(v, Flags::B, false);
    EXPECT_EQ(v, 1);
    Bitwise::ClearFlag(v, Flags::A);
    EXPECT_EQ(v, 0);
    int64_t w = 9;
    // The first toggle turns 9 into 12, the second turns it back.
    Bitwise::ToggleFlag(w, Flags::AC);
    Bitwise::ToggleFlag(w, Flags::AC);
    EXPECT_EQ(w, 9);
}

TEST(Bitwise, TrailingZerosAndLowestBits) {
    struct Case {
        uint64_t value;
        int width;
        int32_t ctz;
    };
    // Zero has no set bit, so the answer is the full width of the type. In the last row 6 is
    // binary 110, so one zero plus the shift of 40 gives 41.
    const Case cases[] = {{0, 8, 8}, {1, 8, 0}, {0x80, 8, 7}, {0, 16, 16}, {0x100, 16, 8}, {0x8000, 16, 15},
                          {0, 32, 32}, {0x80000000u, 32, 31}, {12, 32, 2}, {0, 64, 64}, {1ull << 63, 64, 63},
                          {6ull << 40, 64, 41}};
    for (const Case& c : cases) {
        int32_t got = -1;
        // The cast picks the overload, and so the width that a zero reports.
        if (c.width == 8) got = Bitwise::CTZ(static_cast<uint8_t>(c.value));
        if (c.width == 16) got = Bitwise::CTZ(static_cast<uint16_t>(c.value));
        if (c.width == 32) got = Bitwise::CTZ(static_cast<uint32_t>(c.value));
        if (c.width == 64) got = Bitwise::CTZ(c.value);
        EXPECT_EQ(got, c.ctz) << c.value << " width " << c.width;
    }
    for (int i = 0; i < 64; ++i) EXPECT_EQ(Bitwise::CTZ(uint64_t{1} << i), i);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Bitwise::CTZ(static_cast<int32_t>(1u << i)), i);
    EXPECT_EQ(Bitwise::CTZ(int8_t{-128}), 7);
    EXPECT_EQ(Bitwise::CTZ(int16_t{0}), 16);
    // 12 is binary 1100: LSB keeps its lowest set bit, 4, and LSBye removes that bit, leaving 8.
    EXPECT_EQ(Bitwise::LSB(12), 4);
    EXPECT_EQ(Bitwise::LSBye(12), 8);
    EXPECT_EQ(Bitwise::LSB(INT32_MIN), INT32_MIN);
    EXPECT_EQ(Bitwise::LSB(int8_t{0}), 0);
    EXPECT_EQ(Bitwise::LSBye(int64_t{0}), 0);
    // A logical not: zero gives 1 and anything else 0, without flipping bits.
    EXPECT_EQ(Bitwise::NOT(0), 1);
    EXPECT_EQ(Bitwise::NOT(5), 0);
    EXPECT_EQ(Bitwise::NOT(uint64_t{0}), 1);
}

TEST(Bitwise, HexOfBytes) {
    const uint8_t bytes[] = {0x00, 0xAB, 0x10};
    // Two lower-case digits per byte, leading zeros kept; the integer form above uses upper case.
    EXPECT_EQ(Bitwise::ToHexString(bytes), "00ab10");
    EXPECT_EQ(Bitwise::ToHexString(std::span<const uint8_t>()), "");
    EXPECT_EQ(Bitwise::GetNybbleHex(11), 'b');
    EXPECT_EQ(Bitwise::GetNybbleHex(3), '3');
}
