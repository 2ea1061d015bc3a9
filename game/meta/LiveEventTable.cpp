/*
 * Turns the flight table's text rows into LiveEvent records and answers questions about them by
 * name, date or reward. Initialize parses once and then subscribes; each flight update clears
 * everything, parses again and only then tells the listeners. A row is built in a local record and
 * stored as the last step, so one that throws leaves no trace but its log line. The date queries
 * scan the records in table order. Pointers they return lead into that storage and end with the
 * next parse, so longer use needs a copy.
 */
#include "game/meta/LiveEventTable.h"

#include "engine/core/HtmlColor.h"
#include "engine/text/Unicode.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/util/StringApi.h"
#include "game/core/GameEvents.h"
#include "online/server/ServerTimeHelper.h"

#include <stdexcept>

using Larkspan::LsDebug;
using Larkspan::ParseApi;
using Larkspan::StringApi;

namespace {

// A failure that costs its row, with the reason the log line gives.
struct RowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Empty pieces are kept: "1--2" gives "1", "" and "2", and an empty text gives one empty piece.
// The pieces are views, so the characters behind text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = text.find(separator, start);
        pieces.push_back(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) return pieces;
        start = cut + 1;
    }
}

// Null means the column is absent; an empty cell still gives a pointer. The pointer leads into the
// row's own data.
const std::string* Cell(const Larkspan::FlightRowData& row, const char* column) {
    auto it = row.Data().find(column);
    return it == row.Data().end() ? nullptr : &it->second;
}

const std::string& RequiredCell(const Larkspan::FlightRowData& row, const char* column) {
    const std::string* cell = Cell(row, column);
    if (!cell) throw RowError(std::string(column) + " is missing");
    return *cell;
}

// A missing column gives the minimum date, which passes as a start long past or an end already
// over. Only a text that ParseDateTime rejects costs the row.
engine::DateTime DateCell(const Larkspan::FlightRowData& row, const char* column) {
    const std::string* cell = Cell(row, column);
    if (!cell) return engine::DateTime(0, engine::DateTimeKind::Utc);
    std::optional<engine::DateTime> date = LiveEventTable::ParseDateTime(*cell);
    if (!date) throw RowError(std::string(column) + " '" + *cell + "' is not a date and time");
    return *date;
}

// Rethrows with the column and its text, so the log line in Parse shows which cell failed.
std::vector<int> IntList(std::string_view text, char separator, const char* column) {
    try {
        return StringApi::SplitToList<int>(text, separator);
    } catch (const std::exception& e) {
        throw RowError(std::string(column) + " '" + std::string(text) + "': " + e.what());
    }
}

// An enumerator's exact name, or the decimal number of a defined value.
template <class E>
std::optional<E> EnumCell(std::string_view text) {
    if (auto named = engine::enumFromName<E>(text)) return named;
    try {
        // A number counts only if the enum defines it; an undefined number and a text that is no
        // number both end as none, not as an exception.
        E value = static_cast<E>(ParseApi::ParseObject<int>(engine::Value(text)));
        if (engine::enumName(value)) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

void LiveEventTable::Initialize() {
    Parse();
    Larkspan::EventCenter::RegisterEvent<Larkspan::OnFlightUpdateEvent>(this, &LiveEventTable::OnFlightUpdated);
}

void LiveEventTable::OnFlightUpdated() {
    Parse();
    // Posted after the parse, so listeners that query the table at once read the new rows.
    Larkspan::EventCenter::PostEvent<OnLiveEventTableUpdated>();
}

void LiveEventTable::Parse() {
    // Cleared before the table is fetched: if there is none, the catalogue is left empty instead
    // of keeping old events.
    dataDict.clear();
    indexByName.clear();
    std::shared_ptr<Larkspan::FlightTableData> table = Larkspan::GlobalContext::Flight().GetFlightTableData(TABLE);
    if (!table) return;
    const int count = table->Count();
    for (int i = 0; i < count; ++i) {
        try {
            // The catch sits inside the loop, so a bad row costs itself and the rows after it are
            // still read.
            ParseRow(*table, i);
        } catch (const std::exception& e) {
            LsDebug::LogError("LiveEventTable.Initialize: key=" + std::to_string(i) + ",error=" + e.what());
        }
    }
}

void LiveEventTable::ParseRow(const Larkspan::FlightTableData& table, int index) {
    const Larkspan::FlightRowData* row = nullptr;
    if (!table.TryGetRowData(std::to_string(index), row)) throw RowError("no row has this key");
    LiveEvent e;
    // The id is the row key, not the position in dataDict: if row "1" is dropped, row "2" keeps id
    // 2 but sits at position 1.
    e.eventId = index;
    e.eventName = RequiredCell(*row, "EventName");
    e.enable = row->GetValue<int>("Enable", 0) == 1;
    e.IsRemote = row->GetValue<bool>("IsRemote", false);
    e.startDate = DateCell(*row, "StartDate");
    e.endDate = DateCell(*row, "EndDate");
    e.dailyFreeGameStartDate = DateCell(*row, "DailyFreeGameStartDate");

    // Tasks at "-" untrimmed, then each task's numbers at "#".
    for (std::string_view task : Split(RequiredCell(*row, "Requirement"), '-'))
        e.requirement.push_back(IntList(task, '#', "Requirement"));
    // Cut before the types are filled up and the rewards counted, so a row with 40 tasks needs
    // only 32 rewards to be kept.
    if (e.requirement.size() > static_cast<std::size_t>(MAX_TASKS)) {
        LsDebug::LogWarning("LiveEventTable: key=" + std::to_string(index) + " lists " + std::to_string(e.requirement.size()) +
                            " tasks; the first " + std::to_string(MAX_TASKS) + " are kept");
        e.requirement.resize(static_cast<std::size_t>(MAX_TASKS));
    }
    e.reward = IntList(RequiredCell(*row, "Reward"), '-', "Reward");

    // An absent column keeps the record's initial game type; a text that does not read gives
    // DEFAULT.
    if (const std::string* gameType = Cell(*row, "GameType"))
        e.gameType = EnumCell<LiveEvent_GameType>(*gameType).value_or(LiveEvent_GameType::DEFAULT);

    // A piece that does not read is skipped without leaving a gap, so the types after it move up
    // one task.
    for (std::string_view piece : Split(engine::trimWhiteSpace(RequiredCell(*row, "RequirementType")), '-'))
        if (auto type = EnumCell<LiveEvent_RequirementType>(piece)) e.requirementTypes.push_back(*type);
    // Tasks beyond the listed types repeat the last one: two types for three tasks give the third
    // task the second type. With none read, every task gets DEFAULT.
    const LiveEvent_RequirementType last =
        e.requirementTypes.empty() ? LiveEvent_RequirementType::DEFAULT : e.requirementTypes.back();
    while (e.requirementTypes.size() < e.requirement.size()) e.requirementTypes.push_back(last);

    if (const std::string* colors = Cell(*row, "LevelColorCodes"))
        for (std::string_view piece : Split(engine::trimWhiteSpace(*colors), '-'))
            if (auto color = engine::parseHtmlColor(piece)) e.LevelColors.push_back(*color);

    // Readers index the rewards by task: a row that gives fewer rewards than tasks would be read
    // out of range later. Types past the last task are kept and never read.
    if (e.reward.size() < e.requirement.size())
        throw RowError("Reward lists " + std::to_string(e.reward.size()) + " skins for " +
                       std::to_string(e.requirement.size()) + " tasks");
    // The earlier row wins. The check comes before both writes, so the list and the name index
    // stay in step.
    if (indexByName.count(e.eventName)) throw RowError("the event name " + e.eventName + " is taken by an earlier row");

    // The size before the push is the position the record is about to take. The name has to be
    // copied here, before the move below empties the record.
    indexByName.emplace(e.eventName, dataDict.size());
    dataDict.push_back(std::move(e));
}

std::optional<engine::DateTime> LiveEventTable::ParseDateTime(std::string_view text) {
    if (text.empty()) return engine::DateTime(0, engine::DateTimeKind::Utc);
    std::vector<std::string_view> parts = Split(text, ' ');
    // Anything but two parts gives the minimum date, not none: "2024-12-24" without a time does
    // so, and two spaces in a row do too.
    if (parts.size() != 2) return engine::DateTime(0, engine::DateTimeKind::Utc);
    try {
        std::vector<int> date = StringApi::SplitToList<int>(parts[0], '-');
        std::vector<int> time = StringApi::SplitToList<int>(parts[1], ':');
        int year = 0, month = 0, day = 0;
        if (date.size() == 3) {
            year = date[0], month = date[1], day = date[2];
        } else if (date.size() >= 2) {
            // With no year in the text, the year is that of the moment of parsing, in UTC.
            year = engine::DateTime::utcNow().year(), month = date[0], day = date[1];
        } else {
            return std::nullopt;
        }
        if (time.size() < 2) return std::nullopt;
        // Seconds are optional: "18:30" reads as 18:30:00.
        int second = time.size() == 3 ? time[2] : 0;
        return engine::DateTime::fromParts(year, month, day, time[0], time[1], second, 0, engine::DateTimeKind::Utc);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

engine::DateTime LiveEventTable::AnyNow() {
    const auto& clock = Larkspan::ServerTimeHelper::Instance();
    return clock.IsServerTimeSynced() ? clock.ServerDateTime() : engine::DateTime::utcNow();
}

const LiveEvent* LiveEventTable::Find(std::string_view eventName) const {
    auto it = indexByName.find(std::string(eventName));
    return it == indexByName.end() ? nullptr : &dataDict[it->second];
}

const LiveEvent* LiveEventTable::GetCurrentEvent() const {
    const auto& clock = Larkspan::ServerTimeHelper::Instance();
    if (!clock.IsServerTimeSynced()) return nullptr;
    const engine::DateTime now = clock.ServerDateTime();
    // Both ends count. Where windows overlap, the event with the lower row key is returned.
    for (const LiveEvent& e : dataDict)
        if (e.enable && e.startDate <= now && now <= e.endDate) return &e;
    return nullptr;
}

namespace {
// The start moved earlier by whole days; an event that starts too early for that is open already.
engine::DateTime DaysBefore(const engine::DateTime& start, int days) {
    return start.plusDays(-static_cast<double>(days)).value_or(engine::DateTime(0, engine::DateTimeKind::Utc));
}
}  // namespace

// The window runs from the moved start up to, but not including, the start itself, where
// GetCurrentEvent takes over. For a start on 10 March at 00:00 and 3 days it opens on 7 March at
// 00:00; with 0 days nothing can match.
const LiveEvent* LiveEventTable::GetUpcomingEvent(int nDayBeforeEvent) const {
    const engine::DateTime now = Larkspan::ServerTimeHelper::Instance().ServerDateTime();
    for (const LiveEvent& e : dataDict)
        if (e.enable && now < e.startDate && now >= DaysBefore(e.startDate, nDayBeforeEvent)) return &e;
    return nullptr;
}

// Returns copies, which stay valid when a flight update replaces the records.
std::vector<LiveEvent> LiveEventTable::GetAvailableRemoteEvents() const {
    const engine::DateTime now = AnyNow();
    std::vector<LiveEvent> events;
    for (const LiveEvent& e : dataDict)
        if (e.enable && e.IsRemote && now >= DaysBefore(e.startDate, REMOTE_LOOK_AHEAD_DAYS) && now <= e.endDate)
            events.push_back(e);
    return events;
}

bool LiveEventTable::IsUpcomingOrCurrentEvent(std::string_view eventName) const {
    const LiveEvent* e = Find(eventName);
    // The start is not tested, so an enabled event still months away also passes.
    return e && e->enable && AnyNow() <= e->endDate;
}

// Only the end date is tested, so the rewards of a running event count as well as those of coming
// ones.
bool LiveEventTable::CheckIfRewardInFutureEvent(int skinId) const {
    const engine::DateTime now = AnyNow();
    for (const LiveEvent& e : dataDict)
        if (now <= e.endDate)
            for (int reward : e.reward)
                if (reward == skinId) return true;
    return false;
}
