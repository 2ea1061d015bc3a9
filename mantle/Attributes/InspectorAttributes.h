#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mantle/Static/Paths.h"

namespace Larkspan::Mantle {

// Marks for the editor's inspector; the running game gives them no behaviour. Declared beside
// an asset type as a static constexpr-like value, e.g. `static inline const AutoCreateAssetAttribute kAuto{"Data/X"};`.
struct AutoCreateAssetAttribute {
    explicit AutoCreateAssetAttribute(std::string_view path) : Path(Paths::DetectAssetPathAssumptions(path)) {}
    // A text literal is a path, never the bool form.
    explicit AutoCreateAssetAttribute(const char* path) : AutoCreateAssetAttribute(std::string_view(path ? path : "")) {}
    explicit AutoCreateAssetAttribute(bool doIt) {
        if (doIt) Path = std::string();
    }

    // Absent: do not create the asset automatically.
    std::optional<std::string> Path;
    bool PreloadByDefault = false;
    // The engine's object flags for the created asset.
    int DefaultHideFlags = 0;
};

struct CopyableFieldAttribute {};

struct FoldoutGroupAttribute {
    explicit FoldoutGroupAttribute(std::string groupId, bool expanded = false)
        : GroupId(std::move(groupId)), StartExpanded(expanded) {}
    std::string GroupId;
    bool StartExpanded;
};

struct ReadOnlyAttribute {};

}  // namespace Larkspan::Mantle
