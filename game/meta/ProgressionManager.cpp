/*
 * Keeps the skin catalogue and decides which skins are ready, owned, bought or withdrawn. Skins
 * come from the built-in list and from a download, and InitData merges both by id; prices,
 * requirements and sort order come from customizationTable, joined by the id's decimal text. Ready
 * and owned are two saved flags per skin: readiness follows from the requirement, while owning
 * takes a further step such as UnlockSkin or BuySkin. Start-up reads the table first, and each
 * table update repeats the download check, whose answer brings order and flags up to date.
 */
#include "game/meta/ProgressionManager.h"

#include "analytics/localytics/Localytics.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/random/Random.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/FeatureSwitches.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionList.h"
#include "game/meta/RemoteSkinAssetDownloader.h"
#include "online/server/ServerTimeHelper.h"

#include <algorithm>
#include <climits>
#include <utility>

using Larkspan::EventCenter;
using Larkspan::FlightHelper;
using Larkspan::FlightRowData;
using Larkspan::LsDebug;
using Larkspan::SaveDataHelper;

namespace {

engine::Handle<ProgressionManager>& instanceSlot() {
    static engine::Handle<ProgressionManager> instance;
    static engine::ResetOnTestReset reset{"ProgressionManager instance", [] { instance.reset(); }};
    return instance;
}

SaveDataHelper& Store() { return SaveDataHelper::Instance(); }

std::string KeyOf(const char* prefix, int id) { return prefix + std::to_string(id); }
std::string KeyOf(const char* prefix, const FlightRowData& row) { return prefix + row.Key(); }

// The skin id of a row key; none for a key that is not a decimal int.
std::optional<int> IdOf(const FlightRowData& row) {
    // The key "7" gives 7, while "007" may parse to 7 but prints as "7" and is refused: RowOf
    // looks rows up by "7", so the flags of such a row would be saved under a key that no id leads
    // to.
    engine::Parsed<std::int32_t> id = engine::parseInt32(row.Key());
    // The canonical text only: per-skin save keys are made of the id's decimal text.
    if (!id || std::to_string(id.value) != row.Key()) return std::nullopt;
    return id.value;
}

std::string CountText(float count) { return engine::formatGeneral(count); }

// The "MM/dd/yyyy HH:mm:ss" form of the saved roll-over.
constexpr const char* kNextDayPattern = "MM/dd/yyyy HH:mm:ss";

}  // namespace

ProgressionManager* ProgressionManager::Instance() { return instanceSlot().get(); }

ProgressionManager::ProgressionManager() : remoteSkinAssetDownloader(std::make_unique<RemoteSkinAssetDownloader>(*this)) {}
// Defined here, where RemoteSkinAssetDownloader is a complete type, because unique_ptr needs that
// to delete it.
ProgressionManager::~ProgressionManager() = default;

void ProgressionManager::onCreate() {
    instanceSlot() = engine::Handle<ProgressionManager>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
}

void ProgressionManager::onDestroy() {
    EventCenter::UnregisterAll(this);
    remoteSkinAssetDownloader->Stop();
    // Gives back the one reference LoadScriptables kept; the key is empty when no list was taken.
    if (!m_HeldListKey.empty()) AddressableLoadManager::Instance().ReleaseDataAsset(m_HeldListKey);
    m_HeldListKey.clear();
}

// -- Start-up ------------------------------------------------------------------------------------

void ProgressionManager::Init(std::function<void()> callback) {
    // Only stored here. It runs when the download check answers, after the catalogue has taken in
    // what came back.
    finishCallback = std::move(callback);
    Larkspan::ServerTimeHelper& clock = Larkspan::ServerTimeHelper::Instance();
    // The day count needs the server's clock. If the time is not known yet, it is asked for, and
    // the rest of the start-up does not wait for it.
    if (clock.IsServerTimeSynced()) {
        UpdateDailyProgression();
    } else {
        engine::Handle<ProgressionManager> self(this);
        clock.GetServerTime([self] {
            if (ProgressionManager* manager = self.get()) manager->UpdateDailyProgression();
        });
    }
    // The table must be there before InitData, which reads it for sort order, unlock order and
    // readiness.
    InitFlightValues();
    InitData(nullptr);
    CheckIfDownloadAsset();
    // A repeated Init does not register ReInit a second time, so one table update leads to one
    // download check.
    if (!EventCenter::IsRegistered<Larkspan::OnFlightUpdateEvent>(this, &ProgressionManager::ReInit))
        EventCenter::RegisterEvent<Larkspan::OnFlightUpdateEvent>(this, &ProgressionManager::ReInit);
}

void ProgressionManager::ReInit() {
    // The catalogue is not rebuilt directly: the answer to the download check calls InitData with
    // the new table in place.
    InitFlightValues();
    CheckIfDownloadAsset();
}

void ProgressionManager::InitFlightValues() {
    // The table may be null, so the methods that walk or search it check first. A row found
    // through RowOf must not be kept across this call, which replaces the table.
    customizationTable = Larkspan::GlobalContext::Flight().GetFlightTableData(CUSTOMIZATION_TABLE);
    compensation = FlightHelper::GetValue<int>(Larkspan::FlightTables::GAME_CONFIG, "SkinDisableCompensation",
                                               Larkspan::FlightColumns::VALUE, 500);
    if (compensation < 0) {
        // A negative refund would take gems from the player for a skin the game withdrew.
        LsDebug::LogWarningFormat(TAG, "SkinDisableCompensation {0} is negative; 500 is used", compensation);
        compensation = 500;
    }
    // Off unless the value is exactly 1; a missing value counts as 0.
    isCompensationEnabled = FlightHelper::GetValue<int>(Larkspan::FlightTables::ENABLE_FEATURES,
                                                        "ebableSkinDisabledCompensation",
                                                        Larkspan::FlightColumns::VALUE, 0) == 1;
}

void ProgressionManager::CheckIfDownloadAsset() {
    engine::Handle<ProgressionManager> self(this);
    remoteSkinAssetDownloader->CheckIfDownloadAsset(
        customizationTable, [self](std::vector<std::shared_ptr<Progression>> downloaded) {
            ProgressionManager* manager = self.get();
            if (!manager) return;
            manager->InitData(&downloaded);
            if (manager->finishCallback) manager->finishCallback();
        });
}

void ProgressionManager::LoadScriptables(std::function<void()> callback) {
    engine::Handle<ProgressionManager> self(this);
    std::string key = progressionListRefKey;
    AddressableLoadManager::Instance().LoadDataAsset(
        key, [self, key, callback = std::move(callback)](std::shared_ptr<const engine::DataAsset> asset) {
            ProgressionManager* manager = self.get();
            // Kept while the list is in use; let go at once when nothing takes it.
            bool keep = false;
            if (manager && asset) {
                if (asset->type.empty() || asset->type == "ProgressionList") {
                    ProgressionList list = ProgressionList::FromValue(asset->data);
                    // The first list with skins is kept. If two loads overlap, the second finds
                    // progressionScriptables filled, so keep stays false and its reference goes
                    // back below.
                    keep = !list.progressions.empty() && manager->progressionScriptables.empty();
                    if (keep) {
                        manager->progressionScriptables = std::move(list.progressions);
                        manager->m_HeldListKey = key;
                    }
                    manager->InitData(nullptr);
                } else {
                    LsDebug::LogError(TAG, "The skin list " + key + " holds a " + asset->type);
                }
            } else if (manager) {
                LsDebug::LogError(TAG, "The skin list " + key + " could not be loaded");
            }
            // Each answer ends in one of two ways: the reference is kept and onDestroy releases
            // it, or it is released here, also when the load failed or the manager is gone.
            if (!keep) AddressableLoadManager::Instance().ReleaseDataAsset(key);
            if (manager && callback) callback();
        });
}

// Can run repeatedly: the catalogue only grows, and ids it already holds are skipped. The passes
// after the merge walk the ordered list and look into the id map, so they need the new skins to be
// in both.
void ProgressionManager::InitData(const std::vector<std::shared_ptr<Progression>>* downloaded) {
    auto take = [this](const std::shared_ptr<Progression>& progression) {
        if (!progression || !progression->progressionSetting) return;
        const std::shared_ptr<ProgressionSetting>& setting = progression->progressionSetting;
        // The first record seen for an id stays.
        if (!progressionSettingMapById.emplace(setting->Id, setting).second) return;
        orderedProgressionSettings.push_back(setting);
    };
    // Built-in skins go first, so for an id new to the catalogue and present in both lists the
    // built-in record wins.
    for (const auto& progression : progressionScriptables) take(progression);
    if (downloaded)
        for (const auto& progression : *downloaded) take(progression);
    OrderProgressionList();
    MakeUnlockOrderList();
    UpdateAllReadyState();
    AllSkinDisabledCompensation();
    // An empty download counts as well; null means that this call brings no download. The flag is
    // set before the event, so listeners already see it.
    if (downloaded) {
        IsLoadedRemoteProgression = true;
        EventCenter::PostEvent<OnLoadCloudProgressEvent>();
    }
    EventCenter::PostEvent<OnProgressionSettingsUpdatedEvent>();
}

void ProgressionManager::OrderProgressionList() {
    std::vector<std::pair<int, std::shared_ptr<ProgressionSetting>>> keyed;
    keyed.reserve(orderedProgressionSettings.size());
    for (const auto& setting : orderedProgressionSettings) {
        const FlightRowData* row = RowOf(setting->Id);
        // Skins without a row or a SortOrder go last: orders 20, none and 10 come out as 10, 20,
        // none. The sort below is stable, so skins with equal orders stay as they stood.
        keyed.emplace_back(row ? row->GetValue<int>("SortOrder", INT_MAX) : INT_MAX, setting);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<ProgressionSetting>> sorted;
    sorted.reserve(keyed.size());
    for (auto& [order, setting] : keyed) sorted.push_back(std::move(setting));
    orderedProgressionSettings = std::move(sorted);
}

void ProgressionManager::MakeUnlockOrderList() {
    // Rebuilt from nothing, since a new table may move or drop positions; without a table it stays
    // empty.
    progressionSettingsMapByUnlockOrder.clear();
    if (!customizationTable) return;
    for (const FlightRowData& row : *customizationTable) {
        int position = row.GetValue<int>("UnlockOrder", 0);
        std::optional<int> id = IdOf(row);
        // Positions count from 1; 0, also the value of a missing column, means the skin has no
        // place.
        if (position <= 0 || !id) continue;
        auto skin = progressionSettingMapById.find(*id);
        // Each position belongs to the first row that names it.
        if (skin != progressionSettingMapById.end()) progressionSettingsMapByUnlockOrder.emplace(position, skin->second);
    }
}

// Adds one to the play-day count at the first check after the saved roll-over, and only one,
// however many days have passed.
void ProgressionManager::UpdateDailyProgression() {
    const engine::DateTime now = Larkspan::ServerTimeHelper::Instance().ServerDateTime().toLocalTime();
    const engine::DateTime next = NextDayTime();
    // A roll-over is written at most a day ahead (two days leave room for a zone change): one
    // further out (a damaged save, a clock once set to the far future) would stop the count for
    // good, so the day counts now.
    const bool beyondADay = next.ticks() - now.ticks() > 2 * engine::TimeSpan::TicksPerDay;
    if (beyondADay)
        LsDebug::LogWarning(TAG, "the saved roll-over " + next.format(kNextDayPattern) + " is more than a day ahead; the day counts now");
    if (now < next && !beyondADay) return;
    engine::DateTime day = now.date();
    // If the day began at 4, a check at 03:00 on the 10th would set the next roll-over to 04:00 on
    // the 10th, and one at 04:00 or later to 04:00 on the 11th.
    if (now.hour() >= DAY_START_HOUR) day = day.plusDays(1).value_or(day);
    SetNextDayTime(day.plus(engine::TimeSpan(DAY_START_HOUR * engine::TimeSpan::TicksPerHour)).value_or(day));
    Store().SetInt(PLAY_DAY_COUNT_KEY, GameCurrencyManager::SaturatedAdd(Store().GetInt(PLAY_DAY_COUNT_KEY, 0), 1));
}

// -- The catalogue -------------------------------------------------------------------------------

const ProgressionSetting* ProgressionManager::GetProgressionSetting(int id) const {
    auto it = progressionSettingMapById.find(id);
    if (it != progressionSettingMapById.end()) return it->second.get();
    // An unknown id falls back to the first built-in skin in authoring order, not in sort order;
    // without a built-in list the result is null.
    if (progressionScriptables.empty()) return nullptr;
    return progressionScriptables.front()->progressionSetting.get();
}

std::shared_ptr<const engine::Sprite> ProgressionManager::GetSkinIcon(int id) const {
    auto it = progressionSettingMapById.find(id);
    if (it != progressionSettingMapById.end()) return it->second->Icon;
    if (progressionScriptables.empty()) return nullptr;
    return progressionScriptables.front()->progressionSetting->Icon;
}

const ProgressionSetting* ProgressionManager::GetUnlockOrderSkinByIndex(int position) const {
    auto it = progressionSettingsMapByUnlockOrder.find(position);
    return it == progressionSettingsMapByUnlockOrder.end() ? nullptr : it->second.get();
}

int ProgressionManager::GetCurrentUnlockCount() const {
    int count = 0;
    // Counts owned skins of the loaded catalogue only; an owned id it does not hold adds nothing.
    for (const auto& setting : orderedProgressionSettings) count += CheckUnlockState(setting->Id) ? 1 : 0;
    return count;
}

// -- Skin state ----------------------------------------------------------------------------------

const FlightRowData* ProgressionManager::RowOf(int id) const {
    const FlightRowData* row = nullptr;
    if (!customizationTable || !customizationTable->TryGetRowData(std::to_string(id), row)) return nullptr;
    return row;
}

bool ProgressionManager::CheckReadyState(int id) const { return Store().GetBool(KeyOf(READY_KEY, id), false); }
bool ProgressionManager::CheckUnlockState(int id) const { return Store().GetBool(KeyOf(OWNED_KEY, id), false); }

void ProgressionManager::SkinReady(int id) {
    // Ids without a row are ignored here, while SetSkinReady below writes the flag for any id.
    if (RowOf(id)) Store().SetBool(KeyOf(READY_KEY, id), true);
}

void ProgressionManager::SetSkinReady(int id) { Store().SetBool(KeyOf(READY_KEY, id), true); }

void ProgressionManager::UnlockSkin(int id) {
    // Takes no currency and gives no sign of a refusal: the skin needs a row and must already be
    // ready.
    if (!RowOf(id) || !CheckReadyState(id)) return;
    Store().SetBool(KeyOf(OWNED_KEY, id), true);
    Localytics::Log_SkinUnlocked(id);
}

// Readiness stays, so UnlockSkin can give the skin back.
void ProgressionManager::RemoveSkin(int id) { Store().SetBool(KeyOf(OWNED_KEY, id), false); }

void ProgressionManager::UpdateReadyState(int id) {
    const FlightRowData* row = RowOf(id);
    // An owned skin keeps its flag, because readiness can be lost again: at a price of 80, a
    // balance of 100 makes a skin ready and a later balance of 50 makes it unready.
    if (!row || CheckUnlockState(id)) return;
    bool ready = CheckUnlockRequirement(*row);
    Store().SetBool(KeyOf(READY_KEY, id), ready);
    // Skin 0 is given as soon as it is ready. The flag must be saved first, because UnlockSkin
    // reads it.
    if (ready && id == 0) UnlockSkin(0);
}

void ProgressionManager::UpdateAllReadyState() {
    // A copy: nothing here changes the catalogue, but the pass must not depend on it.
    const auto skins = orderedProgressionSettings;
    for (const auto& setting : skins) UpdateReadyState(setting->Id);
}

void ProgressionManager::BuySkin(int id, std::function<void(bool)> callback, int price) {
    const FlightRowData* row = RowOf(id);
    // The callback is not called for an unknown or unready skin; it hears true for a purchase and
    // false for too little currency.
    if (!row || !CheckReadyState(id)) return;
    // An argument of 0 stands for the row's price; any other value replaces it.
    const int p = price != 0 ? price : RowPrice(*row);
    const bool affordable = GameCurrencyManager::CheckAffordable(p);
    if (affordable) {
        Store().SetBool(KeyOf(OWNED_KEY, id), true);
        GameCurrencyManager::AddCurrencyAmount(-p);
    }
    // Called after the flag and the balance changed, so the callback sees the result of the
    // purchase.
    if (callback) callback(affordable);
    Localytics::Log_CurrencyPurchase(id, "skin", affordable ? "success" : "fail", p);
}

void ProgressionManager::AllSkinReady() {
    if (!customizationTable) return;
    // Walks the rows, not the catalogue, so flags are also set for skins that are not loaded yet.
    for (const FlightRowData& row : *customizationTable) Store().SetBool(KeyOf(READY_KEY, row), true);
}

void ProgressionManager::AllSkinUnlock() {
    if (!customizationTable) return;
    for (const FlightRowData& row : *customizationTable)
        if (Store().GetBool(KeyOf(READY_KEY, row), false)) Store().SetBool(KeyOf(OWNED_KEY, row), true);
}

void ProgressionManager::AllSkinDisabledCompensation() {
    // Without the table every owned skin would count as withdrawn.
    if (!isCompensationEnabled || !customizationTable) return;
    const auto skins = orderedProgressionSettings;
    for (const auto& setting : skins) SkinDisabledCompensation(setting->Id);
}

void ProgressionManager::SkinDisabledCompensation(int id) {
    // A skin counts as withdrawn when its row is missing or its Enable is not 1, and only an owned
    // skin is refunded.
    if (!customizationTable || !CheckUnlockState(id) || !isCompensationEnabled || CheckSkinEnabled(id)) return;
    // Clearing the owned flag makes the refund happen once: the next pass finds the skin not owned
    // and stops above.
    Store().SetBool(KeyOf(READY_KEY, id), false);
    Store().SetBool(KeyOf(OWNED_KEY, id), false);
    ProgressionInfo info = GetProgressInfo(id);
    int refund = compensation;
    // With a compensation of 500, a skin priced at 300 gives 300 back and a skin earned by ads
    // gives 500. A skin without a row has kind None here, so it gets the flat amount too.
    if (info.Requirement == UnlockRequirement::Price) {
        engine::Parsed<std::int32_t> price = engine::parseInt32(info.PriceText);
        refund = price ? price.value : 0;
    }
    GameCurrencyManager::AddCurrencyAmount(refund);
    SetCurrentUsedSkinIndex(0);
    SetCurrentSelectedSkinIndex(0);
}

// -- Requirement queries -------------------------------------------------------------------------

UnlockRequirement ProgressionManager::StrictRequirement(const FlightRowData& row) const {
    // Reads the kind exactly as the table names it. GetRequirement differs in two ways: an unknown
    // name becomes Default, and Level turns into LevelCount under the new UI.
    std::string text = row.GetValue<std::string>("RequirementType", "");
    if (auto kind = engine::enumFromName<UnlockRequirement>(text)) return *kind;
    // No rule fits a kind the table does not name: such a skin is never ready by itself.
    LsDebug::LogWarningFormat(TAG, "skin {0}: RequirementType '{1}' names no kind", row.Key(), text);
    return UnlockRequirement::None;
}

UnlockRequirement ProgressionManager::GetRequirement(const FlightRowData& row) const {
    std::string text = row.GetValue<std::string>("RequirementType", "");
    UnlockRequirement kind = engine::enumFromName<UnlockRequirement>(text).value_or(UnlockRequirement::Default);
    if (kind == UnlockRequirement::Level && FeatureSwitches::EnableNewUi()) return UnlockRequirement::LevelCount;
    return kind;
}

int ProgressionManager::LevelCount(int defaultLevel) const {
    // The new UI counts in its own progress value, and there defaultLevel has no effect.
    if (FeatureSwitches::EnableNewUi()) return PlayerPrefsProperties::CurrentLevelLockSkinProgress();
    return Store().GetInt("User_Level", defaultLevel);
}

int ProgressionManager::RowPrice(const FlightRowData& row) const {
    int price = row.GetValue<int>("Price", 0);
    if (price >= 0) return price;
    // Buying at a negative price would hand out gems.
    LsDebug::LogWarningFormat(TAG, "skin {0}: Price {1} is negative; 0 is used", row.Key(), price);
    return 0;
}

bool ProgressionManager::CheckUnlockRequirement(const FlightRowData& row) {
    // A missing RequirementValue gives a target of 0, which a count of 0 already meets.
    const int target = row.GetValue<int>("RequirementValue", 0);
    switch (StrictRequirement(row)) {
        case UnlockRequirement::Default:
            Store().SetBool(KeyOf(READY_KEY, row), true);
            return true;
        case UnlockRequirement::AdsCount: return Store().GetInt(KeyOf(ADS_WATCH_KEY, row), 0) >= target;
        case UnlockRequirement::Level:
        // With no saved level, the -1 keeps even a target of 0 from being met in the old UI.
        case UnlockRequirement::LevelCount: return LevelCount(-1) >= target;
        case UnlockRequirement::DailyLevelCount: return Store().GetInt("LevelCompleteCountDaily", 0) >= target;
        case UnlockRequirement::ConsecutiveDays: return Store().GetInt(PLAY_DAY_COUNT_KEY, 0) >= target;
        case UnlockRequirement::Score: return Store().GetInt("playerBestScore", 0) >= target;
        // Ready means affordable right now, so this answer changes with the balance.
        case UnlockRequirement::Price: return GameCurrencyManager::CheckAffordable(RowPrice(row));
        // No counter decides these kinds, so UpdateReadyState writes them as not ready while they
        // are not owned.
        case UnlockRequirement::Event:
        case UnlockRequirement::EventTool:
        case UnlockRequirement::None: return false;
    }
    return false;
}

bool ProgressionManager::CheckIsLevelCountSkin(int id) const {
    const FlightRowData* row = RowOf(id);
    // Uses GetRequirement, so Level skins count too under the new UI; the kind checks below take
    // the kind as the table names it.
    return row && GetRequirement(*row) == UnlockRequirement::LevelCount;
}
bool ProgressionManager::CheckIsEventSkin(int id) const {
    const FlightRowData* row = RowOf(id);
    return row && StrictRequirement(*row) == UnlockRequirement::Event;
}
bool ProgressionManager::CheckIsRvSkin(int id) const {
    const FlightRowData* row = RowOf(id);
    return row && StrictRequirement(*row) == UnlockRequirement::AdsCount;
}
bool ProgressionManager::CheckIsPriceSkin(int id) const {
    const FlightRowData* row = RowOf(id);
    return row && StrictRequirement(*row) == UnlockRequirement::Price;
}
bool ProgressionManager::CheckSkinEnabled(int id) const {
    const FlightRowData* row = RowOf(id);
    // A missing row or column counts as not enabled.
    return row && row->GetValue<int>("Enable", 0) == 1;
}
int ProgressionManager::GetRequirementCount(int id) const {
    const FlightRowData* row = RowOf(id);
    return row ? row->GetValue<int>("RequirementValue", 0) : 0;
}

ProgressionInfo ProgressionManager::GetProgressInfo(int id) {
    auto skin = progressionSettingMapById.find(id);
    const FlightRowData* row = RowOf(id);
    // Both halves are needed: the catalogue gives the name, the table the kind, target and price.
    if (skin == progressionSettingMapById.end() || !row) return ProgressionInfo::NotAvailable();
    ProgressionSetting& setting = *skin->second;
    const UnlockRequirement kind = StrictRequirement(*row);
    const int target = row->GetValue<int>("RequirementValue", 0);
    const std::string priceText = std::to_string(RowPrice(*row));
    const auto rarity = static_cast<SkinRarity>(row->GetValue<int>("Rarity", 0));
    if (kind == UnlockRequirement::None)
        return ProgressionInfo(kind, "N/A", "N/A", "N/A", 0, "N/A", priceText, target, rarity);

    using Key = UnlockRequirementLocalizationKey;
    Key description = setting.DescriptionKey;
    // Stays empty for kinds that are not counted, which is what tells "0/5" apart from having no
    // progress to show.
    std::optional<float> count;
    switch (kind) {
        case UnlockRequirement::Default: break;
        case UnlockRequirement::AdsCount:
            description = Key::AdsCountRequirement;
            // 3 ads watched of 5 give "3/5" and 0.6; 7 of 5 give "7/5" and 1.4.
            count = Store().GetFloat(KeyOf(ADS_WATCH_KEY, *row), 0);
            break;
        case UnlockRequirement::Level:
        case UnlockRequirement::LevelCount:
            description = Key::LevelRequirement;
            count = FeatureSwitches::EnableNewUi() ? static_cast<float>(PlayerPrefsProperties::CurrentLevelLockSkinProgress())
                                                   : Store().GetFloat("User_Level", 0);
            break;
        case UnlockRequirement::DailyLevelCount:
            description = Key::DailyLevelCountRequirement;
            count = Store().GetFloat("LevelCompleteCountDaily", 0);
            break;
        // Keeps the skin's own description key, as Default does.
        case UnlockRequirement::ConsecutiveDays: count = Store().GetFloat(PLAY_DAY_COUNT_KEY, 0); break;
        case UnlockRequirement::Score:
            description = Key::ScoreRequirement;
            count = Store().GetFloat("playerBestScore", 0);
            break;
        case UnlockRequirement::Price: description = Key::PriceRequirement; break;
        // The two event kinds also write the key into the shared catalogue record, so later
        // readers of the setting see it.
        case UnlockRequirement::Event: description = setting.DescriptionKey = Key::EventRequirement; break;
        case UnlockRequirement::EventTool: description = setting.DescriptionKey = Key::EventTool; break;
        case UnlockRequirement::None: break;
    }
    std::string text;
    float fraction = 0;
    if (count) {
        text = CountText(*count) + "/" + std::to_string(target);
        // A target of 0 or less is met from the start.
        fraction = target > 0 ? *count / static_cast<float>(target) : 1.0f;
    } else if (kind == UnlockRequirement::Default) {
        text = "N/A";
    }
    return ProgressionInfo(kind, setting.NameKey, engine::enumText(kind), engine::enumText(description), fraction, text,
                           priceText, target, rarity);
}

std::optional<ProgressionInfo> ProgressionManager::GetNextLevelProgressionKey(int& id) {
    id = -1;
    if (!customizationTable) return std::nullopt;
    for (const FlightRowData& row : *customizationTable) {
        std::optional<int> rowId = IdOf(row);
        // The first fitting row in table order wins, whatever its SortOrder. It need not be in the
        // catalogue: GetProgressInfo then returns the NotAvailable record.
        if (!rowId || GetRequirement(row) != UnlockRequirement::LevelCount || CheckUnlockState(*rowId)) continue;
        id = *rowId;
        return GetProgressInfo(id);
    }
    return std::nullopt;
}

std::optional<ProgressionInfo> ProgressionManager::GetRarityRandomProgressionKey(SkinRarity rarity, int& id) {
    id = -1;
    if (!customizationTable) return std::nullopt;
    std::vector<std::pair<int, ProgressionInfo>> offers;
    for (const FlightRowData& row : *customizationTable) {
        if (row.GetValue<std::string>("RequirementType", "") != "Price") continue;
        if (row.GetValue<int>("Rarity", 0) != static_cast<int>(rarity)) continue;
        std::optional<int> rowId = IdOf(row);
        if (!rowId || CheckUnlockState(*rowId)) continue;
        offers.emplace_back(*rowId, GetProgressInfo(*rowId));
    }
    if (offers.empty()) return std::nullopt;
    auto& [offerId, info] = offers[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(offers.size())))];
    id = offerId;
    return info;
}

bool ProgressionManager::IsAllGemPurchaseSkinUnlocked() const {
    if (!customizationTable) return true;
    for (const FlightRowData& row : *customizationTable)
        if (row.GetValue<std::string>("RequirementType", "") == "Price" && !Store().GetBool(KeyOf(OWNED_KEY, row), false))
            return false;
    return true;
}

// -- Skin choice ---------------------------------------------------------------------------------

namespace {
// A chosen skin the loaded catalogue lacks is replaced by skin 0 for good. Before anything is
// loaded there is nothing to check against, and the choice stays.
int CheckedChoice(const ProgressionManager& skins, const char* key) {
    // Reading can write: with 12 saved and missing from the catalogue, 0 is saved and returned.
    int id = Store().GetInt(key, 0);
    if (skins.progressionSettingMapById.empty() || skins.IsSkinExist(id)) return id;
    Store().SetInt(key, 0);
    return 0;
}
}  // namespace

int ProgressionManager::CurrentUsedSkinIndex() { return CheckedChoice(*this, EQUIPPED_KEY); }
void ProgressionManager::SetCurrentUsedSkinIndex(int id) { Store().SetInt(EQUIPPED_KEY, id); }
int ProgressionManager::CurrentSelectedSkinIndex() { return CheckedChoice(*this, HIGHLIGHTED_KEY); }
void ProgressionManager::SetCurrentSelectedSkinIndex(int id) { Store().SetInt(HIGHLIGHTED_KEY, id); }

engine::DateTime ProgressionManager::NextDayTime() const {
    std::string text = Store().GetString(NEXT_DAY_KEY, "");
    // A text that does not match the pattern gives a default DateTime, not an error.
    engine::Outcome<engine::DateTime> parsed = engine::DateTime::parseExact(text, kNextDayPattern);
    return parsed ? parsed.value() : engine::DateTime();
}

void ProgressionManager::SetNextDayTime(const engine::DateTime& value) {
    // Must use the same pattern that NextDayTime parses, or the saved roll-over cannot be read
    // back.
    Store().SetString(NEXT_DAY_KEY, value.format(kNextDayPattern));
}
