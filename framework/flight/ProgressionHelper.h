#pragma once

#include "framework/core/Singleton.h"
#include "framework/flight/FlightEvents.h"

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace Larkspan {

struct UnlockableItem {
    int unlockType = 0;
    int unlockValue = 0;
    int itemType = 0;
    int itemId = 0;
    std::string displayName;
    std::string assetName;
};

// Generic unlock tracker: items of the flight table "ProgressionUnlocks" unlock when the saved
// progress of their unlock type reaches their unlock value. The items are read again on every
// flight download.
class ProgressionHelper : public Singleton<ProgressionHelper> {
public:
    static constexpr const char* TAG = "Progression";
    static constexpr const char* TABLE_NAME = "ProgressionUnlocks";

    ~ProgressionHelper() override;
    void Initialize() override;

    static std::string GetSaveKey(int unlockType);
    void IncreaseProgress(int unlockType);
    int GetProgress(int unlockType) const;
    void SetProgress(int unlockType, int progress);
    // The item, or a placeholder (unlock type -1, unlock value INT_MAX) with an error line.
    UnlockableItem GetUnlockableItem(int itemType, int itemId) const;
    bool IsUnlocked(int itemType, int itemId) const;
    std::vector<UnlockableItem> GetAllUnlockedItems(int unlockType) const;

private:
    friend class Singleton<ProgressionHelper>;
    ProgressionHelper() = default;
    void LoadFlightData();
    void OnFlightDownloaded(OnFlightDownloadedEvent& e);

    std::map<int, std::vector<UnlockableItem>> unlockableItemsByUnlockType;
    std::map<int, std::map<int, UnlockableItem>> unlockableItemsByItemType;
};

}  // namespace Larkspan
