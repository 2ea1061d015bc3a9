/*
 * Keeps one process-wide state of four 32-bit words and makes every draw from it. Integers, floats
 * and guids all go through nextUInt, so the order of calls decides the results. The state starts
 * from the clock at first use and from seed 0 after a test reset.
 */
#include "engine/random/Random.h"

#include <chrono>

#include "engine/core/ProcessRegistry.h"

namespace engine {

namespace {

struct State {
    uint32_t x, y, z, w;
};

State makeState(uint32_t seed) {
    // The seed is spread over the four words with the MT19937 initialiser so nearby seeds
    // give unrelated sequences.
    State s{};
    uint32_t v = seed;
    uint32_t* words[] = {&s.x, &s.y, &s.z, &s.w};
    for (uint32_t i = 0; i < 4; ++i) {
        *words[i] = v;
        v = 1812433253u * (v ^ (v >> 30)) + i + 1;
    }
    // Xorshift never leaves an all-zero state, so one bit is forced on.
    if ((s.x | s.y | s.z | s.w) == 0) s.w = 1;
    return s;
}

State& state() {
    static State s = makeState(static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    static ResetOnTestReset reset{"Random", [] { s = makeState(0); }};
    return s;
}

}  // namespace

void Random::seed(uint32_t seed) { state() = makeState(seed); }

uint32_t Random::nextUInt() {
    State& s = state();
    uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

uint32_t Random::stateHash() {
    const State& s = state();
    uint32_t h = s.x;
    for (uint32_t word : {s.y, s.z, s.w}) h = h * 31u + word;
    return h;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Taken in 64 bits because max - min can exceed int. For range(-2, 3) the span is 5, and a
    // draw of 13 gives -2 + 3 = 1.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(nextUInt() % span));
}

float Random::value() { return static_cast<float>(nextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFF); }

float Random::range(float min, float max) {
    float t = value();
    float r = min + (max - min) * t;
    // Rounding could make the sum miss max, so the top draw returns it exactly.
    return t >= 1.0f ? max : r;
}

std::string Random::guid() {
    static const char* digits = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 32; i += 8) {
        uint32_t v = nextUInt();
        // Lowest four bits first: 0x1234abcd is written dcba4321.
        for (int j = 0; j < 8; ++j) out[i + j] = digits[(v >> (j * 4)) & 0xF];
    }
    return out;
}

}  // namespace engine
