#pragma once

#include "game/meta/LiveEventTable.h"
#include "tests/game/support/GameTestApp.h"

#include <map>
#include <string>
#include <vector>

namespace game_testing {

// The cells of one row of the live-event table, by column.
using EventCells = std::map<std::string, std::string>;

inline engine::DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *engine::DateTime::fromParts(y, mo, d, h, mi, s, 0, engine::DateTimeKind::Utc);
}

// A local key event of three tasks (10 keys, 3 games, score 50) from 2026-03-01 to 2026-03-07,
// free games from 08:30 on the 2nd; cases change cells of it.
inline EventCells KeyEventCells(const std::string& name = "Spring") {
    return {{"EventName", name},
            {"Enable", "1"},
            {"IsRemote", "False"},
            {"StartDate", "2026-03-01 00:00"},
            {"EndDate", "2026-03-07 23:59:59"},
            {"Requirement", "10-3-50"},
            {"Reward", "101-102-103"},
            {"DailyFreeGameStartDate", "2026-03-02 08:30"},
            {"GameType", "COLLECTKEYS"},
            {"RequirementType", "COLLECTKEYS-GAMES-SCORE"},
            {"LevelColorCodes", "#33CC4D"}};
}

inline FlightRow EventRow(int index, const EventCells& cells) {
    std::string text = "pk_id=" + std::to_string(index) + ";";
    for (const auto& [column, value] : cells) text += column + "=" + value + ";";
    return {LiveEventTable::TABLE, text};
}

// Rows 0, 1, ... of the table.
inline std::vector<FlightRow> EventRows(const std::vector<EventCells>& events) {
    std::vector<FlightRow> rows;
    for (std::size_t i = 0; i < events.size(); ++i) rows.push_back(EventRow(static_cast<int>(i), events[i]));
    return rows;
}

// The table put in force now (after the scene is up) beside other flight rows, and the server
// clock synchronised at `now`.
inline void RunEvents(const std::vector<EventCells>& events, const engine::DateTime& now, std::vector<FlightRow> rows = {}) {
    for (FlightRow& row : EventRows(events)) rows.push_back(std::move(row));
    static int number = 100;
    ApplyDownloadedFlight(++number, rows);
    SyncServerClock(now);
}

}  // namespace game_testing
