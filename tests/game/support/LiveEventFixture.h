#pragma once

#include "analytics/halcyon/HalcyonHelper.h"
#include "framework/core/GlobalContext.h"
#include "game/core/PlayerPrefsProperties.h"
#include "engine/assets/Assets.h"
#include "engine/io/Files.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventScreenLayouts.h"
#include "game/meta/SkinContent.h"
#include "game/meta/ProgressionManager.h"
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
    // The shipped catalogue with every event's five screens and the event skins' models, in a
    // content folder of the test's own beside the shipped files.
    void EventContent() {
        const std::filesystem::path shipped = std::filesystem::path(tower_testing::ShippedContent().resourcesFolder) / "content";
        const std::filesystem::path folder = engine::testing::makeTempFolder("ls-event-content");
        for (const char* entry : {"levels", "skins", "localization.txt"}) {
            std::error_code ec;
            std::filesystem::create_symlink(shipped / entry, folder / entry, ec);
        }
        std::string entries;
        for (const EventCells& cells : events) entries += LiveEventScreenLayouts::CatalogueEntries(cells.at("EventName"));
        for (int id = 101; id <= 104; ++id)
            entries += "\"Skin" + std::to_string(id) + "\": {\"kind\": \"template\", \"builder\": \"" + SkinContent::MODEL_BUILDER + "\"},\n";
        std::string catalogue = engine::Files::readText((shipped / "catalogue.json").string()).value;
        const std::string opening = "\"assets\": {";
        catalogue.insert(catalogue.find(opening) + opening.size(), "\n" + entries);
        engine::Files::writeText((folder / "catalogue.json").string(), catalogue);
        engine::Assets::initialize({folder.string()});
    }
    // The flight and the clock, the skins, then the scene of plain and event levels.
    void Begin(const engine::DateTime& now, int eventLevels = 3) {
        EventContent();
        UseBuiltInFlight(FlightRows());
        SyncServerClock(now);
        if (!Larkspan::GlobalContext::Instance()) Larkspan::GlobalContext::CreateGlobalContext();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        std::vector<std::shared_ptr<Progression>> list{Skin(0, "Ball")};
        for (int id = 101; id <= 104; ++id) list.push_back(Skin(id, "Skin" + std::to_string(id)));
        UseBuiltInSkins(*skins, std::move(list));
        for (int i = 0; i < eventLevels; ++i) database->eventLevels.push_back(tower_testing::MakeLevel(tower_testing::Repeat(30)));
        Save().SetInt("User_Level", 3);
        BootPlain();
    }
    LiveEventManager& Events() { return *LiveEventManager::instance(); }
    int Id() { return Events().CurrentLiveEvent()->eventId; }
    // A task's saved values of the running event.
    void Done(int task) { PlayerPrefsProperties::SetLiveEventTaskDone(task, Id(), true); }
    int Keys(int task) { return PlayerPrefsProperties::GetLiveEventCollectedCount(task, Id()); }
    // The analytics events of a name logged so far.
    static int Logged(const std::string& name, const std::string& attribute = "", const std::string& value = "") {
        int n = 0;
        for (const auto& log : Larkspan::HalcyonHelper::Instance().PendingLogs())
            n += log.eventName == name && (attribute.empty() || (log.attributes.count(attribute) && log.attributes.at(attribute) == value));
        return n;
    }
};

}  // namespace game_testing
