/*
 * Checks how the live event table turns the text rows of a flight into events, and how it answers
 * questions about them as time moves. A test brings up its own game app, installs its rows and
 * only then asks for the table instance, so the parse sees those rows. Rows start from one valid
 * set of cells that a case alters, and the key given to a row comes back as the event's id. The
 * parsing tests compare fields and log lines, while the fixture tests set the clock and ask which
 * events are current, upcoming or downloadable. The last test replaces the flight at run time and
 * checks that listeners hear of it after the new rows are in place.
 */
#include "game/meta/LiveEventTable.h"

#include "engine/log/Log.h"
#include "game/core/GameEvents.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using game_testing::FlightRow;
using game_testing::GameTestApp;

using Cells = std::map<std::string, std::string>;

// A complete, valid row; cases change or remove cells of it.
Cells Valid(const std::string& name) {
    // Requirement, Reward and RequirementType list three pieces each, split by dashes, so their
    // counts agree. A '#' splits one task further: "20-3#1-50" is the three tasks {20}, {3, 1} and
    // {50}. Changing the length of one list alone therefore also tests what happens when the
    // counts differ.
    return {{"EventName", name},
            {"Enable", "1"},
            {"IsRemote", "True"},
            {"StartDate", "2026-03-01 00:00"},
            {"EndDate", "2026-03-07 23:59:59"},
            {"Requirement", "20-3#1-50"},
            {"Reward", "101-102-103"},
            {"DailyFreeGameStartDate", "2026-03-02 08:30"},
            {"GameType", "COLLECTKEYS"},
            {"RequirementType", "COLLECTKEYS-GAMES-SCORE"},
            {"LevelColorCodes", "#FF8800-#22CCFF"}};
}

// Cells come out in the map's alphabetical order behind the key, so key "0" with the single cell
// Reward=7 gives "pk_id=0;Reward=7;". Nothing is escaped, so a cell must not hold a semicolon.
FlightRow Row(const std::string& key, const Cells& cells) {
    std::string text = "pk_id=" + key + ";";
    for (const auto& [column, value] : cells) text += column + "=" + value + ";";
    return {LiveEventTable::TABLE, text};
}

// The optional result is dereferenced unchecked, so the parts must form a real date; a bad one
// belongs in a row's text, not here.
engine::DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *engine::DateTime::fromParts(y, mo, d, h, mi, s, 0, engine::DateTimeKind::Utc);
}

// Keys are the positions 0, 1, 2 and so on without gaps, which suits a table that is read by
// index. A test that needs a gap calls Row itself with the keys it wants.
std::vector<FlightRow> Rows(const std::vector<Cells>& cells) {
    std::vector<FlightRow> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) rows.push_back(Row(std::to_string(i), cells[i]));
    return rows;
}

TEST(LiveEventTableTest, AValidRowReadsEveryColumn) {
    GameTestApp t;
    game_testing::UseBuiltInFlight(Rows({Valid("Spring")}));
    const LiveEventTable& table = LiveEventTable::Instance();
    ASSERT_EQ(table.Count(), 1);
    const LiveEvent& e = table.GetAllLiveEventData()[0];
    EXPECT_EQ(e.eventId, 0);
    EXPECT_EQ(e.eventName, "Spring");
    EXPECT_TRUE(e.enable);
    EXPECT_TRUE(e.IsRemote);
    // The start cell has no seconds and reads as second 0, while the end cell spells out its 59;
    // both forms are accepted.
    EXPECT_EQ(e.startDate, Utc(2026, 3, 1));
    EXPECT_EQ(e.endDate, Utc(2026, 3, 7, 23, 59, 59));
    EXPECT_EQ(e.dailyFreeGameStartDate, Utc(2026, 3, 2, 8, 30));
    EXPECT_EQ(e.requirement, (std::vector<std::vector<int>>{{20}, {3, 1}, {50}}));
    EXPECT_EQ(e.reward, (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(e.gameType, LiveEvent_GameType::COLLECTKEYS);
    EXPECT_EQ(e.requirementTypes,
              (std::vector<LiveEvent_RequirementType>{LiveEvent_RequirementType::COLLECTKEYS,
                                                      LiveEvent_RequirementType::GAMES, LiveEvent_RequirementType::SCORE}));
    ASSERT_EQ(e.LevelColors.size(), 2u);
    EXPECT_EQ(engine::Color32::from(e.LevelColors[1]), engine::Color32(0x22, 0xCC, 0xFF, 0xFF));
    // Comparing addresses shows that Find hands out the stored event itself and not a copy.
    EXPECT_EQ(table.Find("Spring"), &e);
}

// Alters the row at key 0 one way per case. A case with an error fragment expects that row to be
// gone and one matching log line; a case with nullptr expects the row to stay without a log line
// and runs its check. Such a case must supply a check, because calling an empty std::function
// throws.
TEST(LiveEventTableTest, CellsReadOrDropTheirRow) {
    struct Case {
        const char* name;
        Cells change;                  // cells replaced ("" value with drop = removed)
        std::vector<std::string> drop;  // cells removed
        const char* error;             // fragment of the error line, or none when the row stays
        std::function<void(const LiveEvent&)> check;
    };
    using RT = LiveEvent_RequirementType;
    // Dates follow two paths. An empty cell, a missing optional date or a date without a time
    // gives zero ticks and keeps the row, while a date with a time that does not parse, such as
    // hour 25 or "2026-03-01 10", drops it. GameType never costs a row: unknown text, another
    // letter case or the number 7 falls back to DEFAULT. Too few rewards drop the row, but a
    // fourth reward for three tasks is kept.
    const Case cases[] = {
        {"no name", {}, {"EventName"}, "EventName is missing", {}},
        {"no Enable is off", {}, {"Enable"}, nullptr, [](const LiveEvent& e) { EXPECT_FALSE(e.enable); }},
        {"Enable 2 is off", {{"Enable", "2"}}, {}, nullptr, [](const LiveEvent& e) { EXPECT_FALSE(e.enable); }},
        {"IsRemote 0", {{"IsRemote", "0"}}, {}, nullptr, [](const LiveEvent& e) { EXPECT_FALSE(e.IsRemote); }},
        {"no IsRemote", {}, {"IsRemote"}, nullptr, [](const LiveEvent& e) { EXPECT_FALSE(e.IsRemote); }},
        {"short date in this year", {{"StartDate", "12-24 18:30:15"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.startDate, Utc(2026, 12, 24, 18, 30, 15)); }},
        {"empty end date", {{"EndDate", ""}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.endDate.ticks(), 0); }},
        {"no free-game date", {}, {"DailyFreeGameStartDate"}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.dailyFreeGameStartDate.ticks(), 0); }},
        {"date without a time", {{"StartDate", "2026-03-01"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.startDate.ticks(), 0); }},
        {"month 13", {{"StartDate", "2026-13-01 00:00"}}, {}, "StartDate '2026-13-01 00:00'", {}},
        {"hour 25", {{"EndDate", "2026-03-01 25:00"}}, {}, "EndDate", {}},
        {"time without minutes", {{"StartDate", "2026-03-01 10"}}, {}, "StartDate", {}},
        {"date of one part", {{"StartDate", "2026 10:00"}}, {}, "StartDate", {}},
        {"letters in a date", {{"StartDate", "2026-0x-01 10:00"}}, {}, "StartDate", {}},
        {"no Requirement", {}, {"Requirement"}, "Requirement is missing", {}},
        {"bad task number", {{"Requirement", "20-x-50"}}, {}, "Requirement 'x'", {}},
        {"blanks around numbers", {{"Requirement", " 20 -3 # 1- 50"}, {"Reward", "101 - 102-103 "}}, {}, nullptr,
         [](const LiveEvent& e) {
             // Blanks are trimmed around the '#' as well as around the dashes, so " 20 -3 # 1- 50"
             // reads the same as "20-3#1-50".
             EXPECT_EQ(e.requirement, (std::vector<std::vector<int>>{{20}, {3, 1}, {50}}));
             EXPECT_EQ(e.reward, (std::vector<int>{101, 102, 103}));
         }},
        {"no Reward", {}, {"Reward"}, "Reward is missing", {}},
        {"empty reward piece", {{"Reward", "101--103"}}, {}, "Reward '101--103'", {}},
        {"fewer rewards than tasks", {{"Reward", "101-102"}}, {}, "Reward lists 2 skins for 3 tasks", {}},
        {"more rewards than tasks", {{"Reward", "101-102-103-104"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.reward.size(), 4u); }},
        {"GameType by number", {{"GameType", "2"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.gameType, LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS); }},
        {"GameType of another case", {{"GameType", "collectkeys"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.gameType, LiveEvent_GameType::DEFAULT); }},
        {"GameType out of range", {{"GameType", "7"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.gameType, LiveEvent_GameType::DEFAULT); }},
        {"no GameType", {}, {"GameType"}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.gameType, LiveEvent_GameType::DEFAULT); }},
        {"no RequirementType", {}, {"RequirementType"}, "RequirementType is missing", {}},
        {"bad type skipped and filled up", {{"RequirementType", "GAMES-FOO-SCORE"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.requirementTypes, (std::vector<RT>{RT::GAMES, RT::SCORE, RT::SCORE})); }},
        {"no type parses", {{"RequirementType", "FOO"}}, {}, nullptr,
         [](const LiveEvent& e) { EXPECT_EQ(e.requirementTypes, (std::vector<RT>(3, RT::DEFAULT))); }},
        {"more types than tasks are kept", {{"RequirementType", "GAMES-GAMES-SCORE-COLLECTKEYS"}}, {}, nullptr,
         [](const LiveEvent& e) {
             // Types are filled up to the number of tasks but not cut down to it: four types stay
             // beside three tasks. In the other direction, "GAMES-FOO-SCORE" loses FOO and ends as
             // GAMES, SCORE, SCORE.
             EXPECT_EQ(e.requirement.size(), 3u);
             EXPECT_EQ(e.requirementTypes, (std::vector<RT>{RT::GAMES, RT::GAMES, RT::SCORE, RT::COLLECTKEYS}));
         }},
        {"colours that do not parse are skipped", {{"LevelColorCodes", " #F80-nope-red-#12345 "}}, {}, nullptr,
         [](const LiveEvent& e) {
             // Two of the four pieces survive, in their order. "#F80" doubles its digits to FF8800
             // and "red" is read as a colour name, while "nope" and the five digits of "#12345"
             // are skipped without dropping the row.
             ASSERT_EQ(e.LevelColors.size(), 2u);
             EXPECT_EQ(engine::Color32::from(e.LevelColors[0]), engine::Color32(0xFF, 0x88, 0x00, 0xFF));
             EXPECT_EQ(engine::Color32::from(e.LevelColors[1]), engine::Color32(0xFF, 0x00, 0x00, 0xFF));
         }},
        {"no colours", {}, {"LevelColorCodes"}, nullptr, [](const LiveEvent& e) { EXPECT_TRUE(e.LevelColors.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTestApp t;
        Cells cells = Valid("Spring");
        // Replacements go in before removals, so a column named in both lists ends up removed.
        for (const auto& [column, value] : c.change) cells[column] = value;
        for (const auto& column : c.drop) cells.erase(column);
        // A second, valid row shows that a failure costs only its own row.
        game_testing::UseBuiltInFlight(Rows({cells, Valid("Summer")}));
        // The capture opens before the table is first asked for in this round, since that is when
        // the parse writes the lines counted below.
        engine::LogCapture log;
        const LiveEventTable& table = LiveEventTable::Instance();
        ASSERT_NE(table.Find("Summer"), nullptr);
        // The id follows the row's key and not its place in the list: Summer keeps id 1 even when
        // row 0 is dropped and it is the first event left.
        EXPECT_EQ(table.Find("Summer")->eventId, 1);
        if (c.error) {
            EXPECT_EQ(table.Count(), 1);
            // The fragment includes the key, so an error blamed on the valid second row would not
            // count. A missing name, for example, must log "LiveEventTable.Initialize:
            // key=0,error=EventName is missing".
            EXPECT_EQ(log.count(std::string("LiveEventTable.Initialize: key=0,error=") + c.error), 1) << testing::PrintToString(log.messages());
        } else {
            // An assertion rather than an expectation, because the check reads element 0 and would
            // look at Summer if the altered row were gone.
            ASSERT_EQ(table.Count(), 2);
            EXPECT_EQ(log.count("LiveEventTable.Initialize"), 0);
            c.check(table.GetAllLiveEventData()[0]);
        }
    }
}

// A very long cell must be cut to the limit instead of costing the row. Rewards are as many as the
// tasks, so the rule about too few rewards does not step in first.
TEST(LiveEventTableTest, ARowOfTooManyTasksKeepsTheFirstOnes) {
    GameTestApp t;
    Cells cells = Valid("Spring");
    std::string tasks = "5", rewards = "101";
    // The first piece is set before the loop, so 99999 more make exactly the 100000 tasks that the
    // log line names.
    for (int i = 1; i < 100000; ++i) tasks += "-5", rewards += "-101";
    cells["Requirement"] = tasks;
    cells["Reward"] = rewards;
    game_testing::UseBuiltInFlight(Rows({cells}));
    engine::LogCapture log;
    const LiveEvent* event = LiveEventTable::Instance().Find("Spring");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->TaskCount(), LiveEventTable::MAX_TASKS);
    // The row still lists only three requirement types, so the other 29 of the 32 come from
    // filling up.
    EXPECT_EQ(event->requirementTypes.size(), static_cast<std::size_t>(LiveEventTable::MAX_TASKS)) << "filled up to the kept tasks";
    EXPECT_TRUE(log.contains("lists 100000 tasks; the first 32 are kept"));
}

// Three rows make the table read keys 0, 1 and 2. Key 2 is absent and logs an error, and the row
// keyed 3 is never reached, so a gap costs the event behind it.
TEST(LiveEventTableTest, RowsAreReadByIndexUpToTheRowCount) {
    GameTestApp t;
    game_testing::UseBuiltInFlight({Row("0", Valid("A")), Row("1", Valid("B")), Row("3", Valid("D"))});
    engine::LogCapture log;
    const LiveEventTable& table = LiveEventTable::Instance();
    ASSERT_EQ(table.Count(), 2);
    EXPECT_NE(table.Find("B"), nullptr);
    EXPECT_EQ(table.Find("D"), nullptr) << "the row keyed 3 is past the count";
    EXPECT_EQ(log.count("LiveEventTable.Initialize: key=2,error="), 1);
}

TEST(LiveEventTableTest, ALaterRowWithATakenNameIsDropped) {
    GameTestApp t;
    Cells second = Valid("Spring");
    // Different rewards tell the two rows apart: 101 in front means the first row was kept, 7
    // would mean the later one had replaced it.
    second["Reward"] = "7-8-9";
    game_testing::UseBuiltInFlight(Rows({Valid("Spring"), second}));
    engine::LogCapture log;
    const LiveEventTable& table = LiveEventTable::Instance();
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Find("Spring")->reward.front(), 101);
    EXPECT_EQ(log.count("key=1,error=the event name Spring is taken"), 1);
}

TEST(LiveEventTableTest, WithoutTheTableNoEventIsKnown) {
    GameTestApp t;
    // The flight holds another table only, so there is a configuration to read but no event rows
    // in it.
    game_testing::UseBuiltInFlight({{"GameConfig", "pk_id=Speed;value=1;"}});
    // With the clock synced, the missing current event can only come from the empty table and not
    // from an unknown server time.
    game_testing::SyncServerClock(Utc(2026, 3, 2));
    const LiveEventTable& table = LiveEventTable::Instance();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.GetCurrentEvent(), nullptr);
    EXPECT_TRUE(table.GetAvailableRemoteEvents().empty());
}

// Three events: "Early" (3/1..3/7), "Late" (3/5..3/20, overlapping), "Off" (disabled, 3/1..3/31).
struct LiveEventWindows : ::testing::Test {
    // As a member, the app exists before SetUp installs the rows and outlives the test body.
    GameTestApp t;
    void SetUp() override {
        Cells early = Valid("Early");
        Cells late = Valid("Late");
        late["StartDate"] = "2026-03-05 00:00";
        late["EndDate"] = "2026-03-20 12:00";
        // Early, Late and Off have reward numbers of their own, so a reward query points to a
        // known event.
        late["Reward"] = "201-202-203";
        // Late is local, which keeps it out of the download lists even while it is the current
        // event.
        late["IsRemote"] = "False";
        Cells off = Valid("Off");
        off["Enable"] = "0";
        off["EndDate"] = "2026-03-31 00:00";
        off["Reward"] = "301-302-303";
        // Enabled, remote and started on 3/1, but its empty end date reads as zero ticks, so it
        // has ended at whatever time these tests set. It keeps the default rewards 101 to 103, the
        // same as Early.
        Cells never = Valid("Never");
        never["EndDate"] = "";
        game_testing::UseBuiltInFlight(Rows({early, late, off, never}));
    }
    const LiveEventTable& Table() { return LiveEventTable::Instance(); }
    // A null event becomes "none", so a failed comparison prints names instead of pointers.
    static std::string NameOf(const LiveEvent* e) { return e ? e->eventName : "none"; }
    static std::vector<std::string> Names(const std::vector<LiveEvent>& events) {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.eventName);
        return names;
    }
};

TEST_F(LiveEventWindows, TheCurrentEventIncludesBothEndsAndPrefersTheLowerIndex) {
    struct Case {
        engine::DateTime now;
        const char* current;
    };
    // On 3/6 both Early and Late run, and Early wins with index 0 against 1. Late shows from 3/8,
    // once Early is over, and still counts at 12:00:00 on 3/20 but not one second later. Off would
    // run until 3/31 yet never appears, being disabled.
    const Case cases[] = {
        {Utc(2026, 2, 28, 23, 59, 59), "none"}, {Utc(2026, 3, 1), "Early"},
        {Utc(2026, 3, 6), "Early"},              {Utc(2026, 3, 7, 23, 59, 59), "Early"},
        {Utc(2026, 3, 8), "Late"},               {Utc(2026, 3, 20, 12, 0, 0), "Late"},
        {Utc(2026, 3, 20, 12, 0, 1), "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.format("yyyy-MM-dd HH:mm:ss"));
        // The rows stay the same between rounds and only the clock moves, so the answer has to be
        // worked out at each call and not kept from the parse.
        game_testing::SyncServerClock(c.now);
        EXPECT_EQ(NameOf(Table().GetCurrentEvent()), c.current);
    }
}

TEST_F(LiveEventWindows, UnsyncedThereIsNoCurrentEventButDownloadsUseTheDeviceClock) {
    // This sets the device clock alone, without a server time. On 3/3 Early is running and Late
    // starts in two days; Late is missing from the downloads because it is local, not because of
    // its date.
    t.app.clock().setUtcNow(Utc(2026, 3, 3).toTimePoint());
    EXPECT_EQ(Table().GetCurrentEvent(), nullptr);
    EXPECT_EQ(Names(Table().GetAvailableRemoteEvents()), (std::vector<std::string>{"Early"}));
    EXPECT_TRUE(Table().IsUpcomingOrCurrentEvent("Late"));
}

TEST_F(LiveEventWindows, UpcomingEventsStartWithinTheGivenDays) {
    // From 2/27 to the start of Early on 3/1 are exactly two days, February 2026 having 28. A
    // reach of one day finds nothing and two days find it, so the limit itself counts.
    game_testing::SyncServerClock(Utc(2026, 2, 27));
    EXPECT_EQ(NameOf(Table().GetUpcomingEvent(1)), "none");
    EXPECT_EQ(NameOf(Table().GetUpcomingEvent(2)), "Early");
    // Late starts exactly three days later, on 3/5. Early is already running and must not be
    // returned in its place, though it has the lower index.
    game_testing::SyncServerClock(Utc(2026, 3, 2));
    EXPECT_EQ(NameOf(Table().GetUpcomingEvent(3)), "Late") << "a running event is not upcoming";
    EXPECT_EQ(NameOf(Table().GetUpcomingEvent(2)), "none");
}

TEST_F(LiveEventWindows, RemoteDownloadsLookThreeDaysAheadUntilTheEnd) {
    struct Case {
        engine::DateTime now;
        std::vector<std::string> remote;
    };
    // Three days before 3/1 00:00 is 2/26 00:00: at that moment Early appears, one second sooner
    // it does not. It stays through its last second, and on 3/8 the list is empty although Late is
    // running.
    const Case cases[] = {
        {Utc(2026, 2, 25, 23, 59, 59), {}},
        {Utc(2026, 2, 26), {"Early"}},
        {Utc(2026, 3, 7, 23, 59, 59), {"Early"}},
        {Utc(2026, 3, 8), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.format("yyyy-MM-dd HH:mm:ss"));
        game_testing::SyncServerClock(c.now);
        EXPECT_EQ(Names(Table().GetAvailableRemoteEvents()), c.remote) << "never the local, disabled or ended ones";
    }
}

TEST_F(LiveEventWindows, RewardsAndNamesOfEventsThatHaveNotEnded) {
    // On 3/10 Early is over since 3/7, Late runs until 3/20 and the disabled Off has an end date
    // of 3/31.
    game_testing::SyncServerClock(Utc(2026, 3, 10));
    EXPECT_FALSE(Table().IsUpcomingOrCurrentEvent("Early")) << "ended";
    EXPECT_TRUE(Table().IsUpcomingOrCurrentEvent("Late"));
    EXPECT_FALSE(Table().IsUpcomingOrCurrentEvent("Off")) << "disabled";
    EXPECT_FALSE(Table().IsUpcomingOrCurrentEvent("Never")) << "an empty end date has passed";
    EXPECT_FALSE(Table().IsUpcomingOrCurrentEvent("Nobody"));
    // Reward 102 is listed by both Early and Never, so the answer is false only if both count as
    // ended.
    EXPECT_FALSE(Table().CheckIfRewardInFutureEvent(102));
    EXPECT_TRUE(Table().CheckIfRewardInFutureEvent(202));
    EXPECT_TRUE(Table().CheckIfRewardInFutureEvent(302)) << "enabled or not";
    EXPECT_FALSE(Table().CheckIfRewardInFutureEvent(999));
}

TEST(LiveEventTableTest, AFlightUpdateParsesAgainThenTells) {
    GameTestApp t;
    game_testing::UseBuiltInFlight(Rows({Valid("Spring")}));
    // Copied by value, because the update below replaces the events in the table and the copy must
    // outlast them.
    const LiveEvent before = *LiveEventTable::Instance().Find("Spring");
    game_testing::PostCounter<OnLiveEventTableUpdated> updates;
    // No table has a count of -1, so a callback that never ran is told apart from one that saw an
    // empty table.
    int countWhenTold = -1;
    Larkspan::EventCenter::RegisterEvent<OnLiveEventTableUpdated>(
        Larkspan::EventCallback(&t, &t, [&] { countWhenTold = LiveEventTable::Instance().Count(); }));
    Cells renamed = Valid("Autumn");
    // The new rows share no name with the old one and are two instead of one. A count of 2 inside
    // the callback can therefore only come from the new parse.
    game_testing::ApplyDownloadedFlight(2, Rows({Valid("Winter"), renamed}));
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(countWhenTold, 2) << "parsed before the post";
    EXPECT_EQ(LiveEventTable::Instance().Find("Spring"), nullptr);
    EXPECT_EQ(LiveEventTable::Instance().Find("Autumn")->eventId, 1);
    EXPECT_EQ(before.eventName, "Spring") << "an older copy stays as it was";
}

}  // namespace
