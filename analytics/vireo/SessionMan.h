#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/vireo/Session.h"
#include "mantle/Runtime/JsonValue.h"

namespace Larkspan::Vireo {

// The install's sessions: a ring of the last four, the lifetime counters and the birth date,
// kept in the session file ("sm" in the client's data folder).
class SessionMan {
public:
    static constexpr int32_t MAX_RETAINED_SESSIONS = 4;
    static constexpr const char* PREFKEY_BIRTHDAY = "Vireo.BirthDay";
    static constexpr const char* FILE_NAME = "sm";

    std::string m_SerializedWith;
    int64_t m_BirthDay = 0;
    int32_t m_EventCount = 0;
    int32_t m_SessionCount = 0;
    int32_t m_Index = 0;
    std::vector<Session> m_Sessions;

    // When the session file was last written or read by this process (UTC ticks).
    int64_t m_LastWriteTime = 0;
    bool m_AlreadyStarted = false;

    static std::string SerializedPath();

    void Start(Session& started, Session& previous);
    void Pause(bool serialize);
    bool Close(Session& closed, Session& previous);
    const Session& Current() const;
    const Session& Previous() const;
    int32_t IncrementEventCounter() { return ++m_EventCount; }
    engine::DateTime BirthDay() const { return Session::Utc(m_BirthDay); }
    bool BornToday() const;
    bool Find(const std::string& id, Session& session) const;
    bool Find(int32_t index, Session& session) const;
    void Assign(const SessionMan& fromOther);
    bool DetectInitError() const;
    bool TrySerialize();
    bool TryDeserialize();
    void DoFreshStart(int64_t now);
    // Raises VireoClientException when the reply holds no "birth_date"; a parse error too.
    void ReceiveBirthdate(const std::string& response);

    // The session file's object, and its reading: false for anything that is no session file.
    Mantle::JsonValue ToJson() const;
    static bool FromJson(const Mantle::JsonValue& json, SessionMan& into);

private:
    Session& CurrentRef();
};

}  // namespace Larkspan::Vireo
