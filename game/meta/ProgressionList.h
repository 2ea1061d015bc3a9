#pragma once

#include "engine/value/Value.h"
#include "game/meta/ProgressionSetting.h"

#include <memory>
#include <vector>

// The skins built into the app, in authoring order: {"progressions": [setting, ...]}.
struct ProgressionList {
    std::vector<std::shared_ptr<Progression>> progressions;

    // Entries that are not skin records are left out; a value without the list gives none.
    static ProgressionList FromValue(const engine::Value& value);
};
