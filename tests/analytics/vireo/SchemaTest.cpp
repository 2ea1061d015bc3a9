/*
 * Builds event, session start and session close logs and checks their keys and values after a
 * round trip through JSON. A log joins a base part, filled by InitBaseLog or the first focus, with
 * values computed for each log, the event's or session's own values and the custom dimensions. The
 * base part and the dimensions are shared by later logs, so the order of announcing, filling,
 * overriding and making a log decides what it holds. Session tests pass sessions with fixed ticks
 * to keep gaps exact. The last tests follow the country lookup at launch and its retry.
 */
#include "analytics/vireo/Schema.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "analytics/vireo/EventBuilder.h"
#include "analytics/vireo/Session.h"
#include "tests/analytics/vireo/support/VireoFixture.h"
#include "tests/support/LoopbackServer.h"

namespace Larkspan::Vireo {
namespace {

using Mantle::DeviceSpy;
using Testing::VireoAppTest;

// Ticks in one second: a tick is 100 nanoseconds. Session times and TimeSpan values here are in
// ticks, while the logs carry seconds or milliseconds.
constexpr int64_t kSecond = 10'000'000;

class SchemaTest : public VireoAppTest {
protected:
    // Goes through the real writer, so the tests compare what a log looks like as text and not the
    // map's inner values. The Dict made here is for writing only; tests that watch a log change
    // keep the MapPtr.
    static nlohmann::json Json(const MapPtr& log) {
        Mantle::JsonAuthority::Scope compact(false);
        return nlohmann::json::parse(Mantle::JsonAuthority::Write(JsonValue(Dict(log))));
    }
    static std::set<std::string> Keys(const nlohmann::json& j) {
        std::set<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys.insert(it.key());
        return keys;
    }
    // Sets the app's UTC clock. The parts must form a valid date, since the result of fromParts is
    // used without a check.
    void SetTime(int y, int mo, int d, int h, int mi, int s, int ms) {
        app->clock().setUtcNow(engine::DateTime::fromParts(y, mo, d, h, mi, s, ms, engine::DateTimeKind::Utc)->toTimePoint());
    }
    // The 1 is the event's running number and comes out as "nth".
    MapPtr Event(const std::string& name, Dict attributes = nullptr) {
        EventBuilder builder(name, std::move(attributes));
        return Schema::MakeEvent(builder, 1);
    }
};

TEST_F(SchemaTest, AnEventLogCarriesEveryBaseDynamicAndEventKey) {
    // The device facts are announced before Focus(true), because focusing fills the base log from
    // them. The identifiers are told apart by their values: the IDFA feeds both advertising keys,
    // the IDFV feeds "android_id".
    DeviceSpy::LittleBirdie::Brand(std::string("Larkphone"));
    DeviceSpy::LittleBirdie::Model(std::string("LP-9"));
    DeviceSpy::LittleBirdie::Carrier(std::string("Skyline"));
    DeviceSpy::LittleBirdie::IDFA(std::string("ad-id-123"));
    DeviceSpy::LittleBirdie::IDFV(std::string("android-id-456"));
    DeviceSpy::LittleBirdie::LanguageISOString(std::string("EN"));
    // One hour and four seconds, so 3604 is expected below; an offset cut to minutes or hours
    // would show.
    DeviceSpy::LittleBirdie::TimezoneOffset(engine::TimeSpan(3600 * kSecond + 4 * kSecond));
    Focus(true);  // the first session, and the base log filled
    Schema::Dimensions().Set("tier", JsonValue(3));
    MapPtr log = Event("level_won", Mantle::MakeJsonObject({{"score", JsonValue(12)}}));
    const nlohmann::json j = Json(log);

    // Compares the whole key set, so an extra key fails the test just as a missing one does. A new
    // key in the schema has to be added here.
    EXPECT_EQ(Keys(j), (std::set<std::string>{
                           "library_ver", "user_type", "app_ver", "platform", "bundle_id", "birth_date", "device_new",
                           "advertising_id", "brand", "browser", "carrier", "country", "device_timezone", "install_uuid",
                           "language", "model", "device_uuid", "os_ver", "android_id", "google_advertising_id",
                           "data_conn", "has_push", "limit_advertising", "push_status", "uuid", "type", "at",
                           "at_millis", "name", "nth", "session_uuid", "custom", "custom_dimensions"}))
        << j.dump();
    EXPECT_EQ(j["library_ver"], "2.7.1");
    EXPECT_EQ(j["user_type"], "known");
    EXPECT_EQ(j["app_ver"], engine::Application::identity().appVersion);
    EXPECT_EQ(j["platform"], "Headless");
    EXPECT_EQ(j["bundle_id"], "com.larkspan.tower");
    EXPECT_EQ(j["birth_date"], HalcyonCloud::SessionMan().BirthDay().toUnixSeconds());
    EXPECT_EQ(j["device_new"], true);
    EXPECT_EQ(j["advertising_id"], "ad-id-123");
    EXPECT_EQ(j["google_advertising_id"], "ad-id-123");
    EXPECT_EQ(j["android_id"], "android-id-456");
    EXPECT_EQ(j["brand"], "Larkphone");
    EXPECT_EQ(j["model"], DeviceSpy::Model());
    EXPECT_EQ(j["carrier"], "Skyline");
    EXPECT_EQ(j["country"], "us") << "lower case";
    EXPECT_EQ(j["language"], "en");
    EXPECT_EQ(j["device_timezone"], 3604);
    EXPECT_EQ(j["install_uuid"], DeviceSpy::FallbackID());
    EXPECT_EQ(j["device_uuid"], DeviceSpy::UDID());
    EXPECT_EQ(j["os_ver"], DeviceSpy::OSVersion().ToString(true));
    EXPECT_EQ(j["data_conn"], "wifi");
    EXPECT_EQ(j["has_push"], true);
    EXPECT_EQ(j["limit_advertising"], DeviceSpy::IsTrackingLimited());
    EXPECT_EQ(j["push_status"], "Enabled (prominent)");
    EXPECT_TRUE(std::regex_match(j["uuid"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(j["type"], "e");
    EXPECT_EQ(j["name"], "level_won");
    EXPECT_EQ(j["nth"], 1);
    EXPECT_EQ(j["session_uuid"], HalcyonCloud::SessionMan().Current().ID);
    EXPECT_EQ(j["custom"], nlohmann::json({{"score", 12}}));
    EXPECT_EQ(j["custom_dimensions"], nlohmann::json({{"tier", 3}}));
    EXPECT_NE(Json(Event("again"))["uuid"], j["uuid"]) << "a fresh id for every log";
}

TEST_F(SchemaTest, TheTimeKeysDropTheFractionInAtAndKeepItInAtMillis) {
    SetTime(2024, 3, 5, 17, 4, 9, 500);
    const nlohmann::json j = Json(Event("t"));
    EXPECT_EQ(j["at"], "2024-03-05 17:04:09");
    EXPECT_EQ(j["at_millis"].get<int64_t>() % 1000, 500);
    // 17:04:09 on that day is 1709658249 seconds after the Unix epoch; times 1000 plus the 500 ms
    // gives this number. "at" shows the same instant cut to the second.
    EXPECT_EQ(j["at_millis"], 1709658249500LL);
}

TEST_F(SchemaTest, DataConnFollowsThePlatformsReachability) {
    struct Case {
        engine::Reachability reachability;
        const char* text;
    } cases[] = {{engine::Reachability::ViaLocalArea, "wifi"},
                 {engine::Reachability::ViaCarrierData, "cellular"},
                 {engine::Reachability::NotReachable, "no_connection"}};
    for (const Case& c : cases) {
        // The change is only queued here and takes effect in the next step, so the event must be
        // made after it. The value is read anew for each log, which is why one boot serves all
        // three cases.
        app->platform().queueReachability(c.reachability);
        app->step();
        EXPECT_EQ(Json(Event("c"))["data_conn"], c.text);
    }
}

TEST_F(SchemaTest, BeforeTheFirstSessionTheSessionUuidIsNull) {
    const nlohmann::json j = Json(Event("early"));
    // Tells a key with a null value from a missing key. It has to be an ASSERT: indexing a const
    // json with a missing key is undefined, so the next line may not run without it.
    ASSERT_TRUE(j.contains("session_uuid"));
    EXPECT_TRUE(j["session_uuid"].is_null());
}

// An empty attribute map writes no "custom" at all. A map whose single value is null does write
// it, but the null is dropped on the way, which leaves an empty object.
TEST_F(SchemaTest, CustomIsLeftOutWhenEmptyAndEmptyWhenEveryAttributeIsNull) {
    EXPECT_FALSE(Json(Event("none", Mantle::MakeJsonObject({})))
                     .contains("custom"));
    const nlohmann::json nulls = Json(Event("nulls", Mantle::MakeJsonObject({{"gone", JsonValue()}})));
    ASSERT_TRUE(nulls.contains("custom"));
    EXPECT_EQ(nulls["custom"], nlohmann::json::object());
    EXPECT_EQ(Json(Event("d"))["custom_dimensions"], nlohmann::json::object()) << "always present";
}

// Five functions go in and two values come out. The one that throws, the one that returns another
// function and the one with an empty optional each lose only their own key. "counted" must be 1: a
// second evaluation for the same log would give 2.
TEST_F(SchemaTest, AttributeFunctionsAreEvaluatedAndBadOnesOnlyDropThemselves) {
    int calls = 0;
    EventBuilder builder("f");
    builder.Attribute("counted", Getter([&] { return JsonValue(++calls); }))
        .Attribute("throws", Getter([]() -> JsonValue { throw std::runtime_error("attribute broke"); }))
        .Attribute("functor", Getter([] { return FromGetter([] { return JsonValue(1); }); }))
        .Attribute("typed", [] { return std::optional<float>(); })
        .Attribute("flag", [] { return true; });
    const nlohmann::json j = Json(Schema::MakeEvent(builder, 4));
    EXPECT_EQ(j["custom"], nlohmann::json({{"counted", 1}, {"flag", true}}));
    EXPECT_TRUE(capture->contains("attribute broke"));
    EXPECT_TRUE(capture->contains("Functors provided for logging should return final values.\ndog: T="));
}

// A dimension given to one event enters the shared dimensions, so the next event and even a
// session start carry tier 2 without setting it.
TEST_F(SchemaTest, AnEventsDimensionStaysForEveryLaterLog) {
    EventBuilder builder("with_tier");
    builder.Dimension("tier", JsonValue(2));
    EXPECT_EQ(Json(Schema::MakeEvent(builder, 1))["custom_dimensions"], nlohmann::json({{"tier", 2}}));
    EXPECT_EQ(Json(Event("later"))["custom_dimensions"], nlohmann::json({{"tier", 2}}));
    Session s(engine::DateTime::utcNow().ticks(), 0, "");
    EXPECT_EQ(Json(Schema::MakeSessionStart(s, Session()))["custom_dimensions"], nlohmann::json({{"tier", 2}}));
}

TEST_F(SchemaTest, AnEmptyCarrierIsLeftOutAndALaterEmptyAnnouncementIsWrittenAsNull) {
    DeviceSpy::LittleBirdie::Carrier(std::string());
    Schema::InitBaseLog(false);
    EXPECT_FALSE(Json(Event("a")).contains("carrier"));
    // From here on announcements are written into the base log. That path differs from the first
    // fill: InitBaseLog skips an empty carrier, while the listener writes a null under the key. It
    // must be set up before the announcement to hear it.
    Schema::SetupDeviceSpyListener();
    DeviceSpy::LittleBirdie::Carrier(std::nullopt);
    const nlohmann::json j = Json(Event("b"));
    ASSERT_TRUE(j.contains("carrier"));
    EXPECT_TRUE(j["carrier"].is_null());
}

// No session has started, so the base log is still unfilled when the event is made. InitBaseLog
// then adds its keys to logs that already exist. The test sees this because it holds the same map
// by pointer, so it must not copy the log first.
TEST_F(SchemaTest, ALogMadeBeforeTheBaseLogGainsItsKeysWhileItWaits) {
    ASSERT_TRUE(Schema::HasBeaverIssues());
    MapPtr early = Event("early");
    EXPECT_FALSE(early->ContainsKey("library_ver"));
    EXPECT_TRUE(early->ContainsKey("uuid")) << "dynamic and per-log keys at once";
    Schema::InitBaseLog(false);
    EXPECT_FALSE(Schema::HasBeaverIssues());
    EXPECT_TRUE(early->ContainsKey("library_ver"));
    EXPECT_TRUE(early->ContainsKey("device_uuid"));
}

TEST_F(SchemaTest, DeviceFactAnnouncementsReachTheBaseLog) {
    Schema::InitBaseLog(false);
    // Overriding with an empty value takes the key out. The IDFV announced below then finds no
    // "android_id" to replace and must not bring it back, whereas the other announcements find
    // their keys in place.
    Schema::OverrideBase("android_id", JsonValue());
    Schema::SetupDeviceSpyListener();
    DeviceSpy::LittleBirdie::IDFV(std::string("idfv-new"));
    DeviceSpy::LittleBirdie::LanguageISOString(std::string("FR"));
    DeviceSpy::LittleBirdie::CountryISOString(std::string("CA"));
    DeviceSpy::LittleBirdie::TimezoneOffset(engine::TimeSpan(-18000 * kSecond));
    DeviceSpy::LittleBirdie::UDID(std::string("udid-new"));
    DeviceSpy::LittleBirdie::IDFA(std::string("idfa-new"));
    const nlohmann::json j = Json(Event("facts"));
    EXPECT_EQ(j["language"], "fr");
    EXPECT_EQ(j["country"], "ca");
    EXPECT_EQ(j["device_timezone"], -18000);
    EXPECT_EQ(j["device_uuid"], "udid-new");
    EXPECT_EQ(j["advertising_id"], "idfa-new");
    EXPECT_EQ(j["google_advertising_id"], "idfa-new");
    EXPECT_FALSE(j.contains("android_id")) << "replaced only when present";
}

// A default Session stands for no predecessor, and the two kinds of log treat it differently: the
// start leaves the last-session keys out, the close writes them as 0.
TEST_F(SchemaTest, TheFirstSessionStartHasNoLastKeysAndAnEmptyPredecessorClosesAtZero) {
    Focus(true);
    const Session& curr = HalcyonCloud::SessionMan().Current();
    const nlohmann::json start = Json(Schema::MakeSessionStart(curr, Session()));
    EXPECT_EQ(start["type"], "s");
    EXPECT_EQ(start["session_uuid"], curr.ID);
    EXPECT_EQ(start["first_session_today"], true);
    EXPECT_EQ(start["session_started"], curr.FirstStart().toUnixSeconds());
    for (const char* key : {"last_session_ended", "last_session_started", "sec_since_last_session"})
        EXPECT_FALSE(start.contains(key)) << key;

    // Closes a copy, so the client's running session stays open. The closing tick lies 90 seconds
    // after the first start, hence the total of 90. "at" has to equal "closed_at": a close log
    // bears the time of closing, not the time at which it was made.
    Session closed = curr;
    closed.TryClose(closed.Starts.front() + 90 * kSecond);
    const nlohmann::json close = Json(Schema::MakeSessionClose(closed, Session()));
    EXPECT_EQ(close["type"], "c");
    EXPECT_EQ(close["last_session_started"], 0);
    EXPECT_EQ(close["last_session_ended"], 0);
    EXPECT_EQ(close["total_session_sec"], 90);
    EXPECT_EQ(close["closed_at"], closed.ClosedAt().format("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(close["at"], close["closed_at"]);
}

// The earlier session runs from 09:00:00 to 09:01:00 and the next starts at 09:11:00. The gap
// counts from the end and not from the start, 660 - 60 = 600 seconds.
TEST_F(SchemaTest, ASessionStartAfterAClosedSessionCountsTheGap) {
    const int64_t t0 = engine::DateTime::fromParts(2024, 3, 5, 9, 0, 0, 0, engine::DateTimeKind::Utc)->ticks();
    Session prev(t0, 0, "");
    prev.TryClose(t0 + 60 * kSecond);
    Session curr(t0 + 660 * kSecond, 1, prev.ID);
    const nlohmann::json j = Json(Schema::MakeSessionStart(curr, prev));
    EXPECT_EQ(j["last_session_started"], Session::Utc(t0).toUnixSeconds());
    EXPECT_EQ(j["last_session_ended"], Session::Utc(t0 + 60 * kSecond).toUnixSeconds());
    EXPECT_EQ(j["sec_since_last_session"], 600);
    EXPECT_EQ(j["first_session_today"], false) << "the earlier one started the same UTC day";
    // Exactly one day after t0, so on the next UTC date. The predecessor is the same as above; the
    // changed date alone turns the flag to true.
    Session tomorrow(t0 + Session::TICKS_PER_DAY, 2, curr.ID);
    EXPECT_EQ(Json(Schema::MakeSessionStart(tomorrow, prev))["first_session_today"], true);
}

// The gap needs an end to count from. Without one, both the end and the gap are left out and not
// written as 0 or measured from the start; the start is known and still written.
TEST_F(SchemaTest, ASessionStartAfterANeverClosedSessionLeavesOutItsEndAndAge) {
    const int64_t t0 = engine::DateTime::fromParts(2024, 3, 5, 9, 0, 0, 0, engine::DateTimeKind::Utc)->ticks();
    Session killed(t0, 0, "");  // the app died while it ran: never paused, never closed
    Session curr(t0 + 600 * kSecond, 1, killed.ID);
    const nlohmann::json j = Json(Schema::MakeSessionStart(curr, killed));
    EXPECT_FALSE(j.contains("last_session_ended")) << j.dump();
    EXPECT_FALSE(j.contains("sec_since_last_session"));
    EXPECT_EQ(j["last_session_started"], Session::Utc(t0).toUnixSeconds());
    EXPECT_EQ(j["session_started"], Session::Utc(t0 + 600 * kSecond).toUnixSeconds());
}

// A key has one source at a time. A function is called once for each log, giving r1 and then r2; a
// plain value replaces the function, and an empty value removes the key. The last step shows that
// a built-in computed key can be pinned in the same way: "uuid" is then no longer fresh for each
// log.
TEST_F(SchemaTest, OverrideBaseMovesAKeyBetweenStaticAndComputed) {
    Schema::InitBaseLog(false);
    int n = 0;
    Schema::OverrideBase("region", Getter([&] { return JsonValue("r" + std::to_string(++n)); }));
    EXPECT_EQ(Json(Event("a"))["region"], "r1");
    EXPECT_EQ(Json(Event("b"))["region"], "r2");
    Schema::OverrideBase("region", JsonValue("EU"));
    EXPECT_FALSE(Schema::HasDynamicBase("region"));
    EXPECT_EQ(Json(Event("c"))["region"], "EU");
    Schema::OverrideBase("region", JsonValue());
    EXPECT_FALSE(Json(Event("d")).contains("region"));
    Schema::OverrideBase("uuid", JsonValue("fixed"));
    EXPECT_EQ(Json(Event("e"))["uuid"], "fixed");
}

TEST_F(SchemaTest, PushStylesReadAsTheirValues) {
    EXPECT_STREQ(PushDeliveryStyles::ToValue(PushDeliveryStyle::Prominently), "Enabled (prominent)");
    EXPECT_STREQ(PushDeliveryStyles::ToValue(PushDeliveryStyle::Quietly), "Enabled (delivered quietly)");
    EXPECT_STREQ(PushDeliveryStyles::ToValue(PushDeliveryStyle::Disabled), "Disabled");
    // One preference drives both push keys: Disabled turns "has_push" to false and supplies the
    // text of "push_status".
    HalcyonCloud::NotifyPushPreference(PushDeliveryStyle::Disabled);
    const nlohmann::json j = Json(Event("p"));
    EXPECT_EQ(j["has_push"], false);
    EXPECT_EQ(j["push_status"], "Disabled");
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, where rounding to even would give 2
// and -2. NaN, infinity and 1e300, far above the 64-bit limit of about 9.2e18, share one result,
// negative even for the positive ones. C++ leaves a plain cast of such values undefined, so this
// result cannot be left to a cast.
TEST_F(SchemaTest, RoundingIsHalfAwayFromZeroAndExtremesGiveTheSmallestInteger) {
    EXPECT_EQ(Schema::RoundToLong(2.5), 3);
    EXPECT_EQ(Schema::RoundToLong(-2.5), -3);
    EXPECT_EQ(Schema::RoundToLong(2.4), 2);
    EXPECT_EQ(Schema::RoundToLong(INFINITY), INT64_MIN);
    EXPECT_EQ(Schema::RoundToLong(NAN), INT64_MIN);
    EXPECT_EQ(Schema::RoundToLong(1e300), INT64_MIN);
}

class GeoIPRetryTest : public VireoAppTest {
protected:
    // Booting waits for the test, because the cached country, the lookup address, the retry
    // interval and the reachability have to be set before launch.
    bool BootOnSetUp() override { return false; }
    test_support::LoopbackServer countries;
};

// The cached country is left in place here, unlike in the next test, so the launch has its answer
// without a lookup.
TEST_F(GeoIPRetryTest, AFreshCachedCountryAnswersAtOnceAndLaterCallsDoNothing) {
    Boot();
    ASSERT_TRUE(Schema::GeoIPKey().has_value());
    EXPECT_EQ(*Schema::GeoIPKey(), "") << "done at once: the field holds an empty text";
    EXPECT_EQ(countries.requestCount(), 0u);
}

TEST_F(GeoIPRetryTest, AnOfflineLookupIsRetriedAfterTheUploadIntervalUntilItLands) {
    // Without a cached country the launch has to look one up, and being offline it cannot. The
    // interval is cut to 10 seconds so that the retry comes within the short waits below.
    engine::Settings::deleteKey(DeviceSpy::GeoIP::CACHED);
    DeviceSpy::GeoIP::Configure({countries.url(""), "loopback-authenticator"});
    countries.reply(DeviceSpy::GeoIP::ENDPOINT_PATH,
                    {.status = 200, .body = R"({"status":"ok","result":{"countryCode":"FR"}})"});
    client->m_RuntimeUploadInterval = Mantle::TimeInterval::Second * 10;
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    Boot();
    // Fills the base log while the country is still unknown, so the final check proves that a late
    // answer is added to a base log already in use.
    Schema::InitBaseLog(false);
    Seconds(5);
    // Coming back online at 5 seconds does not start the lookup by itself. The 6 seconds further
    // down bring the total to 11, past the interval of 10, and only then may the single request go
    // out.
    app->platform().queueReachability(engine::Reachability::ViaLocalArea);
    app->step();
    EXPECT_EQ(countries.requestCount(), 0u) << "no lookup while offline, and none before the retry";
    Seconds(6);
    ASSERT_TRUE(Until([&] { return DeviceSpy::CountryISOString() == "FR"; }, 100000));
    EXPECT_EQ(countries.requestCount(), 1u);
    bool found = false;
    // The const_cast is there because FindRef is called on a non-const map; the call only looks
    // the key up. The device fact keeps "FR" as the service sent it, while the base log holds it
    // in lower case.
    EXPECT_EQ(const_cast<VireoMap::Map&>(Schema::BaseLog()).FindRef("country", found), JsonValue("fr"));
}

}  // namespace
}  // namespace Larkspan::Vireo
