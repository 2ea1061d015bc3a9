/*
 * Reads the built-in skins from a data value in their stored order, dropping entries that
 * Progression::FromValue cannot turn into a record.
 */
#include "game/meta/ProgressionList.h"

ProgressionList ProgressionList::FromValue(const engine::Value& value) {
    ProgressionList list;
    const engine::Value& entries = value["progressions"];
    if (!entries.isList()) return list;
    for (const engine::Value& entry : entries.asList())
        if (auto progression = Progression::FromValue(entry)) list.progressions.push_back(std::move(progression));
    return list;
}
