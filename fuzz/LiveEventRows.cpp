// The live-event table is remote configuration: rows of the flight table "NewLiveEvents" as the
// server sends them. Whatever the rows hold, the table must keep only events its readers can
// index by task (a reward and a type for every task, at most the task bound), each name once,
// and answer its window questions without a crash.
//
// Each line of the input is the text of one row; the row's key is its line number, unless the
// line starts with its own "pk_id=".
#include "game/meta/LiveEventTable.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/value/Value.h"
#include "framework/core/GlobalContext.h"
#include "framework/flight/FlightHelper.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The reply of a flight download holding these rows, as the server's envelope has it.
std::string Reply(std::string_view input, int number) {
    engine::ValueList summary;
    std::size_t start = 0;
    for (int line = 0; start <= input.size() && line < 256; ++line) {
        std::size_t cut = input.find('\n', start);
        std::string_view text = input.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        std::string row(text);
        if (row.rfind("pk_id=", 0) != 0) row = "pk_id=" + std::to_string(line) + ";" + row;
        summary.push_back(engine::Value::map({{"dataType", engine::Value(LiveEventTable::TABLE)}, {"dataValue", engine::Value(row)}}));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    engine::Value result = engine::Value::map({{"flight", engine::Value(number)},
                                               {"lastUpdateHash", engine::Value("h" + std::to_string(number))},
                                               {"summaryData", engine::Value(std::move(summary))}});
    auto written = engine::Json::write(result);
    return R"({"status":"ok","timestamp":1700000000,"result":)" + (written ? written.value() : std::string("{}")) + "}";
}

int s_Number = 1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    char pattern[] = "/tmp/ls-fuzz-events-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) std::abort();
    engine::DataFolder::setPersistent(made);
    engine::Resources::add("EnvironmentVariables", R"({"isDebugBuild":false,"autoApplyDownloadedFlight":false})");
    // Parsed once here, then again at every applied flight.
    (void)LiveEventTable::Instance().Count();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Larkspan::FlightHelper& flight = Larkspan::GlobalContext::Flight();
    flight.OnFlightDownloaded(true, Reply(input, ++s_Number), "");
    flight.ApplyNewDownloadedData();

    const LiveEventTable& table = LiveEventTable::Instance();
    std::set<std::string> names;
    std::set<int> ids;
    for (const LiveEvent& e : table.GetAllLiveEventData()) {
        check(names.insert(e.eventName).second);
        check(ids.insert(e.eventId).second);
        check(table.Find(e.eventName) == &table.GetAllLiveEventData()[static_cast<std::size_t>(&e - table.GetAllLiveEventData().data())]);
        check(e.TaskCount() <= LiveEventTable::MAX_TASKS);
        check(e.reward.size() >= e.requirement.size());
        check(e.requirementTypes.size() >= e.requirement.size());
        for (const auto& task : e.requirement) check(!task.empty());
        (void)table.IsUpcomingOrCurrentEvent(e.eventName);
        for (int skin : e.reward) (void)table.CheckIfRewardInFutureEvent(skin);
    }
    check(table.Count() == static_cast<int>(table.GetAllLiveEventData().size()));
    (void)table.GetCurrentEvent();
    (void)table.GetUpcomingEvent(3);
    for (const LiveEvent& e : table.GetAvailableRemoteEvents()) check(e.IsRemote && e.enable);
    // The date form on its own.
    (void)LiveEventTable::ParseDateTime(input.substr(0, 64));
    return 0;
}
