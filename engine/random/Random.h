#pragma once

#include <cstdint>
#include <string>

namespace engine {

// The engine's one generator (xorshift128), seedable so tests can predict every draw.
class Random {
public:
    static void seed(uint32_t seed);
    // [min, max); returns min when max <= min.
    static int range(int min, int max);
    // [min, max], both ends possible.
    static float range(float min, float max);
    // [0, 1], both ends possible.
    static float value();
    static uint32_t nextUInt();
    // The generator's whole state taken as one value; reading it draws nothing.
    static uint32_t stateHash();
    // 32 lower-case hex digits, no dashes.
    static std::string guid();
};

}  // namespace engine
