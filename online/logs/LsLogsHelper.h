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
    // Set-aside copies of files that did not read: the file's name, this, and the local time.
    static constexpr const char* UNREADABLE_SUFFIX = ".unreadable-";
    // Missing or unreadable files one call steps over before it leaves the rest to the next.
    static constexpr int MAX_STEPS_PER_CALL = 64;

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
    // Sends the oldest stored file when idle, online and allowed. Missing files are stepped over
    // and unreadable ones set aside, so neither holds the queue up.
    void SendCachedLog();
    void OnLogFinished(bool isSuccess, const std::string& result, const std::string& error);

private:
    static void SetAside(const std::string& directory, const std::string& file, const std::string& why);
};

}  // namespace Larkspan
