/*
 * Joins the parts first and tests the whole text, so a ".." split between two parts, as in "a."
 * and ".b", is refused as well.
 */
#include "game/core/RemoteAssetKey.h"

#include "framework/core/LsDebug.h"

bool RemoteAssetKey::IsLookupKey(std::string_view key) {
    return key.find_first_of("/\\") == std::string_view::npos && key.find("..") == std::string_view::npos;
}

std::optional<std::string> RemoteAssetKey::Make(std::string_view tag, std::initializer_list<std::string_view> parts) {
    std::string key;
    for (std::string_view part : parts) key += part;
    if (IsLookupKey(key)) return key;
    Larkspan::LsDebug::LogError(tag, "the asset key '" + key + "' looks like a path and is refused");
    return std::nullopt;
}
