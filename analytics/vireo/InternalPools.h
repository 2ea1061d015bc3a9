#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analytics/vireo/VireoMap.h"

namespace Larkspan::Vireo {

// The class-wide stack of reusable maps: logs, their "custom" and "custom_dimensions" maps,
// attribute maps and the maps parsed from queue files come from it and go back after upload.
class InternalPools {
public:
    InternalPools() = delete;

    static MapPtr GetMap();
    static MapPtr GetMap(int32_t cap);
    static void Return(const MapPtr& map);
    // Only the client's own maps go back; any other dictionary stays its owner's.
    static void MaybeReturn(const Dict& dict);
    // Each log of the list with its "custom" and "custom_dimensions" maps; the list is emptied.
    static void ReturnChildren(std::vector<Dict>& list);
    static void Clear();

    static std::size_t AvailableCount();
};

}  // namespace Larkspan::Vireo
