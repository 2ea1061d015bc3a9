/*
 * Checks how sessions start, pause, resume, expire and close, how they are saved to a file and
 * reloaded, and how the device's birth date is settled. The tests drive the client's own manager
 * on a virtual clock, and Start fills two out parameters: the session now running and the one
 * before it. A relaunch is played by building a second manager in the same process, which picks up
 * whatever file the first one wrote. Order matters throughout: a pause must come before the wait
 * that expires it, and a file must be written before the manager that reads it starts.
 */
#include "analytics/vireo/SessionMan.h"
#include "analytics/vireo/VireoClientException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/testing/FaultyFileSystem.h"
#include "mantle/Static/Filesystem.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Testing::VireoAppTest;

constexpr int64_t kSecond = 10'000'000;

class SessionManTest : public VireoAppTest {
protected:
    // Jumps the clock to an absolute UTC time, where Wait moves it on from its present one. The
    // parts must form a real date, since the result of fromParts is dereferenced unchecked.
    void SetTime(int y, int mo, int d, int h, int mi, int s) {
        app->clock().setUtcNow(engine::DateTime::fromParts(y, mo, d, h, mi, s, 0, engine::DateTimeKind::Utc)->toTimePoint());
    }
    void Wait(double seconds) { app->clock().advance(seconds); }
    // The text after the byte-order mark the file system's UTF-8 writes.
    static std::string ReadFile() {
        std::ifstream in(SessionMan::SerializedPath());
        std::string text(std::istreambuf_iterator<char>(in), {});
        // The mark takes three bytes. Dropping it lets the field order test demand that the JSON
        // begins at position 0.
        return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    }
    static void WriteFile(const std::string& text) {
        // The folder may not exist yet, because a test can call this before a manager has saved
        // anything.
        std::filesystem::create_directories(HalcyonCloud::DataDirectory());
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(engine::Files::writeText(SessionMan::SerializedPath(), text));
    }
    SessionMan& sm() { return HalcyonCloud::SessionMan(); }
    // Each Start overwrites both, so a test that needs an earlier session must copy it first.
    Session started, previous;
};

TEST_F(SessionManTest, TheFirstLaunchStartsSessionZeroStoresTheBirthDateAndAsksTheServiceOnce) {
    ASSERT_FALSE(engine::Settings::hasKey(SessionMan::PREFKEY_BIRTHDAY));
    sm().Start(started, previous);
    EXPECT_EQ(started.Index, 0);
    EXPECT_TRUE(started.PreviousID.empty());
    EXPECT_TRUE(previous.IsEmpty());
    EXPECT_EQ(sm().m_SessionCount, 1);
    EXPECT_TRUE(engine::Settings::hasKey(SessionMan::PREFKEY_BIRTHDAY));
    EXPECT_EQ(sm().m_BirthDay, started.Starts.front());
    // The request reaches the server on another thread, so the app is stepped until it shows up
    // instead of being checked at once.
    ASSERT_TRUE(Until([&] { return server.birthDateRequests().size() == 1; }));
    const auto request = server.birthDateRequests().front();
    EXPECT_EQ(request["device_uuid"], Mantle::DeviceSpy::UDID());
    EXPECT_EQ(request["birth_date"], Schema::RoundToLong(Mantle::DateTimes::ToUnixSeconds(sm().BirthDay())));
    EXPECT_FALSE(Mantle::Filesystem::PathExists(SessionMan::SerializedPath())) << "a start writes nothing";
}

TEST_F(SessionManTest, AShortTripToTheBackgroundResumesTheSession) {
    sm().Start(started, previous);
    sm().Pause(true);
    // 30 seconds lie inside the 60 second grace that a pause grants, so the next Start resumes.
    Wait(30);
    sm().Start(started, previous);
    EXPECT_EQ(started, previous);
    EXPECT_TRUE(started.IsStitched());
    // Equality looks only at Updated and ID, so the second entry in Starts is checked separately
    // to prove that the run was stitched on.
    EXPECT_EQ(started.Starts.size(), 2u);
    EXPECT_EQ(sm().m_SessionCount, 1);
}

TEST_F(SessionManTest, ALongerTripClosesTheSessionAtItsPauseAndStartsTheNext) {
    sm().Start(started, previous);
    const Session first = started;
    Wait(5);
    sm().Pause(true);
    // Read before the next Start, after which Current is already the new session.
    const int64_t pausedAt = sm().Current().Pauses.back();
    // One second more than the grace, so the paused session has expired. It must be closed at the
    // pause, not at the moment of the new start 61 seconds later.
    Wait(61);
    sm().Start(started, previous);
    EXPECT_NE(started, previous);
    EXPECT_EQ(previous.ID, first.ID);
    EXPECT_EQ(previous.Closed, pausedAt);
    EXPECT_EQ(started.Index, 1);
    EXPECT_EQ(started.PreviousID, first.ID);
    EXPECT_EQ(sm().Previous().ID, first.ID);
}

TEST_F(SessionManTest, APauseHalfAMinuteBeforeMidnightExpiresAtMidnight) {
    SetTime(2024, 3, 5, 23, 59, 0);
    sm().Start(started, previous);
    Wait(30);
    sm().Pause(true);
    // Paused at 23:59:30, the full grace would reach 00:00:30 on the next day; the expiry is cut
    // back to 00:00:00.
    EXPECT_EQ(sm().Current().Expiry, engine::DateTime::fromParts(2024, 3, 6, 0, 0, 0, 0, engine::DateTimeKind::Utc)->ticks());
    // The clock now reads 00:00:01, only 31 seconds after the pause. The grace alone would still
    // allow a resume, so it is the midnight limit that ends the session.
    Wait(31);
    sm().Start(started, previous);
    EXPECT_NE(started, previous) << "past midnight the session is over";
}

TEST_F(SessionManTest, DoubleStartIsAnErrorDoublePauseIsNot) {
    sm().Start(started, previous);
    sm().Pause(true);
    sm().Start(started, previous);
    // Starting after a pause is an ordinary resume. Ruling the message out here ties the one found
    // below to the second Start in a row.
    ASSERT_FALSE(capture->contains("double Start()"));
    sm().Start(started, previous);
    EXPECT_TRUE(capture->contains("(state error) Vireo tried to double Start() a session."));
    EXPECT_EQ(started, previous);
    EXPECT_EQ(started, sm().Current());
    // Counted while the session runs, so the first Pause below adds one entry and the second
    // replaces that entry instead of adding another.
    const std::size_t pauses = sm().Current().Pauses.size();
    sm().Pause(false);
    Wait(1);
    sm().Pause(false);
    EXPECT_FALSE(capture->contains("double Pause()"));
    EXPECT_EQ(sm().Current().Pauses.size(), pauses + 1) << "the second pause moved the first";
    EXPECT_EQ(sm().Current().Pauses.back(), sm().Current().Updated);
}

TEST_F(SessionManTest, PauseAndCloseBeforeAnyStartReportTheInitError) {
    Session closed;
    sm().Pause(true);
    EXPECT_FALSE(sm().Close(closed, previous));
    // One message comes from Pause and one from Close.
    EXPECT_EQ(capture->count("(init error) we're still seeing the code stripping issue..."), 2);
    EXPECT_TRUE(closed.IsEmpty());
}

TEST_F(SessionManTest, TheSessionFileHoldsTheFieldsInOrderAndReadsBack) {
    sm().Start(started, previous);
    sm().IncrementEventCounter();
    sm().IncrementEventCounter();
    sm().Pause(true);
    const std::string text = ReadFile();
    // The version is the one the fixture gives the client. Position 0 proves that this field opens
    // the file.
    EXPECT_EQ(text.find("{\"m_SerializedWith\":\"2.7.1\",\"m_BirthDay\":"), 0u) << text;
    // A missing text gives npos, the largest position, so the check also fails when the left one
    // is absent.
    EXPECT_LT(text.find("\"m_EventCount\":2"), text.find("\"m_SessionCount\":1"));
    EXPECT_LT(text.find("\"m_Index\":0"), text.find("\"m_Sessions\":["));
    auto json = nlohmann::json::parse(text);
    // The ring is written at its full four slots even though only one session has started.
    ASSERT_EQ(json["m_Sessions"].size(), 4u);
    EXPECT_EQ(json["m_Sessions"][0]["ID"], started.ID);
    EXPECT_TRUE(json["m_Sessions"][0]["PreviousID"].is_null());
    EXPECT_TRUE(json["m_Sessions"][1]["ID"].is_null());
    EXPECT_TRUE(json["m_Sessions"][1]["Starts"].is_null()) << "an empty slot holds nulls and zeros";
    EXPECT_EQ(json["m_Sessions"][1]["Updated"], 0);

    // Another process reads it: the counters go on and the old session ended at its pause.
    SessionMan relaunched;
    // No time has passed since the pause, so the grace is still open. A new manager nevertheless
    // starts session 1 and closes the loaded one instead of resuming it.
    relaunched.Start(started, previous);
    EXPECT_EQ(relaunched.m_EventCount, 2);
    EXPECT_EQ(relaunched.IncrementEventCounter(), 3);
    EXPECT_EQ(started.Index, 1);
    EXPECT_EQ(previous.Closed, previous.Pauses.back());
}

// The disk as a process killed in the middle of a write leaves it: half the bytes went out, the
// rest never did.
class TornWrites final : public engine::testing::FaultyFileSystem {
public:
    engine::FileStatus writeBytes(const std::string& path, const engine::Bytes& data) override {
        // Only writes below the client's folder are torn; others take the base class's path.
        if (path.find("/vireo/") == std::string::npos) return FaultyFileSystem::writeBytes(path, data);
        auto writer = engine::FileSystem::disk()->beginWrite(path);
        // Half the bytes really reach the disk before the failure is reported, so a save that
        // wrote straight over the session file would leave it damaged.
        if (writer) writer.value->write(data.data(), data.size() / 2);
        return engine::FileStatus::failure(engine::FileError::Other, "killed mid-write");
    }
};

TEST_F(SessionManTest, AWriteCutShortKeepsTheEarlierFileWhole) {
    sm().Start(started, previous);
    sm().Pause(true);
    const std::string before = ReadFile();
    // The wait and the resume change the session, so the next save has different content and an
    // unchanged file shows that it never landed.
    Wait(1);
    sm().Start(started, previous);
    auto fs = std::make_shared<TornWrites>();
    engine::FileSystem::install(fs);
    sm().Pause(true);
    EXPECT_TRUE(capture->contains("(on Pause) Vireo failed to serialize sessions via Mantle.Filesystem :("));
    // The real disk returns before the new manager below loads the file.
    engine::FileSystem::install(engine::FileSystem::disk());
    EXPECT_EQ(ReadFile(), before) << "the old file, not a torn one";
    std::size_t entries = 0;
    // The bool adds one for each regular file, so a leftover temporary would make the sum 2.
    for (const auto& e : std::filesystem::directory_iterator(HalcyonCloud::DataDirectory())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u) << "no temporary left beside it";
    SessionMan relaunched;
    EXPECT_TRUE(relaunched.TryDeserialize());
}

TEST_F(SessionManTest, AKilledNeverPausedSessionStaysOpenAfterRelaunch) {
    sm().Start(started, previous);
    sm().Pause(true);
    Wait(1);
    sm().Start(started, previous);  // resumed, then the app dies while running
    // Saves a session with two starts and one pause, which is what a process dying in its second
    // run leaves behind.
    ASSERT_TRUE(sm().TrySerialize());
    SessionMan relaunched;
    relaunched.Start(started, previous);
    EXPECT_EQ(previous.Closed, previous.Pauses.back()) << "closed at its last pause";

    SessionMan fresh;
    Session s2, p2;
    // This manager was never started, so its four slots are filled by hand before the save.
    fresh.m_Sessions.assign(4, Session());
    fresh.m_Sessions[0] = Session(engine::DateTime::utcNow().ticks(), 0, "");
    ASSERT_TRUE(fresh.TrySerialize());
    SessionMan again;
    again.Start(s2, p2);
    // Without a pause there is no known end time, so Closed keeps its 0.
    EXPECT_EQ(p2.Closed, 0) << "never paused: it stays open";
}

TEST_F(SessionManTest, ASixSlotRingLoadsAsFourWithTheNewestSlotsMovedDown) {
    nlohmann::json ring = nlohmann::json::array();
    for (int i = 0; i < 6; ++i) {
        // Each field has its own thousand plus the slot number, so a value that ended up in the
        // wrong field or slot would stand out.
        ring.push_back({{"ID", "id" + std::to_string(i)}, {"PreviousID", nullptr}, {"Index", i},
                        {"Starts", {1000 + i}}, {"Pauses", {2000 + i}}, {"Closed", 2000 + i},
                        {"Updated", 3000 + i}, {"Expiry", 4000 + i}});
    }
    WriteFile(nlohmann::json({{"m_SerializedWith", "1"}, {"m_BirthDay", 5}, {"m_EventCount", 9},
                              {"m_SessionCount", 6}, {"m_Index", 5}, {"m_Sessions", ring}})
                  .dump());
    SessionMan loaded;
    ASSERT_TRUE(loaded.TryDeserialize());
    ASSERT_EQ(loaded.m_Sessions.size(), 4u);
    // Slot 5 moves to 5 - 4 = 1 and slot 4 to 0, and the current index moves with them, so Current
    // still gives the newest session.
    EXPECT_EQ(loaded.m_Index, 1);
    EXPECT_EQ(loaded.m_Sessions[0].ID, "id4");
    EXPECT_EQ(loaded.m_Sessions[1].ID, "id5");
    EXPECT_EQ(loaded.Current().ID, "id5");
    EXPECT_EQ(loaded.m_EventCount, 9);
}

TEST_F(SessionManTest, UnreadableSessionFilesGiveAFreshStart) {
    // In turn: no JSON, a wrong top level, a ring that is no array, a negative index, a count
    // beyond 32 bits, a start that is no number, and an empty ring.
    const char* broken[] = {
        "not json", "[]", R"({"m_Sessions":"x"})", R"({"m_Index":-3,"m_Sessions":[{},{},{},{}]})",
        R"({"m_EventCount":99999999999,"m_Sessions":[{},{},{},{}]})", R"({"m_Sessions":[{"Starts":["a"]}]})",
        R"({"m_Sessions":[]})",
    };
    for (const char* text : broken) {
        WriteFile(text);
        SessionMan loaded;
        loaded.Start(started, previous);
        EXPECT_TRUE(previous.IsEmpty()) << text;
        EXPECT_EQ(started.Index, 0) << text;
        // Whatever the file held, the ring is back at four slots.
        EXPECT_EQ(loaded.m_Sessions.size(), 4u) << text;
    }
}

TEST_F(SessionManTest, ExtremeTicksInTheFileAreKeptWithinTheCalendar) {
    // A ring of one slot does load, unlike an empty one. The ticks sit at the ends of the 64-bit
    // range, where subtracting them unclamped would overflow.
    WriteFile(R"({"m_Index":0,"m_Sessions":[{"ID":"a","Starts":[-9223372036854775807],"Pauses":[9223372036854775807],
                 "Closed":9223372036854775807,"Updated":1,"Expiry":-1}]})");
    SessionMan loaded;
    ASSERT_TRUE(loaded.TryDeserialize());
    const Session& s = loaded.Current();
    EXPECT_EQ(s.Starts.front(), 0);
    EXPECT_EQ(s.Pauses.front(), engine::DateTime::MaxTicks);
    // Clamped, the run spans the whole calendar, and the duration is then capped at one day.
    EXPECT_LE(s.CalcDuration(s.Closed).Ticks, Session::TICKS_PER_DAY);
}

TEST_F(SessionManTest, BornTodayHoldsUntilTheNextUtcMidnight) {
    SetTime(2024, 3, 5, 8, 0, 0);
    sm().Start(started, previous);
    EXPECT_TRUE(sm().BornToday());
    SetTime(2024, 3, 5, 23, 59, 59);
    EXPECT_TRUE(sm().BornToday());
    // Only 16 hours after the birth at 08:00: the calendar day in UTC decides, not a span of 24
    // hours.
    SetTime(2024, 3, 6, 0, 0, 0);
    EXPECT_FALSE(sm().BornToday());
}

TEST_F(SessionManTest, TheServicesBirthDateReplacesTheLocalOneAndTheBaseValues) {
    sm().Start(started, previous);
    sm().ReceiveBirthdate(R"({"birth_date":1600000000})");
    EXPECT_EQ(sm().BirthDay().toUnixSeconds(), 1600000000);
    engine::DateTime stored;
    ASSERT_TRUE(Mantle::DateTimes::TryGetPlayerPref(SessionMan::PREFKEY_BIRTHDAY, stored));
    EXPECT_EQ(stored.toUnixSeconds(), 1600000000);
    bool found = false;
    // FindRef needs a map that is not const; the cast serves only to read.
    EXPECT_EQ(const_cast<VireoMap::Map&>(Schema::BaseLog()).FindRef("birth_date", found), JsonValue(int64_t{1600000000}));
    EXPECT_EQ(const_cast<VireoMap::Map&>(Schema::BaseLog()).FindRef("device_new", found), JsonValue(false));

    // In turn: a missing key, a number sent as a string, an array, cut-off JSON, and seconds far
    // beyond the calendar. Each must throw the same error and leave the stored date alone.
    for (const char* reply : {R"({"birth":1})", R"({"birth_date":"1600000000"})", "[1]", "{",
                              R"({"birth_date":9223372036854775807})"}) {
        try {
            sm().ReceiveBirthdate(reply);
            ADD_FAILURE() << reply << " was taken";
        } catch (const VireoClientException& e) {
            EXPECT_STREQ(e.what(), "HalcyonCloud package error: ReceiveBirthdate(): response did not contain \"birth_date\"!");
        }
    }
    EXPECT_EQ(sm().BirthDay().toUnixSeconds(), 1600000000) << "the stored birth date stays";
}

TEST_F(SessionManTest, TheBirthDateReplyArrivesThroughTheService) {
    // Set before Start, because Start is what sends the request.
    server.recordedBirthDate(1500000000);
    sm().Start(started, previous);
    ASSERT_TRUE(Until([&] { return sm().BirthDay().toUnixSeconds() == 1500000000; }, 100000));
}

TEST_F(SessionManTest, FindLooksUpTheRingByIdIgnoringCaseAndByIndex) {
    sm().Start(started, previous);
    Session found;
    std::string upper = started.ID;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(sm().Find(upper, found));
    EXPECT_EQ(found, started);
    EXPECT_TRUE(sm().Find(0, found));
    EXPECT_FALSE(sm().Find(std::string("nope"), found));
    // The failed lookup clears the result, which still held the session found just before.
    EXPECT_TRUE(found.IsEmpty());
}

}  // namespace
}  // namespace Larkspan::Vireo
