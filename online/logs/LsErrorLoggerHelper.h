#pragma once

#include "framework/core/Singleton.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// Sends error reports to the maker's server one at a time and remembers, in an enciphered file,
// every description sent under the current build so each reaches the server once per build.
class LsErrorLoggerHelper : public Singleton<LsErrorLoggerHelper> {
public:
    static constexpr const char* FILE_NAME = "lsError.sav";

    struct Error {
        std::string description;
        std::string additionalInfo;
        bool operator==(const Error&) const = default;
    };

    std::string buildVersion = "1.0.0";
    std::vector<Error> cachedErrors;
    std::deque<Error> queuedLogs;
    // The report on its way; the reply retires exactly it from the queue.
    std::optional<Error> inFlight;
    bool isSending = false;
    bool isSaving = false;
    bool isSavingQueued = false;

    void Initialize() override;
    // Adds the device text to additionalInfo once, queues the report and sends it when idle.
    void Log(const std::string& description, const std::string& additionalInfo);
    // Sends the oldest queued report when idle; those already sent under this build are dropped.
    void SendQueuedLogs();
    void OnLogFinished(bool isSuccess, const std::string& result, const std::string& error);

    // The app version, followed by "d" in debug builds.
    static std::string BuildVersion();

private:
    void LoadCache();
    void Save();
    bool IsCached(const std::string& description) const;
    void Send(const Error& error);
};

}  // namespace Larkspan
