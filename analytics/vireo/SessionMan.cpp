/*
 * Keeps a small ring of sessions in memory and in a JSON file, and decides at each start whether
 * to resume the current session or open a new one. Start first brings in the file through
 * TryDeserialize; without a usable one, DoFreshStart builds a new ring and may ask a server for
 * the birth date. Pause and Close change the current slot and write the ring back through
 * TrySerialize. The recorded write time links the two directions: while it matches the file, the
 * sessions in memory are taken as current and the file is not read again.
 */
#include "analytics/vireo/SessionMan.h"

#include <cmath>

#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/Schema.h"
#include "analytics/vireo/VireoClientException.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/FileInfo.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/Filesystem.h"
#include "mantle/Static/JsonAuthority.h"
#include "engine/text/Unicode.h"

namespace Larkspan::Vireo {

using Mantle::JsonValue;

namespace {

// One shared empty session, so that Current and Previous can return a reference even when the
// index points at no slot.
const Session& EmptySession() {
    static const Session s_Empty;
    return s_Empty;
}

int64_t NowTicks() { return engine::DateTime::utcNow().ticks(); }

// The remainder with the sign of the dividend, as the platform computes it.
int32_t Remainder(int32_t a, int32_t n) { return n == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(a) % n); }

// Counters wrap as the platform's 32-bit arithmetic does instead of overflowing.
int32_t WrappingIncrement(int32_t& counter) {
    // The sum is made unsigned because signed overflow is undefined: 2147483647 becomes
    // -2147483648.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    return counter;
}

// Empty text is written as null, and ReadText leaves the field empty on null, so the value
// survives a round trip.
JsonValue TextOrNull(const std::string& text) { return text.empty() ? JsonValue() : JsonValue(text); }

JsonValue TicksArray(const std::vector<int64_t>& ticks, bool asNull) {
    if (asNull) return JsonValue();
    auto array = std::make_shared<Mantle::JsonArray>();
    array->reserve(ticks.size());
    for (int64_t t : ticks) array->emplace_back(t);
    return JsonValue(array);
}

// Readers of one member: absent and null give the default; another kind fails the file.
bool ReadText(const JsonObject& obj, const char* key, std::string& out) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNone()) return true;
    if (!v->IsString()) return false;
    out = v->AsString();
    return true;
}

bool ReadInt32(const JsonObject& obj, const char* key, int32_t& out) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNone()) return true;
    // The range is checked before the cast, so a number too large for 32 bits fails the file
    // instead of being cut to another value.
    if (!v->IsInt() || v->AsInt() < INT32_MIN || v->AsInt() > INT32_MAX) return false;
    out = static_cast<int32_t>(v->AsInt());
    return true;
}

// Ticks outside the calendar are brought back into it, so no later sum can overflow.
int64_t ClampTicks(int64_t ticks) { return ticks < 0 ? 0 : ticks > engine::DateTime::MaxTicks ? engine::DateTime::MaxTicks : ticks; }

bool ReadTicks(const JsonObject& obj, const char* key, int64_t& out) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNone()) return true;
    if (!v->IsInt()) return false;
    out = ClampTicks(v->AsInt());
    return true;
}

// On a wrong element the output is left partly filled. That does no harm here because FromJson
// drops everything it has read when one part fails.
bool ReadTicksArray(const JsonObject& obj, const char* key, std::vector<int64_t>& out) {
    const JsonValue* v = obj.Find(key);
    if (v == nullptr || v->IsNone()) return true;
    if (!v->IsArray()) return false;
    out.clear();
    out.reserve(v->AsArray()->size());
    for (const JsonValue& t : *v->AsArray()) {
        if (!t.IsInt()) return false;
        out.push_back(ClampTicks(t.AsInt()));
    }
    return true;
}

bool ReadSession(const JsonValue& json, Session& s) {
    if (json.IsNone()) return true;  // an empty slot
    const JsonObject* obj = json.GetObject();
    if (obj == nullptr) return false;
    // Reading stops at the first member of the wrong kind. Missing members keep the defaults of
    // the empty session passed in.
    return ReadText(*obj, "ID", s.ID) && ReadText(*obj, "PreviousID", s.PreviousID) &&
           ReadInt32(*obj, "Index", s.Index) && ReadTicksArray(*obj, "Starts", s.Starts) &&
           ReadTicksArray(*obj, "Pauses", s.Pauses) && ReadTicks(*obj, "Closed", s.Closed) &&
           ReadTicks(*obj, "Updated", s.Updated) && ReadTicks(*obj, "Expiry", s.Expiry);
}

}  // namespace

std::string SessionMan::SerializedPath() { return HalcyonCloud::DataDirectory() + "/" + FILE_NAME; }

const Session& SessionMan::Current() const {
    if (m_Index < 0 || m_Sessions.empty() || static_cast<std::size_t>(m_Index) >= m_Sessions.size())
        return EmptySession();
    return m_Sessions[static_cast<std::size_t>(m_Index)];
}

// Does no range check, unlike Current. Callers first need a true result from TryDeserialize, a
// DoFreshStart or a false result from DetectInitError.
Session& SessionMan::CurrentRef() { return m_Sessions[static_cast<std::size_t>(m_Index)]; }

const Session& SessionMan::Previous() const {
    if (m_Index < 0 || m_Sessions.empty() || static_cast<std::size_t>(m_Index) >= m_Sessions.size())
        return EmptySession();
    const std::size_t n = m_Sessions.size();
    // The slot before the current one, wrapping from 0 to the last.
    return m_Sessions[(static_cast<std::size_t>(m_Index) + n - 1) % n];
}

// Has three outcomes: a fresh ring when no file can be used, a new session in the next slot, or a
// resume of the current one. Both results are copies, so later changes to the ring do not reach
// them. The session state is not written to the file here; Pause and Close do that.
void SessionMan::Start(Session& started, Session& previous) {
    const int64_t now = NowTicks();
    if (!TryDeserialize()) {
        DoFreshStart(now);
        previous = Session();
        started = Current();
        m_AlreadyStarted = true;
        return;
    }
    // The first start in a process opens a new session even if the stored one has not expired.
    // Later starts do so only once the current session is closed or past its expiry.
    if (!m_AlreadyStarted || Current().IsClosedOrExpired(now)) {
        m_AlreadyStarted = true;
        // Has no effect on a session that is already closed or was never paused. It must come
        // before the copy to `previous`, which would otherwise lack the closing time.
        CurrentRef().TryCloseAtPause(now);
        previous = Current();
        // Steps to the next slot and wraps at the end, so index 3 of four goes to 0. The session
        // held there, the oldest in a full ring, is overwritten below.
        m_Index = Remainder(m_Index + 1, static_cast<int32_t>(m_Sessions.size()));
        // The new session takes the count from before the increment, so numbering starts at 0, the
        // value IsFirst looks for.
        const int32_t index = m_SessionCount;
        WrappingIncrement(m_SessionCount);
        CurrentRef() = Session(now, index, previous.ID);
        started = Current();
        return;
    }
    if (!CurrentRef().TryResume(now)) Mantle::MConsole::Error("(state error) Vireo tried to double Start() a session.");
    // On a resume both results are the same session, which lets a caller tell it from a new start.
    started = previous = Current();
}

// The pause is recorded in memory even when `serialize` is false or the write fails; a failed
// write is only reported.
void SessionMan::Pause(bool serialize) {
    if (DetectInitError()) return;
    if (!CurrentRef().TryPause(NowTicks())) {
        Mantle::MConsole::Error("(state error) Vireo tried to double Pause() a session.");
        return;
    }
    if (serialize && !TrySerialize())
        Mantle::MConsole::Error("(on Pause) Vireo failed to serialize sessions via Mantle.Filesystem :(");
}

bool SessionMan::Close(Session& closed, Session& previous) {
    if (DetectInitError()) {
        closed = previous = Session();
        return false;
    }
    // A session that was already closed is reported but still written and returned, with its first
    // closing time kept.
    if (!CurrentRef().TryClose(NowTicks())) Mantle::MConsole::Error("(state error) Vireo tried to double Close() a session.");
    if (!TrySerialize()) Mantle::MConsole::Error("(on Close) Vireo failed to serialize sessions via Mantle.Filesystem :(");
    closed = Current();
    previous = Previous();
    return true;
}

bool SessionMan::BornToday() const {
    // Dividing ticks by the ticks of a day gives whole day numbers, so two times match when they
    // share a date, not when they are less than 24 hours apart.
    return m_BirthDay / Session::TICKS_PER_DAY == Mantle::DateTimes::Today().ticks() / Session::TICKS_PER_DAY;
}

bool SessionMan::Find(const std::string& id, Session& session) const {
    for (const Session& s : m_Sessions) {
        // Unused slots have an empty ID and are skipped, so an empty `id` finds nothing.
        if (!s.ID.empty() && engine::equalsIgnoreCase(s.ID, id)) {
            session = s;
            return true;
        }
    }
    session = Session();
    return false;
}

bool SessionMan::Find(int32_t index, Session& session) const {
    for (const Session& s : m_Sessions) {
        if (s.Index == index) {
            session = s;
            return true;
        }
    }
    session = Session();
    return false;
}

// A source without sessions changes nothing, not even the counters. The started flag is not taken
// over, since it belongs to the running process, and the write time only moves forward.
void SessionMan::Assign(const SessionMan& fromOther) {
    if (fromOther.m_Sessions.empty()) return;
    m_BirthDay = fromOther.m_BirthDay;
    m_Sessions = fromOther.m_Sessions;
    m_SessionCount = fromOther.m_SessionCount;
    m_SerializedWith = fromOther.m_SerializedWith;
    m_EventCount = fromOther.m_EventCount;
    m_Index = fromOther.m_Index;
    if (fromOther.m_LastWriteTime > m_LastWriteTime) m_LastWriteTime = fromOther.m_LastWriteTime;
}

// Makes the same range test as Current, but reports the failure. Pause and Close call it before
// they touch CurrentRef.
bool SessionMan::DetectInitError() const {
    if (m_Index < 0 || m_Sessions.empty() || static_cast<std::size_t>(m_Index) >= m_Sessions.size()) {
        Mantle::MConsole::Error("(init error) we're still seeing the code stripping issue...");
        return true;
    }
    return false;
}

JsonValue SessionMan::ToJson() const {
    auto ring = std::make_shared<Mantle::JsonArray>();
    for (const Session& s : m_Sessions) {
        const bool empty = s.IsEmpty();
        // Slots are written in ring order, not by age, so m_Index is needed to tell which one is
        // current. An empty slot gets null instead of empty arrays.
        ring->emplace_back(Mantle::MakeJsonObject({{"ID", TextOrNull(s.ID)},
                                                   {"PreviousID", TextOrNull(s.PreviousID)},
                                                   {"Index", JsonValue(s.Index)},
                                                   {"Starts", TicksArray(s.Starts, empty && s.Starts.empty())},
                                                   {"Pauses", TicksArray(s.Pauses, empty && s.Pauses.empty())},
                                                   {"Closed", JsonValue(s.Closed)},
                                                   {"Updated", JsonValue(s.Updated)},
                                                   {"Expiry", JsonValue(s.Expiry)}}));
    }
    return JsonValue(Mantle::MakeJsonObject({{"m_SerializedWith", TextOrNull(m_SerializedWith)},
                                             {"m_BirthDay", JsonValue(m_BirthDay)},
                                             {"m_EventCount", JsonValue(m_EventCount)},
                                             {"m_SessionCount", JsonValue(m_SessionCount)},
                                             {"m_Index", JsonValue(m_Index)},
                                             {"m_Sessions", JsonValue(ring)}}));
}

bool SessionMan::FromJson(const JsonValue& json, SessionMan& into) {
    const JsonObject* obj = json.GetObject();
    if (obj == nullptr) return false;
    // Everything is read into a local object first, so a failure leaves `into` untouched. Success
    // replaces it whole, including the write time and started flag, which is why TryDeserialize
    // reads into a temporary and goes through Assign.
    SessionMan read;
    if (!ReadText(*obj, "m_SerializedWith", read.m_SerializedWith) || !ReadTicks(*obj, "m_BirthDay", read.m_BirthDay) ||
        !ReadInt32(*obj, "m_EventCount", read.m_EventCount) || !ReadInt32(*obj, "m_SessionCount", read.m_SessionCount) ||
        !ReadInt32(*obj, "m_Index", read.m_Index))
        return false;
    if (const JsonValue* ring = obj->Find("m_Sessions"); ring != nullptr && !ring->IsNone()) {
        if (!ring->IsArray()) return false;
        read.m_Sessions.resize(ring->AsArray()->size());
        for (std::size_t i = 0; i < read.m_Sessions.size(); ++i)
            if (!ReadSession((*ring->AsArray())[i], read.m_Sessions[i])) return false;
    }
    into = std::move(read);
    return true;
}

bool SessionMan::TrySerialize() {
    m_SerializedWith = HalcyonCloud::ClientVersion().ToString();
    // An object that was never started still writes a full ring of empty slots. This also keeps
    // the divisor of the next step above zero.
    if (m_Sessions.empty()) m_Sessions.assign(MAX_RETAINED_SESSIONS, Session());
    m_Index = Remainder(m_Index, static_cast<int32_t>(m_Sessions.size()));
    const std::string path = SerializedPath();
    // The write goes to a temporary file renamed over the old one: a kill mid-write keeps the
    // previous file whole.
    if (!Mantle::Filesystem::TryWriteJson(path, ToJson(), false)) return false;
    Mantle::FileInfo info;
    if (Mantle::Filesystem::TryGetLastModified(info) && info.Exists()) {
        // Remembering the time of this write lets the next TryDeserialize recognise the file as
        // its own and skip reading it.
        m_LastWriteTime = info.LastWriteTimeUtc().ticks();
    } else {
        // The sessions are already on disk here, so the missing time is reported and the call
        // still succeeds.
        ReportNonFatal(VireoClientException("Wrote to path \"" + path + "\" but could not fetch the FileInfo?"));
    }
    return true;
}

bool SessionMan::TryDeserialize() {
    const std::string path = SerializedPath();
    if (m_LastWriteTime >= 1) {
        // A file whose time is within a millisecond of the remembered one holds nothing new, and
        // reading it could only undo changes made in memory since. A file changed by something
        // else is read again.
        Mantle::FileInfo file(path);
        if (file.Exists() && Mantle::DateTimes::Approximately(file.LastWriteTimeUtc(), Session::Utc(m_LastWriteTime),
                                                              Mantle::TimeInterval::Milli))
            return true;
    }
    Mantle::JsonObjectPtr obj;
    if (!Mantle::Filesystem::TryReadJsonObject(path, obj) || !obj) return false;
    SessionMan read;
    if (!FromJson(JsonValue(obj), read)) {
        Mantle::MConsole::Warn("Vireo: the session file is not readable and is started afresh.");
        return false;
    }
    // The values are taken over before the remaining checks. If one of those fails, the counters
    // stay, and DoFreshStart goes on numbering from the stored session count.
    Assign(read);
    if (m_Sessions.empty()) return false;
    m_Index = Remainder(m_Index, static_cast<int32_t>(m_Sessions.size()));
    // The remainder keeps the sign of the index: with four slots, 5 becomes 1 and is accepted,
    // while -1 stays -1 and the file is refused.
    if (m_Index < 0) return false;
    const auto n = static_cast<int32_t>(m_Sessions.size());
    if (n != MAX_RETAINED_SESSIONS) {
        if (n > MAX_RETAINED_SESSIONS)
            for (int32_t i = MAX_RETAINED_SESSIONS; i <= m_Index; ++i)
                m_Sessions[static_cast<std::size_t>(i - MAX_RETAINED_SESSIONS)] = m_Sessions[static_cast<std::size_t>(i)];
        m_Index = Remainder(m_Index, MAX_RETAINED_SESSIONS);
        // A ring shorter than four keeps its slots and gains empty ones at the end: two sessions
        // with index 1 become four slots with the index still 1.
        m_Sessions.resize(MAX_RETAINED_SESSIONS);
    }
    // Touching the file gives it a new time, which is then remembered, so the next call takes the
    // shortcut at the top.
    if (Mantle::Filesystem::TryTouch(path)) {
        Mantle::FileInfo file(path);
        if (file.Exists()) m_LastWriteTime = file.LastWriteTimeUtc().ticks();
    }
    return true;
}

void SessionMan::DoFreshStart(int64_t now) {
    engine::DateTime birth;
    // The birth date is also kept in the player preferences, so it outlives a lost or unreadable
    // session file. Only when it is missing there does the present moment become the birth date.
    if (!Mantle::DateTimes::TryGetPlayerPref(PREFKEY_BIRTHDAY, birth)) {
        birth = Session::Utc(now);
        Mantle::DateTimes::SetPlayerPref(birth, PREFKEY_BIRTHDAY);
    }
    // Set before the request goes out, so that a reply replaces this value and is not overwritten
    // by it.
    m_BirthDay = birth.ticks();
    const Endpoints& endpoints = HalcyonCloud::CurrentEndpoints();
    // The request carries the device id: none while collection is disabled (an opted-out player).
    if (!endpoints.UserDatabase.empty() && !HalcyonCloud::IsCollectionDisabled()) {
        const double seconds = Mantle::DateTimes::ToUnixSeconds(birth.withKind(engine::DateTimeKind::Utc));
        auto promise = endpoints.GetUserBirthdate(Mantle::DeviceSpy::UDID(), static_cast<int64_t>(std::round(seconds)));
        // The reply is handled through the client's session manager, not a captured `this`.
        // ReceiveBirthdate throws on a bad reply, and the catch turns that into a non-fatal
        // report, leaving the local birth date in place.
        promise->AddSucceeded([](const std::string& reply) {
            try {
                HalcyonCloud::SessionMan().ReceiveBirthdate(reply);
            } catch (...) {
                ReportCurrent(HalcyonCloud::Agent());
            }
        });
        promise->AwaitCoroutine();
    }
    m_Index = 0;
    // Clears all slots before the first is filled, so no session from a refused file remains.
    m_Sessions.assign(MAX_RETAINED_SESSIONS, Session());
    m_Sessions[0] = Session(now, m_SessionCount, std::string());
    WrappingIncrement(m_SessionCount);
}

void SessionMan::ReceiveBirthdate(const std::string& response) {
    const std::string missing = "ReceiveBirthdate(): response did not contain \"birth_date\"!";
    Mantle::JsonObjectPtr parsed;
    {
        // The map source applies only inside this block, so other JSON parsing is unaffected once
        // the reply has been read.
        Mantle::JsonAuthority::Scope pooled([](int) -> Mantle::JsonObjectPtr { return InternalPools::GetMap(); },
                                            nullptr);
        parsed = Mantle::JsonAuthority::ReadDictionary(response);
    }
    if (!parsed) throw VireoClientException(missing);
    const JsonValue* birth = parsed->Find("birth_date");
    std::optional<engine::DateTime> when;
    int64_t seconds = 0;
    if (birth != nullptr && birth->IsInt()) {
        seconds = birth->AsInt();
        // Seconds beyond the calendar count as absent.
        if (seconds > -62'135'596'800LL && seconds < 253'402'300'800LL)
            when = engine::DateTime::unixEpoch().plusSeconds(static_cast<double>(seconds));
    }
    // `birth` points into the parsed map and must not be used after this line. The map is handed
    // back before the check below, so a reply without a usable date returns it as well.
    InternalPools::MaybeReturn(parsed);
    if (!when) throw VireoClientException(missing);
    Mantle::DateTimes::SetPlayerPref(*when, PREFKEY_BIRTHDAY);
    // Must precede the overrides, because BornToday compares this field with today's date.
    m_BirthDay = when->ticks();
    Schema::OverrideBase("birth_date", JsonValue(seconds));
    Schema::OverrideBase("device_new", JsonValue(BornToday()));
}

}  // namespace Larkspan::Vireo
