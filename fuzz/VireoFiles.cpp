// The analytics client's two files come back from disk at every start: the queue files (logs
// waiting to be sent) and the session file. Whatever they hold, reading must give logs or
// nothing, a usable session ring or a fresh start, and what the client then writes must read back.
//
// The first byte picks the file: even, a queue file; odd, the session file. The rest is its content.
#include "analytics/vireo/LogQueue.h"
#include "analytics/vireo/Schema.h"
#include "analytics/vireo/Session.h"
#include "analytics/vireo/SessionMan.h"

#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "engine/io/DataFolder.h"
#include "engine/log/Log.h"
#include "mantle/Static/JsonAuthority.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Larkspan::Vireo;

void check(bool condition) {
    if (!condition) std::abort();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

void QueueFile(const std::string& content) {
    const std::string path = HalcyonCloud::DataDirectory() + "/logs/1";
    WriteFile(path, content);
    JsonArrayPtr logs;
    if (!LogQueue::TryReadQueueFile(path, logs)) return;
    check(logs != nullptr);
    auto queue = std::make_shared<LogQueue>(HalcyonCloud::DataDirectory() + "/logs");
    queue->ReceiveBatch(*logs);
    if (queue->Logs().empty()) return;
    // What the queue would post reads back as the same number of logs.
    const std::string body = LogQueue::WriteBody(queue->Logs());
    Larkspan::Mantle::JsonValue back = Larkspan::Mantle::JsonAuthority::Read(body);
    const JsonObject* object = back.GetObject();
    check(object != nullptr);
    if (queue->Logs().size() > 1) {
        const JsonValue* data = object->Find("data");
        check(data != nullptr && data->IsArray() && data->AsArray()->size() == queue->Logs().size());
    }
    queue->Drop();
}

void SessionFile(const std::string& content) {
    WriteFile(SessionMan::SerializedPath(), content);
    SessionMan loaded;
    if (!loaded.TryDeserialize()) return;
    check(loaded.m_Sessions.size() == static_cast<std::size_t>(SessionMan::MAX_RETAINED_SESSIONS));
    check(loaded.m_Index >= 0 && loaded.m_Index < SessionMan::MAX_RETAINED_SESSIONS);
    for (const Session& s : loaded.m_Sessions) {
        check(s.CalcDuration(s.Closed).Ticks <= Session::TICKS_PER_DAY || s.Pauses.empty());
        check(s.CalcDuration(s.Closed).Ticks >= 0 || s.Pauses.empty());
    }
    // The logs made of what was read, and the ring written and read again, are whole.
    Schema::MakeSessionClose(loaded.Current(), loaded.Previous());
    Schema::MakeSessionStart(loaded.Current(), loaded.Previous());
    SessionMan again;
    check(SessionMan::FromJson(loaded.ToJson(), again));
    check(again.m_Sessions.size() == loaded.m_Sessions.size());
    for (std::size_t i = 0; i < again.m_Sessions.size(); ++i) check(again.m_Sessions[i] == loaded.m_Sessions[i]);
    check(again.m_EventCount == loaded.m_EventCount && again.m_Index == loaded.m_Index);
    Session started, previous;
    loaded.Start(started, previous);
    check(static_cast<bool>(started));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    char pattern[] = "/tmp/ls-fuzz-vireo-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) std::abort();
    engine::DataFolder::setPersistent(made);
    std::filesystem::create_directories(HalcyonCloud::DataDirectory() + "/logs");
    // Logs made from here on carry the base values at once (none wait for them).
    Schema::InitBaseLog(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) SessionFile(content);
    else QueueFile(content);
    Larkspan::Vireo::InternalPools::Clear();
    return 0;
}
