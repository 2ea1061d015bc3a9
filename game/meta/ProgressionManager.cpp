#include "game/meta/ProgressionManager.h"

#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"

#include <cstdint>
#include <utility>

using Larkspan::EventCenter;
using Larkspan::FlightHelper;
using Larkspan::SaveDataHelper;

namespace {

engine::Handle<ProgressionManager>& instanceSlot() {
    static engine::Handle<ProgressionManager> instance;
    static engine::ResetOnTestReset reset{"ProgressionManager instance", [] { instance.reset(); }};
    return instance;
}

}  // namespace

ProgressionManager* ProgressionManager::Instance() { return instanceSlot().get(); }

void ProgressionManager::onCreate() {
    instanceSlot() = engine::Handle<ProgressionManager>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
}

void ProgressionManager::onDestroy() {
    if (m_ListeningToFlights) EventCenter::UnregisterEvent<Larkspan::OnFlightUpdateEvent>(this, &ProgressionManager::ReInit);
}

void ProgressionManager::Init(std::function<void()> finishCallback) {
    InitFlightValues();
    EventCenter::PostEvent<OnProgressionSettingsUpdatedEvent>();
    if (!m_ListeningToFlights) {
        EventCenter::RegisterEvent<Larkspan::OnFlightUpdateEvent>(this, &ProgressionManager::ReInit);
        m_ListeningToFlights = true;
    }
    if (finishCallback) finishCallback();
}

void ProgressionManager::ReInit() { InitFlightValues(); }

void ProgressionManager::InitFlightValues() {
    compensation = FlightHelper::GetValue<int>(Larkspan::FlightTables::GAME_CONFIG, "SkinDisableCompensation",
                                               Larkspan::FlightColumns::VALUE, 500);
    isCompensationEnabled = FlightHelper::GetValue<int>(Larkspan::FlightTables::ENABLE_FEATURES,
                                                        "ebableSkinDisabledCompensation",
                                                        Larkspan::FlightColumns::VALUE, 0) == 1;
}

void ProgressionManager::LoadScriptables(std::function<void()> callback) {
    engine::Handle<ProgressionManager> self(this);
    std::string key = progressionListRefKey;
    AddressableLoadManager::Instance().LoadDataAsset(
        key, [self, key, callback = std::move(callback)](std::shared_ptr<const engine::DataAsset> list) {
            // The records are copied out, so the list is let go at once.
            if (list && self) self->SetBuiltInSkins(ReadSkinList(list->data));
            AddressableLoadManager::Instance().ReleaseDataAsset(key);
            if (!list) {
                Larkspan::LsDebug::LogError("ProgressionManager", "The skin list " + key + " could not be loaded");
                return;
            }
            if (self && callback) callback();
        });
}

std::vector<ProgressionSetting> ProgressionManager::ReadSkinList(const engine::Value& data) {
    std::vector<ProgressionSetting> skins;
    const engine::Value& list = data["progressions"];
    if (!list.isList()) return skins;
    for (const engine::Value& entry : list.asList()) {
        if (!entry.isMap() || !entry["Id"].isInt()) continue;
        std::int64_t id = entry["Id"].asInt();
        if (id < INT32_MIN || id > INT32_MAX) continue;
        auto text = [&](const char* name) {
            const std::string* value = entry[name].ifText();
            return value ? *value : std::string();
        };
        ProgressionSetting skin;
        skin.Id = static_cast<int>(id);
        skin.NameKey = text("NameKey");
        skin.StrikeEffectKey = text("StrikeEffectKey");
        skin.ComboEffectKey = text("ComboEffectKey");
        skins.push_back(std::move(skin));
    }
    return skins;
}

void ProgressionManager::SetBuiltInSkins(std::vector<ProgressionSetting> skins) {
    m_Skins.clear();
    // A skin id enters the catalogue once; the first record seen for it stays.
    for (auto& skin : skins)
        if (!IsSkinExist(skin.Id)) m_Skins.push_back(std::move(skin));
    EventCenter::PostEvent<OnProgressionSettingsUpdatedEvent>();
}

int ProgressionManager::CurrentUsedSkinIndex() const {
    int id = SaveDataHelper::Instance().GetInt("CurrentSelectedSkinId", 0);
    return m_Skins.empty() || IsSkinExist(id) ? id : 0;
}
void ProgressionManager::SetCurrentUsedSkinIndex(int id) { SaveDataHelper::Instance().SetInt("CurrentSelectedSkinId", id); }
int ProgressionManager::CurrentSelectedSkinIndex() const {
    return SaveDataHelper::Instance().GetInt("CurrentUsedSkinId", 0);
}
void ProgressionManager::SetCurrentSelectedSkinIndex(int id) { SaveDataHelper::Instance().SetInt("CurrentUsedSkinId", id); }

bool ProgressionManager::IsSkinExist(int id) const {
    for (const auto& skin : m_Skins)
        if (skin.Id == id) return true;
    return false;
}

const ProgressionSetting* ProgressionManager::GetProgressionSetting(int id) const {
    for (const auto& skin : m_Skins)
        if (skin.Id == id) return &skin;
    return m_Skins.empty() ? nullptr : &m_Skins.front();
}
