/*
 * Finds primes by trial division over odd divisors and serves table sizes from a ladder of primes.
 * The one-argument tests settle small and even values first, then hand odd ones on with a square
 * root as the limit. NextHashableSize picks a rung by binary search and turns to NextNoLookup when
 * the ladder ends or a rung clashes with hashprime. The upward searches return their maximum when
 * they find no prime below it.
 */
#include "mantle/Static/Primes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/random/Random.h"

namespace Larkspan::Mantle {

namespace {

constexpr int kRungs = 92;

// Gives the exact floor of the root. A double holds 53 bits, so a large v can round up: 2^54 - 1
// becomes 2^54, whose root 2^27 squares to more than v, and the first loop takes one off.
int64_t isqrt64(int64_t v) {
    if (v < 2) return v;
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Needs an odd value of at least 3 and a root no smaller than the floor of its square root: even
// divisors are not tried, and 1 would pass as prime.
bool oddTrialPrime(int64_t value, int64_t root) {
    for (int64_t d = 3; d <= root; d += 2) {
        if (value % d == 0) return false;
    }
    return true;
}

// Each rung is the smallest prime above round(1.15 x previous) + 1, starting at 5; the rule
// gives exactly 92 rungs up to MaxSizePrime.
std::array<int32_t, kRungs> buildLadder() {
    std::array<int32_t, kRungs> ladder{};
    int64_t rung = 5;
    for (int i = 0; i < kRungs; ++i) {
        ladder[static_cast<size_t>(i)] = static_cast<int32_t>(rung);
        auto r = static_cast<int64_t>(std::llround(1.15 * static_cast<double>(rung)));
        // From rung 5, 5.75 rounds to 6 and the search starts at 8; 8, 9 and 10 fail, so the next
        // rung is 11.
        int64_t c = r + 2;
        while (c % 2 == 0 || !oddTrialPrime(c, isqrt64(c))) ++c;
        rung = c;
    }
    return ladder;
}

const std::array<int32_t, kRungs>& ladder() {
    static const std::array<int32_t, kRungs> s_115xHash193Sizes = buildLadder();
    return s_115xHash193Sizes;
}

}  // namespace

std::span<const int32_t> Primes::HashableSizes() { return ladder(); }

bool Primes::IsPrime(int32_t value) { return IsPrimeNoLookup(value); }

bool Primes::IsPrimeNoLookup(int32_t value) {
    if (value < 2) return false;
    if (value % 2 == 0) return value == 2;
    return IsPrimeNoLookup(value, static_cast<int32_t>(isqrt64(value)));
}

bool Primes::IsPrimeNoLookup(int32_t value, int32_t sqrt) {
    if (sqrt < 3) return true;
    return oddTrialPrime(value, sqrt);
}

bool Primes::IsPrimeLookup(int32_t value) {
    if (value < 2) return false;
    if (value % 2 == 0) return value == 2;
    const auto& l = ladder();
    if (std::binary_search(l.begin(), l.end(), value)) return true;
    return IsPrimeNoLookup(value);
}

bool Primes::IsPrime(int64_t value) { return IsLongPrimeNoLookup(value); }

bool Primes::IsLongPrimeNoLookup(int64_t value) {
    if (value <= MaxValue - 1) {
        // Checked before the cast, which would turn a value below the 32-bit range into an
        // unrelated one.
        if (value < INT32_MIN) return false;
        return IsPrimeNoLookup(static_cast<int32_t>(value));
    }
    if (value == MaxValue) return true;
    if (value % 2 == 0) return false;
    return IsLongPrimeNoLookup(value, static_cast<int64_t>(std::sqrt(static_cast<double>(value))));
}

bool Primes::IsLongPrimeNoLookup(int64_t value, int64_t sqrt) {
    if (sqrt < 3) return true;
    return oddTrialPrime(value, sqrt);
}

int32_t Primes::NearestTo(int32_t value) {
    if (value < 3) return 2;
    const int64_t v = static_cast<int64_t>(value) | 1;
    auto prime = [](int64_t c) { return c >= 2 && (c == 2 || (c % 2 != 0 && oddTrialPrime(c, isqrt64(c)))); };
    for (int64_t step = 0;; step += 2) {
        const int64_t up = v + step;
        // The upper candidate is tested first, so a tie goes up: for 9, which is not prime, 11 is
        // returned before 7 is tried.
        if (up >= MaxValue) return MaxValue;
        if (prime(up)) return static_cast<int32_t>(up);
        const int64_t down = v - step;
        if (step > 0 && prime(down)) return static_cast<int32_t>(down);
    }
}

int32_t Primes::GetRandom(int32_t min, int32_t max) { return NearestTo(engine::Random::range(min, max)); }

int32_t Primes::NextHashableSize(int32_t current, int32_t hashprime, int32_t incr) {
    if (current < MinValue) return MinValue;
    if (current >= MaxValue) return MaxValue;
    const auto& l = ladder();
    // This is the first rung not below current, and incr counts rungs from there: with incr 1, 5
    // leads to 11, while 6 already lands on 11 and leads to 17.
    auto index = static_cast<int32_t>(std::lower_bound(l.begin(), l.end(), current) - l.begin());
    index += incr;
    if (index >= kRungs) {
        return NextNoLookup(static_cast<int32_t>(std::min<int64_t>(int64_t{current} + incr, MaxValue)), hashprime);
    }
    const int32_t r = l[static_cast<size_t>(index)];
    // With hashprime 5 the rung 11 is refused, since 10 divides by 5, and the search goes on to
    // 13. A hashprime of 0 switches the test off and avoids a division by zero.
    if (hashprime != 0 && (r - 1) % hashprime == 0) return NextNoLookup(r, hashprime);
    return r;
}

int32_t Primes::Next(int32_t current, int32_t hashprime) { return NextNoLookup(current, hashprime); }

int32_t Primes::NextNoLookup(int32_t current, int32_t hashprime) {
    if (current < MinValue) return MinValue;
    if (current >= MaxValue) return MaxValue;
    // The search starts above the odd number current | 1: for an even current, current + 1
    // is never a candidate, as the ladder's users have always seen it.
    int64_t i = (static_cast<int64_t>(current) | 1) + 2;
    int64_t root = isqrt64(i);
    // The root is carried along and raised as i grows, instead of being computed afresh for each
    // candidate.
    for (; i < MaxValue; i += 2) {
        while ((root + 1) * (root + 1) <= i) ++root;
        if (hashprime != 0 && (i - 1) % hashprime == 0) continue;
        if (oddTrialPrime(i, root)) return static_cast<int32_t>(i);
    }
    return MaxValue;
}

int64_t Primes::Next(int64_t current) { return NextLongNoLookup(current); }

int64_t Primes::NextLongNoLookup(int64_t current) {
    if (current < 3) return 3;
    if (current >= MaxLongValue) return MaxLongValue;
    // An even current skips current + 1 here too: 10 starts the search at 13.
    for (int64_t i = (current | 1) + 2; i < MaxLongValue; i += 2) {
        if (IsLongPrimeNoLookup(i)) return i;
    }
    return MaxLongValue;
}

}  // namespace Larkspan::Mantle
