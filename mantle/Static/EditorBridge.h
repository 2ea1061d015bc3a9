/*
 * Gives shared code the editor's operations as inline stubs, so callers compile and run in the
 * game without conditional code. Actions do nothing, and queries mostly answer false, zero or an
 * empty list.
 */
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace Larkspan::Mantle {

class Asset;

// Editor-only operations; in the running game every one is inert.
struct EditorBridge {
    static constexpr bool IS_EDITOR = false;
    static constexpr bool IS_DEBUG = false;

    static void Ping(const engine::Object*) {}
    static void Ping(int) {}
    static void CommitAllChanges(bool) {}
    static void BrowseTo(std::string_view) {}
    static void BrowseToPersistentDataPath() {}
    static void BrowseToTempPath() {}
    static std::vector<Asset*> GetSubAssets(const Asset*) { return {}; }
    static bool HasSubAssets(const Asset*) { return false; }
    static bool IsAsset(const engine::Object*) { return false; }
    static bool IsPreloadedAsset(const Asset*) { return false; }
    static bool DeleteSubAsset(Asset*, bool) { return false; }
    static int DeleteAllSubAssets(Asset*, bool) { return 0; }
    // The commit and preload calls report success, so a caller that checks the result carries on.
    static bool CommitChangedPath(std::string_view) { return true; }
    static bool CommitChangedAsset(const Asset*) { return true; }
    static bool TrySetPreloadedAsset(const Asset*, bool) { return true; }
    // The one stub that looks at its argument: any live object passes, null or a destroyed one
    // does not.
    static bool IsMainAsset(const engine::Object* asset) { return asset && asset->alive(); }
};

}  // namespace Larkspan::Mantle
