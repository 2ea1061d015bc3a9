/*
 * Decides which items a player has unlocked by comparing saved progress with thresholds from a
 * flight table. Loading fills two maps from the same rows, one listing items by unlock type and
 * one finding an item by item type and id. It runs at Initialize and again on each
 * OnFlightDownloadedEvent. Progress is one counter per unlock type in the save data, so reloading
 * the table does not touch it.
 */
#include "framework/flight/ProgressionHelper.h"

#include "framework/core/EventCenter.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"

#include <exception>
#include <stdexcept>

namespace Larkspan {

namespace {

constexpr const char* kColumns[] = {"unlockType", "unlockValue", "itemType", "itemId", "displayName", "assetName"};

}  // namespace

// The event registration holds this object's address, so it must be withdrawn before the object
// goes away.
ProgressionHelper::~ProgressionHelper() { EventCenter::UnregisterAll(this); }

void ProgressionHelper::Initialize() {
    EventCenter::RegisterEvent<OnFlightDownloadedEvent>(this, &ProgressionHelper::OnFlightDownloaded);
    LoadFlightData();
}

void ProgressionHelper::OnFlightDownloaded(OnFlightDownloadedEvent&) { LoadFlightData(); }

// A missing table returns before the maps are cleared, so the items of the previous load stay in
// use. Past that point the maps are rebuilt from nothing.
void ProgressionHelper::LoadFlightData() {
    std::shared_ptr<FlightTableData> table = FlightHelper::GetTableData(TABLE_NAME);
    if (!table) {
        LsDebug::LogError(TAG, "Flight doesn't have 'ProgressionUnlocks' table");
        return;
    }
    unlockableItemsByUnlockType.clear();
    unlockableItemsByItemType.clear();
    try {
        // Only the first row is checked for columns, and the loop runs on after a miss so that
        // every absent column is logged. A table without rows passes and leaves both maps empty.
        auto first = table->begin();
        if (first != table->end()) {
            bool complete = true;
            for (const char* column : kColumns) {
                if (first->Data().count(column) == 0) {
                    LsDebug::LogError(TAG, std::string("Flight table doesn't have '") + column + "' column");
                    complete = false;
                }
            }
            if (!complete) return;
        }
        for (const FlightRowData& row : *table) {
            UnlockableItem item;
            // A cell that is missing or does not convert is logged by GetValue and takes the
            // default, so the row is still added.
            item.unlockType = row.GetValue<int>("unlockType", 0);
            item.unlockValue = row.GetValue<int>("unlockValue", 0);
            item.itemType = row.GetValue<int>("itemType", 0);
            item.itemId = row.GetValue<int>("itemId", 0);
            item.displayName = row.GetValue<std::string>("displayName", "");
            item.assetName = row.GetValue<std::string>("assetName", "");
            unlockableItemsByUnlockType[item.unlockType].push_back(item);
            auto& byId = unlockableItemsByItemType[item.itemType];
            // An itemId may appear once per itemType. A repeat throws, and the catch below ends
            // the load there: rows already taken stay, later ones are not read.
            if (!byId.emplace(item.itemId, item).second)
                throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                            std::to_string(item.itemId));
        }
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Load flight data failed: error = {0}", e.what());
    }
}

// The text is the key of stored progress, such as "Larkspan_Progression_PROGRESS_3" for type 3.
// Changing it would make existing saves read as 0.
std::string ProgressionHelper::GetSaveKey(int unlockType) {
    return "Larkspan_Progression_PROGRESS_" + std::to_string(unlockType);
}

// An unlock type with nothing saved counts as 0, so the first call stores 1.
void ProgressionHelper::IncreaseProgress(int unlockType) {
    SaveDataHelper::Instance().SetInt(GetSaveKey(unlockType), SaveDataHelper::Instance().GetInt(GetSaveKey(unlockType), 0) + 1);
}

int ProgressionHelper::GetProgress(int unlockType) const { return SaveDataHelper::Instance().GetInt(GetSaveKey(unlockType), 0); }

void ProgressionHelper::SetProgress(int unlockType, int progress) { SaveDataHelper::Instance().SetInt(GetSaveKey(unlockType), progress); }

UnlockableItem ProgressionHelper::GetUnlockableItem(int itemType, int itemId) const {
    auto type = unlockableItemsByItemType.find(itemType);
    if (type != unlockableItemsByItemType.end()) {
        auto item = type->second.find(itemId);
        if (item != type->second.end()) return item->second;
    }
    LsDebug::LogErrorFormat(TAG, "Invalid item: itemType = {0}, itemId = {1}", itemType, itemId);
    // An unknown item gets a threshold of INT_MAX, which keeps it locked in IsUnlocked for any
    // smaller progress.
    return UnlockableItem{-1, INT_MAX, -1, -1, "", ""};
}

// The threshold itself counts: with unlockValue 5, progress 4 is locked and 5 is unlocked.
bool ProgressionHelper::IsUnlocked(int itemType, int itemId) const {
    UnlockableItem item = GetUnlockableItem(itemType, itemId);
    return GetProgress(item.unlockType) >= item.unlockValue;
}

// Items come back in table row order. With thresholds 1, 3 and 5 and progress 3, the first two are
// returned; an unlock type without items gives an empty list and no log line.
std::vector<UnlockableItem> ProgressionHelper::GetAllUnlockedItems(int unlockType) const {
    std::vector<UnlockableItem> unlocked;
    auto items = unlockableItemsByUnlockType.find(unlockType);
    if (items == unlockableItemsByUnlockType.end()) return unlocked;
    int progress = GetProgress(unlockType);
    for (const UnlockableItem& item : items->second)
        if (item.unlockValue <= progress) unlocked.push_back(item);
    return unlocked;
}

}  // namespace Larkspan
