/*
 * Assembles the logs for events, session starts and session closes out of one shared state.
 * MakeBaseLog starts each of them from the fixed base values, adds what the dynamic getters give
 * at that moment and stamps type and time; the Make functions then add their own keys and the
 * custom dimensions. Logs made before InitBaseLog has run are held and receive the base values
 * when it does. Afterwards the device listener and OverrideBase keep the base values current for
 * later logs.
 */
#include "analytics/vireo/Schema.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "analytics/vireo/EventBuilder.h"
#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/Session.h"
#include "analytics/vireo/VireoClientException.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/loop/Application.h"
#include "engine/text/Unicode.h"
#include "mantle/Runtime/MInvoke.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/Strings.h"
#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Vireo {

using Mantle::DateTimes;
using Mantle::DeviceSpy;

namespace {

// The two optionals beside the listener carry meaning by being engaged at all: eagerLogs while the
// base log is not yet initialised, keyDeviceSpyPromises while a location lookup counts as pending.
struct SchemaState {
    VireoMap::Map baseLog{Mantle::HashMapParams(Schema::BASE_SZ)};
    // In insertion order; a key is here or in the base log, never both.
    std::vector<std::pair<std::string, Getter>> dynamicBase;
    DimensionMap dimensions;
    // Starts as an empty list and not as nullopt, so logs made before InitBaseLog are collected
    // from the first one on.
    std::optional<std::vector<MapPtr>> eagerLogs = std::vector<MapPtr>{};
    std::optional<std::string> keyDeviceSpyPromises;
    std::optional<DeviceSpy::LittleBirdie::ListenerId> listener;

    // These values can differ from one log to the next, so they are asked for when a log is made;
    // uuid in particular gives each log a fresh identifier.
    SchemaState() {
        dynamicBase.emplace_back("data_conn", [] { return JsonValue(Schema::GetDataConnString()); });
        dynamicBase.emplace_back("has_push", [] { return JsonValue(HalcyonCloud::PushStyle() != PushDeliveryStyle::Disabled); });
        dynamicBase.emplace_back("limit_advertising", [] { return JsonValue(DeviceSpy::IsTrackingLimited()); });
        dynamicBase.emplace_back("push_status", [] { return JsonValue(PushDeliveryStyles::ToValue(HalcyonCloud::PushStyle())); });
        dynamicBase.emplace_back("uuid", [] { return JsonValue(Mantle::Strings::MakeGUID()); });
    }
};

SchemaState& S() {
    static SchemaState s_State;
    static engine::ResetOnTestReset s_Reset{"Vireo.Schema", [] {
        // The listener is removed before the state is replaced, because its id would be lost with
        // the old state and it could no longer be taken off.
        if (s_State.listener) DeviceSpy::LittleBirdie::RemoveOnCheepCheep(*s_State.listener);
        s_State = SchemaState{};
    }};
    return s_State;
}

// InitBaseLog strips none values, so an unknown device text ends up as a missing key and not as an
// empty one.
JsonValue TextOrNullWhenEmpty(std::string text) { return text.empty() ? JsonValue() : JsonValue(std::move(text)); }

int64_t UnixSeconds(const engine::DateTime& t) { return Schema::RoundToLong(DateTimes::ToUnixSeconds(t)); }

std::string ServerDate(const engine::DateTime& t) { return t.format(Schema::SERVER_DATE_FORMAT_STRING); }

// Where the function came from, for the report of a function that gave a function.
std::string DescribeGetter(const Getter& getter) {
    return Mantle::TypeMembers::NiceName(getter.target_type());
}

}  // namespace

const char* PushDeliveryStyles::ToValue(PushDeliveryStyle style) {
    switch (style) {
        case PushDeliveryStyle::Prominently: return "Enabled (prominent)";
        case PushDeliveryStyle::Quietly: return "Enabled (delivered quietly)";
        // The default also covers Disabled and values outside the enumeration.
        default: return "Disabled";
    }
}

std::string_view Schema::NameOf(Base key) {
    switch (key) {
        case Base::advertising_id: return "advertising_id";
        case Base::android_id: return "android_id";
        case Base::app_ver: return "app_ver";
        case Base::at: return "at";
        case Base::at_millis: return "at_millis";
        case Base::birth_date: return "birth_date";
        case Base::brand: return "brand";
        case Base::browser: return "browser";
        case Base::bundle_id: return "bundle_id";
        case Base::carrier: return "carrier";
        case Base::city_name: return "city_name";
        case Base::country: return "country";
        case Base::data_conn: return "data_conn";
        case Base::device_new: return "device_new";
        case Base::device_timezone: return "device_timezone";
        case Base::device_uuid: return "device_uuid";
        case Base::google_advertising_id: return "google_advertising_id";
        case Base::has_push: return "has_push";
        case Base::install_uuid: return "install_uuid";
        case Base::language: return "language";
        case Base::library_ver: return "library_ver";
        case Base::limit_advertising: return "limit_advertising";
        case Base::model: return "model";
        case Base::os_ver: return "os_ver";
        case Base::platform: return "platform";
        case Base::push_status: return "push_status";
        case Base::region: return "region";
        case Base::session_uuid: return "session_uuid";
        case Base::type: return "type";
        case Base::user_type: return "user_type";
        case Base::uuid: return "uuid";
    }
    // Reached for a value that matches no case; the result is an empty view. Without a default
    // label the compiler can warn when an enumerator has no case.
    return {};
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN, infinities and values outside
// the int64 range give the smallest int64, because casting them would be undefined; -2^63 itself
// still fits and passes.
int64_t Schema::RoundToLong(double value) {
    // 2^63 is the first double beyond the range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::round(value));
}

// Fills the base log from the application, the session and the device, then completes the logs
// that were made too early. It may run again to refresh the values, but the early logs are handled
// in the first run alone, since their list is gone afterwards.
void Schema::InitBaseLog(bool overwrite) {
    SchemaState& s = S();
    const engine::AppIdentity& app = engine::Application::identity();
    const SessionMan& sessions = HalcyonCloud::SessionMan();
    auto set = [&](const char* key, JsonValue value) { s.baseLog.Map(key, value, overwrite); };
    set("library_ver", JsonValue(HalcyonCloud::ClientVersion().ToSemverString(true)));
    set("user_type", JsonValue("known"));
    set("app_ver", JsonValue(app.appVersion));
    set("platform", JsonValue(std::string(engine::platformName(app.platform))));
    set("bundle_id", TextOrNullWhenEmpty(HalcyonCloud::AppBundleID()));
    set("birth_date", JsonValue(UnixSeconds(sessions.BirthDay())));
    set("device_new", JsonValue(sessions.BornToday()));
    set("advertising_id", TextOrNullWhenEmpty(DeviceSpy::IDFA()));
    set("brand", TextOrNullWhenEmpty(DeviceSpy::Brand()));
    set("browser", TextOrNullWhenEmpty(DeviceSpy::Browser()));
    set("carrier", TextOrNullWhenEmpty(DeviceSpy::Carrier()));
    set("country", TextOrNullWhenEmpty(engine::toLowerInvariant(DeviceSpy::CountryISOString())));
    set("device_timezone", JsonValue(RoundToLong(DeviceSpy::TimezoneOffset().totalSeconds())));
    set("install_uuid", JsonValue(DeviceSpy::FallbackID()));
    set("language", JsonValue(engine::toLowerInvariant(DeviceSpy::LanguageISOString())));
    set("model", TextOrNullWhenEmpty(DeviceSpy::Model()));
    set("device_uuid", JsonValue(DeviceSpy::UDID()));
    set("os_ver", JsonValue(DeviceSpy::OSVersion().ToString(true)));
    set("android_id", TextOrNullWhenEmpty(DeviceSpy::IDFV()));
    set("google_advertising_id", TextOrNullWhenEmpty(DeviceSpy::IDFA()));
    // Runs before the union below, so the early logs do not receive empty entries either.
    s.baseLog.UnmapAllValues([](const JsonValue& v) { return v.IsNone(); });
    if (s.eagerLogs) {
        // The list is moved out and disengaged before the loop, which switches MakeBaseLog to
        // copying the base values directly. The held pointers share the maps given to the callers,
        // so those logs are completed in place.
        std::vector<MapPtr> early = std::move(*s.eagerLogs);
        s.eagerLogs.reset();
        for (const MapPtr& log : early) log->Entries().Union(s.baseLog, overwrite);
    }
}

// The order decides which value wins: base values first, dynamic getters over them, and type, at
// and at_millis last, so no override can replace these three.
MapPtr Schema::MakeBaseLog(const std::string& type, const engine::DateTime& timestamp) {
    SchemaState& s = S();
    MapPtr log = InternalPools::GetMap(BASE_SZ);
    VireoMap::Map& entries = log->Entries();
    // With the base log not ready, the log is remembered and goes out of here without base values;
    // InitBaseLog merges them in later.
    if (s.eagerLogs) s.eagerLogs->push_back(log);
    else entries.Union(s.baseLog, true);
    for (const auto& [key, getter] : s.dynamicBase) {
        JsonValue value;
        // A getter that throws or gives none adds nothing, and the rest of the log is still built.
        if (Evaluate(getter, value)) entries.Set(key, value);
    }
    // Both time keys come from the same UTC instant, so the text and the milliseconds agree
    // whatever zone the caller's timestamp was in.
    const engine::DateTime utc = timestamp.toUniversalTime();
    entries.Set("type", JsonValue(type));
    entries.Set("at", JsonValue(ServerDate(utc)));
    entries.Set("at_millis", JsonValue(RoundToLong(DateTimes::ToUnixMillis(utc))));
    return log;
}

// Attributes belong to this one event, whereas the builder's dimensions are written into the
// shared set and so also appear on logs made later.
MapPtr Schema::MakeEvent(EventBuilder& builder, int32_t nth) {
    MapPtr log = MakeBaseLog(LOGTYPE_EVENT, engine::DateTime::utcNow());
    VireoMap::Map& entries = log->Entries();
    entries.Set("name", JsonValue(builder.EventName));
    entries.Set("nth", JsonValue(nth));
    const std::string& session = HalcyonCloud::SessionMan().Current().ID;
    // An empty session ID is written as an explicit none, so the key is present either way.
    entries.Set("session_uuid", session.empty() ? JsonValue() : JsonValue(session));
    if (builder.Attributes && builder.Attributes->Count() > 0) {
        MapPtr custom = InternalPools::GetMap(static_cast<int32_t>(builder.Attributes->Count()));
        builder.Attributes->Each([&](const std::string& key, const JsonValue& maybe) {
            JsonValue value;
            if (Evaluate(maybe, value)) custom->Entries().Set(key, value);
        });
        // Set even when no attribute gave a usable value; custom is then an empty map. A builder
        // without attributes gets no such key.
        entries.Set("custom", JsonValue(Dict(custom)));
    }
    if (builder.Dimensions) {
        DimensionMap& dimensions = S().dimensions;
        builder.Dimensions->Each([&](const std::string& key, const JsonValue& maybe) {
            JsonValue value;
            if (Evaluate(maybe, value)) dimensions.Set(key, value);
        });
    }
    // Has to follow the update above, or this event would miss the dimensions it brought itself.
    ApplyCustomDimensions(*log);
    return log;
}

// Stamped with the session's LastNow and not the current clock. The keys about the previous
// session appear when prev has an Updated time or an ID.
MapPtr Schema::MakeSessionStart(const Session& curr, const Session& prev) {
    MapPtr log = MakeBaseLog(LOGTYPE_SESSION_START, curr.LastNow());
    VireoMap::Map& entries = log->Entries();
    entries.Set("session_uuid", curr.ID.empty() ? JsonValue() : JsonValue(curr.ID));
    // The start of the previous session decides, not its end: one begun before curr.Today() still
    // makes this the first of the day, even if it closed later than that.
    entries.Set("first_session_today", JsonValue(prev.IsEmpty() || prev.FirstStart() < curr.Today()));
    entries.Set("session_started", JsonValue(UnixSeconds(curr.FirstStart())));
    if (prev.Updated != 0 || !prev.ID.empty()) {
        // A session that was never closed (the app was killed while it ran) has no end: its
        // end keys would read 0 and an age counted from the year 1, so they are left out.
        if (prev.Closed != 0) entries.Set("last_session_ended", JsonValue(UnixSeconds(prev.ClosedAt())));
        // The gap runs from the previous close to the current first start: a close at second 100
        // and a start at 160.4 give 60.
        entries.Set("last_session_started", JsonValue(UnixSeconds(prev.FirstStart())));
        if (prev.Closed != 0)
            entries.Set("sec_since_last_session",
                        JsonValue(RoundToLong((curr.FirstStart() - prev.ClosedAt()).totalSeconds())));
    }
    ApplyCustomDimensions(*log);
    return log;
}

// The closing time serves as both the log's own timestamp and closed_at, so a log built some time
// after the close still carries the moment of closing.
MapPtr Schema::MakeSessionClose(const Session& curr, const Session& prev) {
    const engine::DateTime closed = curr.ClosedAt();
    MapPtr log = MakeBaseLog(LOGTYPE_SESSION_CLOSE, closed);
    VireoMap::Map& entries = log->Entries();
    entries.Set("session_uuid", curr.ID.empty() ? JsonValue() : JsonValue(curr.ID));
    entries.Set("closed_at", JsonValue(ServerDate(closed)));
    entries.Set("last_session_started", JsonValue(UnixSeconds(prev.FirstStart())));
    entries.Set("last_session_ended", JsonValue(UnixSeconds(prev.ClosedAt())));
    // Ticks are 100 ns, so 906,000,000 of them are 90.6 s and are logged as 91.
    entries.Set("total_session_sec",
                JsonValue(RoundToLong(static_cast<double>(curr.CalcDuration(curr.Closed).SystemTicks()) * 1e-7)));
    ApplyCustomDimensions(*log);
    return log;
}

// A stored function is called and its result checked; a plain value passes through unchanged.
// False means the caller should leave the key out.
bool Schema::Evaluate(const JsonValue& maybe, JsonValue& value) {
    if (const Getter* getter = AsGetter(maybe)) return Evaluate(*getter, value);
    value = maybe;
    return !maybe.IsNone();
}

bool Schema::Evaluate(const Getter& getter, JsonValue& value) {
    // Cleared first, so a missing or throwing function leaves none behind and not a value from an
    // earlier call.
    value = JsonValue();
    if (!getter) return false;
    try {
        // Getters may be supplied from outside and can throw anything. The exception is reported
        // and ends here, so one bad attribute costs its own key and not the whole log.
        value = getter();
    } catch (...) {
        ReportCurrent(HalcyonCloud::Agent());
        return false;
    }
    // When the result is itself a function, value still holds it although the answer is false, so
    // callers must test the return before using value.
    return GoodValue(value);
}

// A function that returns another function is reported and refused, not called in turn, so
// evaluation stops after one step.
bool Schema::GoodValue(const JsonValue& value) {
    if (value.IsNone()) return false;
    if (const Getter* getter = AsGetter(value)) {
        ReportNonFatal(VireoClientException(std::string("Functors provided for logging should return final values.\n") +
                                            "dog: T=" + DescribeGetter(*getter) + ", M=operator()"));
        return false;
    }
    return true;
}

// If the log does not accept the custom_dimensions entry, it takes no hold of the map, which then
// goes back to the pool.
void Schema::ApplyCustomDimensions(VireoMap& log) {
    MapPtr snapshot = S().dimensions.MakeUntrackedMap();
    if (!log.Entries().Map("custom_dimensions", JsonValue(Dict(snapshot)))) InternalPools::Return(snapshot);
}

std::string Schema::GetDataConnString() {
    switch (engine::Internet::reachability()) {
        case engine::Reachability::ViaCarrierData: return "cellular";
        case engine::Reachability::ViaLocalArea: return "wifi";
        default: return "no_connection";
    }
}

// The getter is dropped because it would otherwise write over the fixed value in each new log. A
// none value removes the key altogether. Logs already made keep what they had.
void Schema::OverrideBase(const std::string& key, const JsonValue& value) {
    SchemaState& s = S();
    std::erase_if(s.dynamicBase, [&](const auto& entry) { return entry.first == key; });
    if (value.IsNone()) s.baseLog.Unmap(key);
    else s.baseLog.Set(key, value);
}

// The counterpart for computed values: the fixed entry goes, and any earlier getter is replaced,
// with the new one placed at the end of the order. An empty function leaves the key in neither
// place.
void Schema::OverrideBase(const std::string& key, Getter getter) {
    SchemaState& s = S();
    s.baseLog.Unmap(key);
    std::erase_if(s.dynamicBase, [&](const auto& entry) { return entry.first == key; });
    if (getter) s.dynamicBase.emplace_back(key, std::move(getter));
}

// Tells whether a getter is registered for the key, not whether it would give a usable value.
bool Schema::HasDynamicBase(const std::string& key) {
    for (const auto& entry : S().dynamicBase)
        if (entry.first == key) return true;
    return false;
}

void Schema::SetupDeviceSpyListener() {
    SchemaState& s = S();
    // Calling this again while a listener is registered does nothing, so a change is not handled
    // twice.
    if (s.listener) return;
    s.listener = DeviceSpy::LittleBirdie::AddOnCheepCheep(
        [](const std::string& key, const Mantle::Object& value) { OnLittleBirdieCheeped(key, value); });
}

void Schema::StrikeDeviceSpyListener() {
    SchemaState& s = S();
    if (!s.listener) return;
    DeviceSpy::LittleBirdie::RemoveOnCheepCheep(*s.listener);
    // Clearing the id lets SetupDeviceSpyListener register again later.
    s.listener.reset();
}

// Carries a changed device property into the base log under its schema key. The names differ in
// places: FallbackID feeds install_uuid, and IDFA feeds two keys. Properties not listed are
// ignored.
void Schema::OnLittleBirdieCheeped(const std::string& key, const Mantle::Object& value) {
    VireoMap::Map& base = S().baseLog;
    const std::string* text = value.as<std::string>();
    // An empty text counts as none.
    const JsonValue textValue = text && !text->empty() ? JsonValue(*text) : JsonValue();
    // Lower case matches what InitBaseLog stores for language and country, so both routes give the
    // same spelling.
    const JsonValue lowered = text && !text->empty() ? JsonValue(engine::toLowerInvariant(*text)) : JsonValue();
    if (key == "Carrier") base.Set("carrier", textValue);
    else if (key == "Brand") base.Set("brand", textValue);
    else if (key == "Model") base.Set("model", textValue);
    else if (key == "Browser") base.Set("browser", textValue);
    else if (key == "LanguageISOString") base.Set("language", lowered);
    else if (key == "TimezoneOffset") {
        // This property arrives as a time span and not as text; an offset of 5 h 30 min is stored
        // as 19800 seconds.
        const engine::TimeSpan* offset = value.as<engine::TimeSpan>();
        base.Set("device_timezone", offset ? JsonValue(RoundToLong(offset->totalSeconds())) : JsonValue());
    } else if (key == "CountryISOString") {
        base.Set("country", lowered);
        // Only a known country is passed on for back-filling, so losing the value does not reach
        // there.
        if (!lowered.IsNone()) HalcyonCloud::BackFillSchemaValue("country", lowered, false);
    } else if (key == "FallbackID") base.Remap("install_uuid", textValue);
    else if (key == "UDID") base.Remap("device_uuid", textValue);
    else if (key == "IDFV") base.Remap("android_id", textValue);
    else if (key == "IDFA") {
        base.Remap("advertising_id", textValue);
        base.Remap("google_advertising_id", textValue);
    }
}

// Starts a location lookup unless one is pending. A forgotten lookup keeps its key through the
// delay, so calls made meanwhile return at once; any other completion clears the key and allows a
// new request.
void Schema::RequestGeoIP(Mantle::TimeInterval requestInterval) {
    SchemaState& s = S();
    if (s.keyDeviceSpyPromises) return;
    auto promise = DeviceSpy::GeoIP::FetchIfStale(requestInterval, HalcyonCloud::DEFAULT_WWW_TIMEOUT);
    // The callback is stored with the promise, so a strong pointer in it would make the promise
    // keep itself alive.
    std::weak_ptr<Mantle::Promise<std::string>> watched = promise;
    promise->AddCompleted([watched, requestInterval] {
        auto done = watched.lock();
        if (done && done->IsForgotten()) {
            // Offline: asked again after the upload interval, one lookup at a time.
            Mantle::MInvoke::AfterDelay(
                [requestInterval] {
                    // Cleared just before the repeat, which would otherwise stop at its own guard.
                    S().keyDeviceSpyPromises.reset();
                    RequestGeoIP(requestInterval);
                },
                HalcyonCloud::RuntimeUploadInterval(), HalcyonCloud::Agent());
        } else {
            S().keyDeviceSpyPromises.reset();
        }
    });
    std::string key;
    const bool complete = promise->IsCompleted();
    s.keyDeviceSpyPromises = std::string();
    promise->AwaitCoroutineWithKey(key);
    s.keyDeviceSpyPromises = complete ? std::string() : key;
}

const std::optional<std::string>& Schema::GeoIPKey() { return S().keyDeviceSpyPromises; }

// Hands out the shared set itself, so changes made through it show up in logs made afterwards.
DimensionMap& Schema::Dimensions() { return S().dimensions; }

// True until InitBaseLog has run, that is, while new logs are still being held for their base
// values.
bool Schema::HasBeaverIssues() { return S().eagerLogs.has_value(); }

const VireoMap::Map& Schema::BaseLog() { return S().baseLog; }

}  // namespace Larkspan::Vireo
