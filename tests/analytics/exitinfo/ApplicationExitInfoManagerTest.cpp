/*
 * Checks how the exit records of earlier runs, supplied by an Android plug-in, become analytics
 * events and running totals. Each call of InitializeOnLoad plays one app start: a first start of a
 * version resets the totals, and a later one walks the plug-in's reply from the newest record down
 * to the stored time mark. The events are read from a held analytics queue, the totals both from
 * the manager and from the settings. Settings and queue carry over between starts within a test,
 * so they must be seeded or emptied on purpose.
 */
#include "analytics/exitinfo/ApplicationExitInfoManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/android/JavaRuntime.h"
#include "engine/android/NativePlugins.h"
#include "engine/core/SceneObject.h"
#include "engine/settings/Settings.h"
#include "engine/time/DateTime.h"
#include "mantle/Static/JsonAuthority.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan {
namespace {

using Manager = ApplicationExitInfoManager;

// The default process name in the records. The same name with a suffix such as ":remote" marks a
// sub-process, whose exits are ignored.
constexpr const char* kPackage = "com.larkspan.game";

// One record of the plug-in's reply.
nlohmann::json Exit(int64_t timestamp, int reason, int importance = 100, const std::string& description = "",
                    const std::string& processName = kPackage) {
    // The two memory figures do not fit in 32 bits, so an event that matches them proves that they
    // stay 64-bit all the way.
    return {{"reason", reason},         {"reasonString", "r" + std::to_string(reason)},
            {"timestamp", timestamp},   {"pid", 4242},
            {"processName", processName}, {"description", description},
            {"importance", importance}, {"pss", 1234567890123LL},
            {"rss", 2234567890123LL}};
}

std::string Reply(const std::vector<nlohmann::json>& records) {
    return nlohmann::json{{"success", true}, {"error", ""}, {"exitInfoList", records}}.dump();
}

// A start after an earlier one of this version that handled exits up to `mark`.
void SecondStartOfTheVersion(int64_t mark) {
    // Must equal the version the app under test reports. With any other value the next start
    // counts as the first of its version and reports nothing.
    engine::Settings::setString(Manager::LAST_APP_VERSION, "1.0.0");
    engine::Settings::setString(Manager::LAST_PROCESSED_TIMESTAMP, std::to_string(mark));
}
void Answer(const std::string& reply) { engine::NativePlugins::current().exitInfo.reply = reply; }
// The fallback "none" tells an absent mark from a stored "0".
std::string Mark() { return engine::Settings::getString(Manager::LAST_PROCESSED_TIMESTAMP, "none"); }

// The analytics client running with its queue held, and the exit-info plug-in on the device.
class ExitInfoTest : public Vireo::Testing::VireoHeldQueueTest {
protected:
    void ConfigureMore(Vireo::HalcyonCloud& asset) override { asset.m_BatchedPerfEventInterval = Mantle::TimeInterval::Zero; }

    void SetUp() override {
        VireoHeldQueueTest::SetUp();
        engine::NativePlugins::install(engine::NativePlugins::kExitInfo);
    }

    // The "App Death" events queued, each as its attributes.
    static std::vector<nlohmann::json> Deaths() {
        // Each log is written out and parsed again, so the tests compare plain JSON. The queue is
        // held, so events of earlier starts stay in the list until it is dropped.
        std::vector<nlohmann::json> out;
        Mantle::JsonAuthority::Scope compact(false);
        for (const Vireo::Dict& log : Vireo::HalcyonCloud::LogQueueLogs()) {
            nlohmann::json parsed = nlohmann::json::parse(Mantle::JsonAuthority::Write(Vireo::JsonValue(log)));
            if (parsed.value("name", std::string()) == "App Death") out.push_back(parsed["custom"]);
        }
        return out;
    }
    static std::vector<int64_t> DeathTimes() {
        std::vector<int64_t> out;
        for (const auto& death : Deaths()) out.push_back(death["timestamp"].get<int64_t>());
        return out;
    }
    // Crashes, user-perceived crashes, ANRs, user-perceived ANRs. StoredTotals keeps the same
    // order, so one expected list serves for both.
    static std::vector<int> Totals() {
        return {Manager::TotalCrashCount(), Manager::TotalUserPerceivedCrashCount(), Manager::TotalANRCount(),
                Manager::TotalUserPerceivedANRCount()};
    }
    // Reads the settings directly to show that the totals were saved and not just held in memory.
    // An absent key reads as 0.
    static std::vector<int> StoredTotals() {
        return {engine::Settings::getInt(Manager::TOTAL_CRASH_COUNT, 0),
                engine::Settings::getInt(Manager::TOTAL_USER_PERCEIVED_CRASH_COUNT, 0),
                engine::Settings::getInt(Manager::TOTAL_ANR_COUNT, 0),
                engine::Settings::getInt(Manager::TOTAL_USER_PERCEIVED_ANR_COUNT, 0)};
    }
};

TEST_F(ExitInfoTest, TheFirstStartOfAVersionResetsTheCountsAndReportsNothing) {
    // The stored version differs from the running one, which makes this a first start. The old
    // count of 7 and the mark 150 must not survive it.
    engine::Settings::setString(Manager::LAST_APP_VERSION, "0.9.0");
    engine::Settings::setInt(Manager::TOTAL_CRASH_COUNT, 7);
    engine::Settings::setString(Manager::LAST_PROCESSED_TIMESTAMP, "150");
    Answer(Reply({Exit(300, 4)}));
    // The new mark is the current time, so it is checked against readings taken just before and
    // after the call.
    const int64_t before = engine::DateTime::utcNow().toUnixMilliseconds();
    Manager::InitializeOnLoad();
    const int64_t after = engine::DateTime::utcNow().toUnixMilliseconds();

    // The plug-in is not even asked, so the waiting exit at 300 is skipped, and the new mark keeps
    // it from being reported later.
    EXPECT_TRUE(engine::JavaRuntime::callsTo(Manager::PLUGIN_CLASS, "getApplicationExitInfo").empty());
    EXPECT_TRUE(Deaths().empty());
    // The reset removes the key instead of storing a zero.
    EXPECT_FALSE(engine::Settings::hasKey(Manager::TOTAL_CRASH_COUNT));
    EXPECT_EQ(Totals(), (std::vector<int>{0, 0, 0, 0}));
    const int64_t mark = std::stoll(Mark());
    EXPECT_GE(mark, before);
    EXPECT_LE(mark, after);
    EXPECT_EQ(engine::Settings::getString(Manager::LAST_APP_VERSION), "1.0.0");
    ASSERT_NE(Manager::Instance(), nullptr);
    EXPECT_TRUE(Manager::Instance()->sceneObject().persistent());
    EXPECT_EQ(Manager::Instance()->sceneObject().name(), "ApplicationExitInfoManager");
}

TEST_F(ExitInfoTest, NewExitsOfTheMainProcessAreReportedOldestFirstAndCounted) {
    struct Case {
        const char* what;
        std::vector<nlohmann::json> records;  // newest first
        int64_t storedMark;
        std::vector<int64_t> reported;
        std::string markAfter;
        std::vector<int> totals;  // crashes, user-perceived crashes, ANRs, user-perceived ANRs
    };
    // In the first case the mark is 150: the walk takes 300 and 200, stops at 100, and reports 200
    // before 300. The exit at 200 has importance 200, so it counts as a crash but not as a
    // user-perceived one. In the second case the walk stops at the equal time 150, so the 400
    // behind it is not reached and the mark becomes 300.
    const Case cases[] = {
        {"older ones stop the walk", {Exit(300, 4), Exit(200, 4, 200), Exit(100, 4)}, 150, {200, 300}, "300", {2, 1, 0, 0}},
        {"an equal time stops it even before newer-looking ones", {Exit(300, 6), Exit(150, 4), Exit(400, 4)}, 150, {300}, "300",
         {0, 0, 1, 0}},
        {"sub-processes are left out",
         {Exit(500, 5, 100, "", "com.larkspan.game:remote"), Exit(400, 5, 100, "", "helper"), Exit(300, 5, 100, "", kPackage)},
         0, {300, 400}, "400", {2, 2, 0, 0}},
        {"other reasons are reported and count nothing", {Exit(900, 10), Exit(800, 6, 100, "Input dispatching timed out (x)")},
         0, {800, 900}, "900", {0, 0, 1, 1}},
        {"nothing new leaves the mark", {Exit(100, 4)}, 100, {}, "100", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The queue and the settings outlast a case, so both are emptied first. The settings must
        // be cleared before the next line seeds them.
        Vireo::HalcyonCloud::Queue()->Drop();
        engine::Settings::deleteAll();
        SecondStartOfTheVersion(c.storedMark);
        Answer(Reply(c.records));
        Manager::InitializeOnLoad();
        EXPECT_EQ(DeathTimes(), c.reported);
        EXPECT_EQ(Mark(), c.markAfter);
        EXPECT_EQ(Totals(), c.totals);
        EXPECT_EQ(StoredTotals(), c.totals);
        // Each case starts from zero totals, so any total above zero must come from this start.
        EXPECT_EQ(Manager::WasInstability(), (c.totals != std::vector<int>{0, 0, 0, 0}));
    }
}

TEST_F(ExitInfoTest, EachExitIsReportedOnceAndTheTotalsGrowOverStarts) {
    SecondStartOfTheVersion(0);
    Answer(Reply({Exit(200, 4), Exit(100, 6)}));
    Manager::InitializeOnLoad();
    EXPECT_EQ(DeathTimes(), (std::vector<int64_t>{100, 200}));
    EXPECT_EQ(engine::JavaRuntime::callsTo(Manager::PLUGIN_CLASS, "getApplicationExitInfo").at(0).args.at(0).asInt(), 5);

    Manager::InitializeOnLoad();  // the next start: the plug-in still holds the same exits
    // The mark is now 200, so the walk stops at the first record and the list is unchanged.
    EXPECT_EQ(DeathTimes(), (std::vector<int64_t>{100, 200}));

    // Only the exit at 300 is newer than the mark. It joins the crash at 200 for a total of 2,
    // while the single ANR stays at 1 and, lacking a description, is not user-perceived.
    Answer(Reply({Exit(300, 5), Exit(200, 4), Exit(100, 6)}));
    Manager::InitializeOnLoad();
    EXPECT_EQ(DeathTimes(), (std::vector<int64_t>{100, 200, 300}));
    EXPECT_EQ(StoredTotals(), (std::vector<int>{2, 2, 1, 0}));
    EXPECT_EQ(Deaths().back()["total_crash_count"], 2) << "the event carries the totals after the update";
}

TEST_F(ExitInfoTest, TheAppDeathEventCarriesTheRecordAndTheTotals) {
    SecondStartOfTheVersion(0);
    // A total left by earlier starts: the one ANR below raises it to 5, while the user-perceived
    // count starts at 0 and becomes 1.
    engine::Settings::setInt(Manager::TOTAL_ANR_COUNT, 4);
    // Importance 200 would make a crash not user-perceived, but for an ANR the description
    // decides, so this one still is.
    nlohmann::json anr = Exit(700, 6, 200, "Input dispatching timed out");
    // These two fields are set on this record alone. The other one shows that the event leaves
    // them out when they are absent.
    anr["anrName"] = "main";
    anr["anrStackTrace"] = "at Tower.drop";
    Answer(Reply({anr, Exit(600, 10)}));
    Manager::InitializeOnLoad();
    const auto deaths = Deaths();
    ASSERT_EQ(deaths.size(), 2u);
    // Events are queued oldest first, so index 1 is the ANR at 700 and index 0 the exit at 600.
    EXPECT_EQ(deaths[1], (nlohmann::json{{"reason", 6},
                                         {"reason_string", "r6"},
                                         {"description", "Input dispatching timed out"},
                                         {"timestamp", 700},
                                         {"process_name", kPackage},
                                         {"pid", 4242},
                                         {"importance", 200},
                                         {"pss", 1234567890123LL},
                                         {"rss", 2234567890123LL},
                                         {"instability_type", "user_perceived_anr"},
                                         {"total_crash_count", 0},
                                         {"user_perceived_crash_count", 0},
                                         {"total_anr_count", 5},
                                         {"user_perceived_anr_count", 1},
                                         {"anr_name", "main"},
                                         {"anr_stack_trace", "at Tower.drop"}}));
    EXPECT_FALSE(deaths[0].contains("instability_type")) << "no type for reason 10: " << deaths[0];
    EXPECT_FALSE(deaths[0].contains("anr_name"));
    EXPECT_FALSE(deaths[0].contains("anr_stack_trace"));
}

// Pins the classification without an app or plug-in. Reasons 4 and 5 are crashes, user-perceived
// at importance 100 but not at 200 or 400. Reason 6 is an ANR, user-perceived when the description
// speaks of input dispatching. Any other reason, such as 10, has no type.
TEST(ExitInfoKinds, TheInstabilityTypeFollowsReasonImportanceAndDescription) {
    struct Case {
        int reason;
        int importance;
        const char* description;
        const char* type;  // null: none
        bool userPerceivedCrash;
        bool userPerceivedANR;
    };
    const Case cases[] = {
        {5, 100, "", "user_perceived_crash", true, false},
        {5, 200, "", "non_user_perceived_crash", false, false},
        {4, 100, "", "user_perceived_crash", true, false},
        {4, 400, "", "non_user_perceived_crash", false, false},
        {6, 100, "Input dispatching timed out (window)", "user_perceived_anr", false, true},
        {6, 100, "", "non_user_perceived_anr", false, false},
        {6, 100, "broadcast timed out", "non_user_perceived_anr", false, false},
        {10, 100, "", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reason) + "/" + std::to_string(c.importance) + "/" + c.description);
        ApplicationExitInfo info;
        info.reason = c.reason;
        info.importance = c.importance;
        info.description = c.description;
        const auto type = Manager::GetInstabilityType(info);
        EXPECT_EQ(type.has_value(), c.type != nullptr);
        // The presence was compared above, and this guard keeps a mismatch from reading an empty
        // optional or a null name.
        if (type && c.type) {
            EXPECT_EQ(*type, c.type);
        }
        EXPECT_EQ(Manager::IsUserPerceivedCrash(info), c.userPerceivedCrash);
        EXPECT_EQ(Manager::IsUserPerceivedANR(info), c.userPerceivedANR);
    }
}

TEST(ExitInfoFailures, AFailedCheckIsLoggedAndChangesNothingStored) {
    struct Case {
        const char* what;
        bool plugin;
        std::string reply;
        const char* line;
    };
    // The cases fail at different stages: no plug-in to ask, a reply that cannot be read, a reply
    // that refuses, and a readable one with nothing to report. A single bad field, such as a
    // reason too large for an int, rejects the whole reply.
    const Case cases[] = {
        {"no plug-in", false, "", "Plugin not initialized"},
        {"not JSON", true, "{\"success\":tru", "Error calling plugin: "},
        {"a field of the wrong kind", true, R"({"success":true,"exitInfoList":[{"timestamp":"soon"}]})", "Error calling plugin: "},
        {"a number too large", true, R"({"success":true,"exitInfoList":[{"reason":99999999999}]})", "Error calling plugin: "},
        {"refused", true, R"({"success":false,"error":"denied"})", "Exit info check failed: denied"},
        {"no list", true, R"({"success":true})", "Exit exitInfoList is null"},
        {"only sub-processes", true, Reply({Exit(900, 4, 100, "", "com.larkspan.game:push")}), "No main process exits found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::testing::TestApp app;  // a device with or without the plug-in from its start
        engine::LogCapture log;
        if (c.plugin) engine::NativePlugins::install(engine::NativePlugins::kExitInfo);
        Answer(c.reply);
        // The seeded mark and count make an unwanted write visible, since they differ from both a
        // reset and an absent key.
        SecondStartOfTheVersion(150);
        engine::Settings::setInt(Manager::TOTAL_CRASH_COUNT, 3);
        Manager::InitializeOnLoad();
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_EQ(Mark(), "150");
        EXPECT_EQ(engine::Settings::getInt(Manager::TOTAL_CRASH_COUNT, 0), 3);
        // The saved total is loaded even though the check itself fails.
        EXPECT_EQ(Manager::TotalCrashCount(), 3);
        // A saved total of 3 does not count as instability: the flag reflects what the present
        // start has found.
        EXPECT_FALSE(Manager::WasInstability());
    }
}

TEST_F(ExitInfoTest, ARaisingPluginOrAStoredMarkThatIsNoNumberEndsWell) {
    // Replaces the plug-in's method with one that throws a Java exception. The manager has to
    // catch it and log its message, and no event may come of it.
    engine::JavaRuntime::define(Manager::PLUGIN_CLASS)
        .staticMethod("getApplicationExitInfo", engine::JavaRuntime::raises("java.lang.SecurityException", "no access"));
    SecondStartOfTheVersion(0);
    Manager::InitializeOnLoad();
    EXPECT_TRUE(capture->contains("Error calling plugin: "));
    EXPECT_TRUE(capture->contains("no access"));
    EXPECT_TRUE(Deaths().empty());

    // Puts the working method back, so the second half tests the unreadable mark alone.
    engine::NativePlugins::install(engine::NativePlugins::kExitInfo);
    Answer(Reply({Exit(20, 4), Exit(10, 4)}));
    engine::Settings::setString(Manager::LAST_PROCESSED_TIMESTAMP, "yesterday");
    Manager::InitializeOnLoad();
    EXPECT_EQ(DeathTimes(), (std::vector<int64_t>{10, 20})) << "a mark that is no number counts as 0";
    // The unreadable text has been replaced by a proper mark, so the next start is back to normal.
    EXPECT_EQ(Mark(), "20");
}

TEST_F(ExitInfoTest, OneManagerLivesAcrossScenesAndASecondRemovesItself) {
    Manager* first = Manager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->HasPlugin());
    EXPECT_EQ(Manager::Instance(), first);
    // A handle turns false once its object is destroyed, so it can still be tested afterwards,
    // which a raw pointer could not.
    engine::Handle<engine::SceneObject> second = engine::SceneObject::create("Another");
    second->addComponent<Manager>();
    // The second manager's object is gone once this frame has run, so the check has to come after
    // it.
    app->step();
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_FALSE(second) << "the second manager's object is gone";
}

}  // namespace
}  // namespace Larkspan
