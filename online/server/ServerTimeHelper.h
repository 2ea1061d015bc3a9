#pragma once

#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Larkspan {

// The game's clock for what must not follow the device clock: the server's Unix time at the last
// answer, plus the engine's real time since.
class ServerTimeHelper : public Singleton<ServerTimeHelper> {
public:
    static constexpr const char* TAG = "ServerTime";

    // Queues the callback (may be empty) and sends one time request, on every call. The queued
    // callbacks run after the next answered request.
    void GetServerTime(std::function<void()> callback);
    // Runs the callback at once when synced, else queues it for the next answered request.
    void WaitServerTimeReady(std::function<void()> callback);
    bool IsServerTimeSynced() const { return isServerTimeSynced; }
    // Before the first sync these log and count from 0.
    std::int64_t ServerTimestamp() const;
    engine::DateTime ServerDateTime() const;
    // The server time in the device's time zone.
    engine::DateTime LocalDateTime() const;

    void OnGetServerTimeFinished(bool isSuccess, const std::string& result, const std::string& error);
    // The seconds of "timestamp=<digits>;;;" in a reply; false when it has none.
    static bool ParseTimestamp(const std::string& reply, std::int64_t& seconds);

private:
    void RunWaiters();

    std::vector<std::function<void()>> onServerTimeSyncedCallback;
    bool isServerTimeSynced = false;
    std::int64_t lastSyncServerTimestamp = 0;
    double lastSyncEngineRealtime = 0;
};

}  // namespace Larkspan
