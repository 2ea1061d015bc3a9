#pragma once

#include "framework/core/Singleton.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Larkspan {

// The durable queue of session events for the maker's server: one enciphered file per event,
// sent one at a time, oldest first.
class LsLogsHelper : public Singleton<LsLogsHelper> {
public:
    static constexpr const char* FILE_NAME = "lsSessionLog";

    std::string buildVersion = "1.0.0";
    bool isSending = false;

    static int LogId();
    static void SetLogId(int value);
    static int OldestLogId();
    static void SetOldestLogId(int value);
    // "lsSessionLog_7" for id 7.
    static std::string FileNameFor(int id);

    // Caller parameters in the caller's order.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    void Initialize() override;
    // Stores the event as the next numbered file and starts sending. Without parameters the
    // line holds only the category and the name.
    void LogEventAsync(const std::string& eventName, const std::string& eventCategory,
                       const std::optional<Parameters>& parameters = std::nullopt);
    // "event_category=...;;;event_name=..." then ";;;key=value" for every entry of the basic
    // parameters merged with the caller's; blanks removed.
    static std::string BuildEventLine(const std::string& eventName, const std::string& eventCategory,
                                      const std::optional<Parameters>& parameters);
    // device, ios (Android and iOS only), startdate, starttime, uniqueid, version, flight.
    static Parameters BasicParameters();
    void SendCachedLog();
    void OnLogFinished(bool isSuccess, const std::string& result, const std::string& error);
};

}  // namespace Larkspan
