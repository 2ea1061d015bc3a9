/*
 * Keeps a clock that runs from the server's Unix time. GetServerTime sends a request, and
 * OnGetServerTimeFinished pairs the parsed timestamp with the engine's real time at that moment;
 * later reads add the real time passed since. Callbacks are held until a request is answered,
 * whether or not the answer could be parsed, so a waiter that needs the time has to ask
 * IsServerTimeSynced. WaitServerTimeReady sends nothing itself: a call of GetServerTime must bring
 * the answer.
 */
#include "online/server/ServerTimeHelper.h"

#include "engine/loop/Time.h"
#include "engine/text/Number.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"

#include <cctype>
#include <cmath>
#include <exception>

namespace Larkspan {

void ServerTimeHelper::GetServerTime(std::function<void()> callback) {
    onServerTimeSyncedCallback.push_back(std::move(callback));
    FormFields fields{{"format", "unixstamp"}};
    // The time request is the one unsigned post.
    HttpRequest::Request(
        TrellisConsts::API_GET_SERVER_SIDE_TIMESTAMP(), fields, GlobalContext::Environment().CurrentPlatform(),
        [](bool isSuccess, const std::string& result, const std::string& error) {
            ServerTimeHelper::Instance().OnGetServerTimeFinished(isSuccess, result, error);
        },
        HttpRequest::REQUEST_TIME_OUT, true, true);
}

void ServerTimeHelper::WaitServerTimeReady(std::function<void()> callback) {
    if (!callback) return;
    if (isServerTimeSynced) return callback();
    onServerTimeSyncedCallback.push_back(std::move(callback));
}

bool ServerTimeHelper::ParseTimestamp(const std::string& reply, std::int64_t& seconds) {
    static const std::string kKey = "timestamp=";
    // A match without digits or without the closing ";;;" is passed over and the search goes on.
    // In "timestamp=;timestamp=1700000000;;;" the first match has no digits and the second gives
    // 1700000000.
    for (std::size_t at = reply.find(kKey); at != std::string::npos; at = reply.find(kKey, at + 1)) {
        std::size_t digits = at + kKey.size();
        std::size_t end = digits;
        while (end < reply.size() && std::isdigit(static_cast<unsigned char>(reply[end]))) ++end;
        // Here end is at most the reply's size, so compare does not throw, and a tail shorter than
        // three characters simply differs. A minus sign is no digit, so a negative number is
        // passed over too.
        if (end == digits || reply.compare(end, 3, ";;;") != 0) continue;
        engine::Parsed<std::int64_t> number = engine::parseInt64(reply.substr(digits, end - digits));
        // Past the calendar's last second the clock could not count on without overflowing.
        constexpr std::int64_t kLastSecondOfYear9999 = 253402300799;
        // A well-formed match that is out of range ends the search, and seconds keeps the value
        // the caller gave it.
        if (!number || number.value > kLastSecondOfYear9999) return false;
        seconds = number.value;
        return true;
    }
    return false;
}

void ServerTimeHelper::OnGetServerTimeFinished(bool isSuccess, const std::string& result, const std::string& error) {
    if (!isSuccess) {
        // The waiters stay queued for the next request that gets an answer. Reply bodies are
        // logged by their length only.
        LsDebug::LogErrorFormat(TAG, "Get server time failed: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), error);
        return;
    }
    std::int64_t seconds = 0;
    // When parsing fails the three fields stay as they are, so an earlier sync remains in force.
    if (ParseTimestamp(result, seconds)) {
        lastSyncServerTimestamp = seconds;
        isServerTimeSynced = true;
        lastSyncEngineRealtime = engine::Time::realtimeSinceStartup();
    } else {
        LsDebug::LogErrorFormat(TAG, "Parse server time failed: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), "no timestamp in the reply");
    }
    RunWaiters();
}

void ServerTimeHelper::RunWaiters() {
    // Taking the queue first lets a waiter call GetServerTime again: its new callback waits for
    // the next answer.
    auto waiters = std::move(onServerTimeSyncedCallback);
    onServerTimeSyncedCallback.clear();
    for (auto& waiter : waiters) {
        if (!waiter) continue;
        try {
            waiter();
        } catch (const std::exception& e) {
            LsDebug::LogErrorFormat(TAG, "Callback failed: error = {0}", e.what());
            return;
        }
    }
}

std::int64_t ServerTimeHelper::ServerTimestamp() const {
    if (!isServerTimeSynced) LsDebug::LogError(TAG, "Server time is not synced yet, ServerTimestamp won't be correct");
    // With a sync of 1700000000 taken at real time 12.5, a read at 75.2 has 62.7 seconds elapsed,
    // cut to 62, and gives 1700000062.
    double elapsed = engine::Time::realtimeSinceStartup() - lastSyncEngineRealtime;
    return lastSyncServerTimestamp + static_cast<std::int32_t>(std::trunc(elapsed));
}

engine::DateTime ServerTimeHelper::ServerDateTime() const {
    if (!isServerTimeSynced) LsDebug::LogError(TAG, "Server time is not synced yet, ServerDateTime won't be correct");
    return engine::DateTime::fromUnixSeconds(ServerTimestamp()).withKind(engine::DateTimeKind::Unspecified);
}

engine::DateTime ServerTimeHelper::LocalDateTime() const {
    // ServerDateTime comes back with its kind unspecified, so it is marked as UTC before the
    // conversion to the device's zone.
    return ServerDateTime().withKind(engine::DateTimeKind::Utc).toLocalTime();
}

}  // namespace Larkspan
