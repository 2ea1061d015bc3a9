#pragma once

#include "analytics/halcyon/HalcyonHelper.h"
#include "framework/core/GlobalContext.h"
#include "game/core/PlayerPrefsProperties.h"
#include "engine/assets/Assets.h"
#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "game/meta/LiveEventManager.h"
#include "game/scenes/LiveEventScreenLayouts.h"
#include "game/meta/ProgressionManager.h"
#include "game/scenes/GameScenes.h"
#include "tests/game/screens/support/ScreensFixture.h"
#include "tests/game/support/LiveEventRows.h"
#include "tests/game/support/SkinFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace game_testing {

// The game scene with its screens, the skin catalogue (skin 0 and the event skins 101 to 104)
// and the live-event table, the server clock synchronised before the scene starts, as a later
// scene of a run finds them.
//   LiveEventFixture f;  events[0]["Requirement"] = "5";  f.Begin(Utc(2026, 3, 3, 12));
struct LiveEventFixture : screens_testing::ScreensFixture {
    std::vector<EventCells> events{KeyEventCells()};
    // Switches and other rows of the same flight.
    std::vector<FlightRow> rows;
    ProgressionManager* skins = nullptr;

    std::vector<FlightRow> FlightRows() const {
        std::vector<FlightRow> all = rows;
        all.push_back({ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=0;RequirementType=Default;"});
        for (int id = 101; id <= 104; ++id)
            all.push_back({ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=" + std::to_string(id) + ";RequirementType=Event;"});
        for (FlightRow& row : EventRows(events)) all.push_back(std::move(row));
        return all;
    }
    void Switch(const std::string& key, bool on) {
        rows.push_back({"EnableFeatures", "pk_id=" + key + ";value=" + (on ? "True" : "False") + ";"});
    }
    // The shipped catalogue with the screens of the events "Spring" and "Summer", in a content
    // folder of the test's own beside the shipped files.
    static std::string EventContent() {
        const std::filesystem::path shipped = std::filesystem::path(tower_testing::ShippedContent().resourcesFolder) / "content";
        const std::filesystem::path folder = engine::testing::makeTempFolder("ls-event-content");
        for (const char* entry : {"levels", "skins", "localization.txt"}) {
            std::error_code ec;
            std::filesystem::create_symlink(shipped / entry, folder / entry, ec);
        }
        std::string entries = LiveEventScreenLayouts::CatalogueEntries("Spring") + LiveEventScreenLayouts::CatalogueEntries("Summer");
        std::string catalogue = engine::Files::readText((shipped / "catalogue.json").string()).value;
        const std::string opening = "\"assets\": {";
        catalogue.insert(catalogue.find(opening) + opening.size(), "\n" + entries);
        engine::Files::writeText((folder / "catalogue.json").string(), catalogue);
        return folder.string();
    }
    LiveEventFixture() : ScreensFixture(EventContent()) {}
    // The flight and the clock, the skins, then the scene of plain and event levels.
    void Begin(const engine::DateTime& now, int eventLevels = 3) {
        Prepare(now, eventLevels);
        if (!Larkspan::GlobalContext::Instance()) Larkspan::GlobalContext::CreateGlobalContext();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        UseBuiltInSkins(*skins, SkinList());
        BootPlain();
    }
    // The same, started as the app starts: the bootstrap and start-up scenes, whose scene loader
    // brings the game's own game scene, as it brings every later one. Ends in the menu.
    void BeginFromStartUp(const engine::DateTime& now, int eventLevels = 3) {
        Prepare(now, eventLevels);
        AddLevels(3, tower_testing::Repeat(6));
        TowerContent::Instance().UseLevelDatabase(database);
        Orchard::GameScenes::Register();
        game.app.boot(Orchard::GameScenes::BOOTSTRAP);
        ASSERT_TRUE(RunUntil([] { return ProgressionManager::Instance() != nullptr; }, 60));
        // Before the start-up loads the skin list, which keeps a list already there.
        skins = ProgressionManager::Instance();
        UseBuiltInSkins(*skins, SkinList());
        ASSERT_TRUE(RunUntil([] { return GameController::instance && GameController::instance->ArePlatformsReady(); }, 1200));
        ASSERT_EQ(engine::SceneManager::activeScene().name(), "Game");
    }
    void Prepare(const engine::DateTime& now, int eventLevels) {
        // The event's set-up needs the internet (nothing here leaves the machine).
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        UseBuiltInFlight(FlightRows());
        SyncServerClock(now);
        for (int i = 0; i < eventLevels; ++i) database->eventLevels.push_back(tower_testing::MakeLevel(tower_testing::Repeat(30)));
        Save().SetInt("User_Level", 3);
    }
    // The plain ball and the event skins: shipped models for 101 to 103; 104's is missing.
    static std::vector<std::shared_ptr<Progression>> SkinList() {
        std::vector<std::shared_ptr<Progression>> list{Skin(0, TowerContent::DEFAULT_SKIN)};
        const char* models[] = {"Skin_Norter", "Skin_Pipzo", "Skin_Fensa", "Skin_Missing"};
        for (int id = 101; id <= 104; ++id) list.push_back(Skin(id, models[id - 101]));
        return list;
    }
    // Event texts read as their keys; "CollectXKeys" as "Collect {0} keys".
    void TranslateEvents() {
        std::string csv = "Key,English\nCollectXKeys,Collect {0} keys\nNoAdAvailable,<NoAdAvailable>\n";
        for (const char* key : {"Freedom", "GoodJob", "NiceTry", "AllKeysCollected", "okay", "LiveEvent_AllTaskCompleted",
                                "LiveEvent_Description_Ongoing", "LiveEvent_Description_PreEvent", "LiveEvent_Description_FreeGame",
                                "CollectKeysWithFriends", "RemindMe", "UpdatePopup_Title_Accept"})
            csv += std::string(key) + "," + key + "\n";
        Larkspan::LocalizationHelper::UpdateCsv(csv);
    }
    LiveEventManager& Events() { return *LiveEventManager::instance(); }
    // The running event's id; before the scene, row 0's.
    int Id() {
        LiveEventManager* events = LiveEventManager::instance();
        const LiveEvent* event = events ? events->CurrentLiveEvent() : nullptr;
        return event ? event->eventId : 0;
    }
    // A task's saved values of the running event.
    void Done(int task) { PlayerPrefsProperties::SetLiveEventTaskDone(task, Id(), true); }
    int Keys(int task) { return PlayerPrefsProperties::GetLiveEventCollectedCount(task, Id()); }
    // The analytics events of a name logged so far.
    static int Logged(const std::string& name, const std::string& attribute = "", const std::string& value = "") {
        int n = 0;
        for (const auto& log : Larkspan::HalcyonHelper::Instance().CachedEvents())
            n += log.eventName == name && (attribute.empty() || (log.eventData->count(attribute) && log.eventData->at(attribute) == value));
        return n;
    }
};

}  // namespace game_testing
