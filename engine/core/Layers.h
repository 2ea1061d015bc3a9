#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// The 32 layers a scene object can be on, and their names. Layer 0 is "Default" and layer 5 is
// "UI"; an app names the others it uses at start-up. Names are code: a test reset keeps them.
class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kUI = 5;

    // Names layer 0..31 (an empty name clears it); false for a layer out of range.
    static bool setName(int layer, std::string name);
    // "" for an unnamed layer or one out of range.
    static std::string name(int layer);
    // The layer of that name, -1 when none has it.
    static int byName(std::string_view name);
};

// A set of layers, one bit each: what a physics query, a camera or a UI ray cast takes.
struct LayerMask {
    uint32_t bits = 0;

    static constexpr LayerMask everything() { return {0xffffffffu}; }
    static constexpr LayerMask nothing() { return {0}; }
    static constexpr LayerMask of(int layer) { return {layer >= 0 && layer < Layers::kCount ? 1u << layer : 0u}; }
    // The layers of these names; unknown names add nothing.
    static LayerMask named(std::initializer_list<std::string_view> names);

    constexpr bool contains(int layer) const { return (of(layer).bits & bits) != 0; }
    constexpr LayerMask operator|(LayerMask o) const { return {bits | o.bits}; }
    constexpr LayerMask operator&(LayerMask o) const { return {bits & o.bits}; }
    constexpr LayerMask operator~() const { return {~bits}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
