/*
 * Holds one process-wide table of layer names, filled with the two built-in names on first use.
 * Masks by name are built by looking each name up there.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {

namespace {

std::array<std::string, Layers::kCount>& names() {
    static std::array<std::string, Layers::kCount> n = [] {
        std::array<std::string, Layers::kCount> made;
        made[Layers::kDefault] = "Default";
        made[Layers::kUI] = "UI";
        return made;
    }();
    return n;
}

}  // namespace

bool Layers::setName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) return false;
    names()[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

std::string Layers::name(int layer) {
    if (layer < 0 || layer >= kCount) return "";
    return names()[static_cast<size_t>(layer)];
}

int Layers::byName(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    // When two layers share a name, the lower one is found.
    for (int i = 0; i < kCount; ++i)
        if (names()[static_cast<size_t>(i)] == name) return i;
    return -1;
}

LayerMask LayerMask::named(std::initializer_list<std::string_view> layerNames) {
    LayerMask mask;
    // An unknown name becomes -1, which of turns into no bits.
    for (std::string_view n : layerNames) mask = mask | of(Layers::byName(n));
    return mask;
}

}  // namespace engine
