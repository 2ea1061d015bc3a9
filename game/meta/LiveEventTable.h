#pragma once

#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"
#include "game/meta/LiveEvent.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Larkspan {
class FlightTableData;
}

// The catalogue of live events, parsed from the flight table "NewLiveEvents" (rows keyed "0",
// "1", ... up to the table's row count) and parsed again at every flight update. A row that
// does not read is dropped with an error line; the others stay. Records are replaced, never
// updated, so a holder of an older one keeps a detached copy.
class LiveEventTable : public Larkspan::Singleton<LiveEventTable> {
public:
    static constexpr const char* TABLE = "NewLiveEvents";
    // Remote events are downloaded this many days before they start.
    static constexpr int REMOTE_LOOK_AHEAD_DAYS = 3;
    // Every task has saved values, a slot on the panel and a cleaning pass before its event: a
    // remote row listing more is cut to this many.
    static constexpr int MAX_TASKS = 32;

    // Parses the table, then follows every flight update.
    void Initialize() override;
    // Parses again and posts OnLiveEventTableUpdated.
    void OnFlightUpdated();

    // None until the server clock is synchronised; else the first enabled event whose window
    // (both ends included) holds the server time.
    const LiveEvent* GetCurrentEvent() const;
    // The first enabled event that starts within the next nDayBeforeEvent days, by the server
    // clock (callers ask once it is synchronised).
    const LiveEvent* GetUpcomingEvent(int nDayBeforeEvent) const;
    // Enabled remote events that end later and start within the look-ahead: by the server clock
    // when synchronised, else by the device's UTC clock.
    std::vector<LiveEvent> GetAvailableRemoteEvents() const;
    // Whether the enabled event of that name has not ended yet (clock as above).
    bool IsUpcomingOrCurrentEvent(std::string_view eventName) const;
    // Whether an event that has not ended, enabled or not, gives the skin.
    bool CheckIfRewardInFutureEvent(int skinId) const;
    const std::vector<LiveEvent>& GetAllLiveEventData() const { return dataDict; }
    int Count() const { return static_cast<int>(dataDict.size()); }
    // The event of that name, or none.
    const LiveEvent* Find(std::string_view eventName) const;

    // The table's date-time text ("2024-12-24 18:30", "12-24 18:30:15" in the current UTC year)
    // as a UTC date-time; an empty text is the minimum date, a text that does not read is none.
    static std::optional<engine::DateTime> ParseDateTime(std::string_view text);

private:
    void Parse();
    void ParseRow(const Larkspan::FlightTableData& table, int index);
    // The server's clock when synchronised, else the device's UTC clock.
    static engine::DateTime AnyNow();

    // In table order, so by ascending eventId.
    std::vector<LiveEvent> dataDict;
    std::unordered_map<std::string, std::size_t> indexByName;
};
