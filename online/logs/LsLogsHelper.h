#pragma once

#include "framework/core/Singleton.h"

#include <string>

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

    void Initialize() override;
    void SendCachedLog();
    void OnLogFinished(bool isSuccess, const std::string& result, const std::string& error);
};

}  // namespace Larkspan
