#pragma once

#include "engine/core/Component.h"
#include "engine/time/DateTime.h"
#include "game/meta/ProgressionInfo.h"
#include "game/meta/ProgressionSetting.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
class FlightRowData;
class FlightTableData;
}  // namespace Larkspan
class RemoteSkinAssetDownloader;

// The catalogue's records in display order, walked as records (the manager keeps them shared).
class ProgressionSettingsView {
public:
    using List = std::vector<std::shared_ptr<ProgressionSetting>>;
    class iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = ProgressionSetting;
        explicit iterator(List::const_iterator at) : m_At(at) {}
        const ProgressionSetting& operator*() const { return **m_At; }
        const ProgressionSetting* operator->() const { return m_At->get(); }
        iterator& operator++() {
            ++m_At;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_At == other.m_At; }

    private:
        List::const_iterator m_At;
    };

    explicit ProgressionSettingsView(const List& list) : m_List(&list) {}
    iterator begin() const { return iterator(m_List->begin()); }
    iterator end() const { return iterator(m_List->end()); }
    std::size_t size() const { return m_List->size(); }
    bool empty() const { return m_List->empty(); }
    const ProgressionSetting& operator[](std::size_t i) const { return *(*m_List)[i]; }

private:
    const List* m_List;
};

// The skin manager: a persistent component of the start-up scene. It joins the built-in skin list
// and the downloaded skin records into the catalogue, orders it by the remote table
// "Customization" (one row per skin, keyed by its id), and keeps two saved flags per skin: ready
// (its requirement is met, so it may be unlocked or bought) and owned. Screens, the win screen,
// live events and redeemable credits change the flags only through it. It posts
// OnProgressionSettingsUpdatedEvent after every merge of the catalogue.
class ProgressionManager : public engine::Component {
public:
    static constexpr const char* TAG = "ProgressionManager";
    static constexpr const char* CUSTOMIZATION_TABLE = "Customization";
    static constexpr bool kCopyable = false;
    // Per-skin save keys: the prefix directly followed by the id ("SkinUnlockReady12").
    static constexpr const char* READY_KEY = "SkinUnlockReady";
    static constexpr const char* OWNED_KEY = "SkinUnlockState";
    static constexpr const char* ADS_WATCH_KEY = "AdsWatchCount";
    // The equipped skin lives under "CurrentSelectedSkinId" and the store's highlighted one under
    // "CurrentUsedSkinId": crosswise, and saved games rely on it.
    static constexpr const char* EQUIPPED_KEY = "CurrentSelectedSkinId";
    static constexpr const char* HIGHLIGHTED_KEY = "CurrentUsedSkinId";
    static constexpr const char* NEXT_DAY_KEY = "NextProgressionTime";
    static constexpr const char* PLAY_DAY_COUNT_KEY = "PLAY_DAY_COUNT";
    // The playing day turns over at this local hour.
    static constexpr int DAY_START_HOUR = 5;

    // The live manager; null before the start-up scene made it.
    static ProgressionManager* Instance();
    ProgressionManager();
    ~ProgressionManager() override;

    // -- Start-up and lifecycle --
    // Counts the playing day once the server clock is known, reads the table, asks the
    // downloader for the remote skins and follows every flight update. The callback runs after
    // the first downloaded records joined the catalogue.
    void Init(std::function<void()> finishCallback = {});
    // Loads the built-in list by progressionListRefKey, merges it and runs the callback, also when
    // the list could not be had.
    void LoadScriptables(std::function<void()> callback);
    // On a flight update: the table again and another downloader run.
    void ReInit();
    // Merges the built-in records and the downloaded ones (none: no downloader report).
    void InitData(const std::vector<std::shared_ptr<Progression>>* downloaded);
    void UpdateDailyProgression();

    // -- The catalogue --
    // In display order; every merge replaces the list. Walk it, do not keep it.
    ProgressionSettingsView OrderedProgressionSettings() const { return ProgressionSettingsView(orderedProgressionSettings); }
    ProgressionSettingsView ProgressionSettings() const { return OrderedProgressionSettings(); }
    bool IsSkinExist(int id) const { return progressionSettingMapById.count(id) != 0; }
    // The record of the id; for an id the catalogue lacks, the first built-in skin's; null while
    // no built-in skin is loaded.
    const ProgressionSetting* GetProgressionSetting(int id) const;
    std::shared_ptr<const engine::Sprite> GetSkinIcon(int id) const;
    // The record at an "UnlockOrder" position, or null.
    const ProgressionSetting* GetUnlockOrderSkinByIndex(int position) const;
    // Owned skins of the catalogue.
    int GetCurrentUnlockCount() const;

    // -- Skin state --
    bool CheckReadyState(int id) const;
    bool CheckUnlockState(int id) const;
    // Grants (live-event rewards, redeemable credits): ready when the table has the skin's row.
    void SkinReady(int id);
    // Ready without any check (the stores).
    void SetSkinReady(int id);
    // Owns a ready skin that has a row, and logs it.
    void UnlockSkin(int id);
    void RemoveSkin(int id);
    void UpdateReadyState(int id);
    void UpdateAllReadyState();
    // Buys a ready skin with gems; price 0 is the row's "Price". The callback says whether it was
    // bought; it is not called for a skin that has no row or is not ready.
    void BuySkin(int id, std::function<void(bool)> callback, int price = 0);
    void AllSkinReady();
    void AllSkinUnlock();
    void SkinDisabledCompensation(int id);
    void AllSkinDisabledCompensation();

    // -- Requirement queries --
    // The lenient kind: Default when the cell names no kind; Level counts as LevelCount with the
    // new UI.
    UnlockRequirement GetRequirement(const Larkspan::FlightRowData& row) const;
    // The ready rule of the row (a Default row marks its skin ready).
    bool CheckUnlockRequirement(const Larkspan::FlightRowData& row);
    bool CheckIsLevelCountSkin(int id) const;
    bool CheckIsEventSkin(int id) const;
    bool CheckIsRvSkin(int id) const;
    bool CheckIsPriceSkin(int id) const;
    bool CheckSkinEnabled(int id) const;
    int GetRequirementCount(int id) const;
    // Never none: the "N/A" record for an id the catalogue or the table lacks.
    ProgressionInfo GetProgressInfo(int id);
    // The first level-count skin of the table not owned yet; none and id -1 when there is none.
    std::optional<ProgressionInfo> GetNextLevelProgressionKey(int& id);
    // A random gem skin of the rarity not owned yet; none and id -1 when there is none.
    std::optional<ProgressionInfo> GetRarityRandomProgressionKey(SkinRarity rarity, int& id);
    bool IsAllGemPurchaseSkinUnlocked() const;

    // -- Skin choice --
    // An id the (loaded) catalogue lacks reads as 0, and 0 is stored.
    int CurrentUsedSkinIndex();
    void SetCurrentUsedSkinIndex(int id);
    int CurrentSelectedSkinIndex();
    void SetCurrentSelectedSkinIndex(int id);
    const ProgressionSetting* CurrentUsedSkinProgressionSetting() { return GetProgressionSetting(CurrentUsedSkinIndex()); }
    // The next daily roll-over (local time); the earliest time when none is saved.
    engine::DateTime NextDayTime() const;
    void SetNextDayTime(const engine::DateTime& value);

    // The table, read again at each flight update; none without one.
    std::shared_ptr<Larkspan::FlightTableData> customizationTable;
    // Editor setting: the addressable key of the built-in list.
    std::string progressionListRefKey = "ProgressionList";
    std::vector<std::shared_ptr<Progression>> progressionScriptables;
    std::map<int, std::shared_ptr<ProgressionSetting>> progressionSettingMapById;
    std::vector<std::shared_ptr<ProgressionSetting>> orderedProgressionSettings;
    std::map<int, std::shared_ptr<ProgressionSetting>> progressionSettingsMapByUnlockOrder;
    std::unique_ptr<RemoteSkinAssetDownloader> remoteSkinAssetDownloader;
    int compensation = 500;
    bool isCompensationEnabled = true;
    std::function<void()> finishCallback;
    // A downloader run has been merged into the catalogue.
    bool IsLoadedRemoteProgression = false;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void InitFlightValues();
    void CheckIfDownloadAsset();
    void OrderProgressionList();
    void MakeUnlockOrderList();
    // The row of a skin, null without one (or without the table).
    const Larkspan::FlightRowData* RowOf(int id) const;
    // The strict kind: the cell's exact name; None when it names no kind.
    UnlockRequirement StrictRequirement(const Larkspan::FlightRowData& row) const;
    bool IsLevelCountKind(UnlockRequirement kind) const;
    // The level rules' count: the level-count progress with the new UI, else the player's level.
    int LevelCount(int defaultLevel) const;
    // The row's "Price"; a negative price is taken as 0.
    int RowPrice(const Larkspan::FlightRowData& row) const;

    // The key of the built-in list's asset, whose reference is held while its records are in use.
    std::string m_HeldListKey;
};
