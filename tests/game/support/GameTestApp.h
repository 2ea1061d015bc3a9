#pragma once

#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "online/server/ServerTimeHelper.h"
#include "tests/framework/support/FlightReply.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include "engine/io/Resources.h"
#include "engine/json/Json.h"

#include <string>
#include <utility>
#include <vector>

namespace game_testing {

// The process a game test runs in: a fresh app on a virtual clock, offline, with the test
// configuration (plain save files, debug lines on).
struct GameTestApp {
    explicit GameTestApp(engine::testing::TestAppOptions options = {}) : app(std::move(options)) {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    }
    Larkspan::SaveDataHelper& Store() { return Larkspan::SaveDataHelper::Instance(); }

    engine::testing::TestApp app;
};

using Larkspan::testing::FlightReply;
using Larkspan::testing::FlightRow;

// The built-in flight the tables load from while no download has been applied.
inline void UseBuiltInFlight(const std::vector<FlightRow>& rows) { engine::Resources::add("flight", FlightReply(1, rows)); }

// A downloaded flight put in force as a scene load does it (posts OnFlightUpdateEvent).
inline void ApplyDownloadedFlight(int number, const std::vector<FlightRow>& rows) {
    Larkspan::FlightHelper& flight = Larkspan::GlobalContext::Flight();
    flight.OnFlightDownloaded(true, FlightReply(number, rows, "h" + std::to_string(number)), "");
    flight.ApplyNewDownloadedData();
}

// The server clock synchronised at a UTC time, as a time reply does it.
inline void SyncServerClock(const engine::DateTime& utc) {
    Larkspan::ServerTimeHelper::Instance().OnGetServerTimeFinished(
        true, "timestamp=" + std::to_string(utc.toUnixSeconds()) + ";;;", "");
}

// Counts the posts of plain events of one type.
template <class T>
struct PostCounter {
    PostCounter() {
        Larkspan::EventCenter::RegisterEvent<T>(Larkspan::EventCallback(this, &kTag, [this] { ++count; }));
    }
    ~PostCounter() { Larkspan::EventCenter::UnregisterEvent<T>(Larkspan::EventCallback(this, &kTag, {})); }
    int count = 0;
    static inline const char kTag = 0;
};

// Keeps a copy of every posted value of one event type with data.
template <class T>
struct PostRecorder {
    PostRecorder() {
        Larkspan::EventCenter::RegisterEvent<T>(
            Larkspan::EventCallbackWithData<T>(this, &kTag, [this](T& e) { posted.push_back(e); }));
    }
    ~PostRecorder() { Larkspan::EventCenter::UnregisterEvent<T>(Larkspan::EventCallbackWithData<T>(this, &kTag, {})); }
    std::vector<T> posted;
    static inline const char kTag = 0;
};

}  // namespace game_testing
