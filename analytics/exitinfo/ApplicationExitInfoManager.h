#pragma once

#include "engine/android/JavaObject.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// One process exit as the platform keeps it; the fields are the exit-info plug-in's JSON keys.
struct ApplicationExitInfo {
    int32_t reason = 0;
    std::string reasonString;
    int64_t timestamp = 0;  // Unix milliseconds
    int32_t pid = 0;
    std::string processName;
    std::string description;
    int32_t importance = 0;
    int64_t pss = 0;
    int64_t rss = 0;
    std::string anrName;
    std::string anrStackTrace;
};

struct ExitInfoResponse {
    bool success = false;
    std::string error;
    // Newest first, as the plug-in gives them; none when the reply has no list.
    std::optional<std::vector<ApplicationExitInfo>> exitInfoList;

    // Reads the plug-in's reply by field name; missing keys keep their defaults. Raises
    // std::invalid_argument for a text that is no JSON object or a field of the wrong kind.
    static ExitInfoResponse FromJson(const std::string& text);
};

// Reports how earlier runs ended: at every start it asks the exit-info plug-in for the latest
// exits of the app, counts the new crashes and ANRs of its main process in counters that restart
// with each app version, and logs one "App Death" event per new exit. "LastProcessedTimestamp"
// makes every exit be reported once.
class ApplicationExitInfoManager : public engine::Component {
public:
    static constexpr bool kCopyable = false;
    static constexpr const char* PLUGIN_CLASS = "com.larkspan.applicationexitinfo.ApplicationExitInfoPlugin";
    static constexpr const char* OBJECT_NAME = "ApplicationExitInfoManager";
    static constexpr int MAX_RESULTS = 5;
    static constexpr int32_t REASON_CRASH = 4;
    static constexpr int32_t REASON_CRASH_NATIVE = 5;
    static constexpr int32_t REASON_ANR = 6;
    static constexpr int32_t IMPORTANCE_FOREGROUND = 100;

    // The settings store's keys.
    static constexpr const char* LAST_APP_VERSION = "LastAppVersion";
    static constexpr const char* TOTAL_CRASH_COUNT = "TotalCrashCount";
    static constexpr const char* TOTAL_USER_PERCEIVED_CRASH_COUNT = "TotalUserPerceivedCrashCount";
    static constexpr const char* TOTAL_ANR_COUNT = "TotalANRCount";
    static constexpr const char* TOTAL_USER_PERCEIVED_ANR_COUNT = "TotalUserPerceivedANRCount";
    static constexpr const char* LAST_PROCESSED_TIMESTAMP = "LastProcessedTimestamp";

    using ExitInfoCallback = std::function<void(const ExitInfoResponse*)>;

    // Registers InitializeOnLoad to run before the first scene of every start on Android, the one
    // platform that keeps exit records. The app calls it once, before it boots.
    static void RegisterInitializeOnLoad();
    static void InitializeOnLoad();
    // The manager, made on a persistent object when there is none.
    static ApplicationExitInfoManager* Instance();

    // Calls back at once, with a failed response when the plug-in is missing or its call fails.
    void GetApplicationExitInfo(int maxResults, const ExitInfoCallback& callback);
    static void OnAppLaunchExitInfo(const ExitInfoResponse* response);
    // The exits newer than the last one handled, oldest first; counts them and moves the mark.
    std::vector<ApplicationExitInfo> ProcessNewExitInfo(const std::vector<ApplicationExitInfo>& exitInfoList);
    static void LogAppDeathEvent(const ApplicationExitInfo& info);
    static std::optional<std::string> GetInstabilityType(const ApplicationExitInfo& info);
    static bool IsUserPerceivedANR(const ApplicationExitInfo& info);
    static bool IsUserPerceivedCrash(const ApplicationExitInfo& info);
    // The stored mark; 0 when missing or not a number.
    int64_t GetLastProcessedTimestamp() const;
    void SetLastProcessedTimestamp(int64_t timestamp);
    void UpdateInstabilityCounts(int32_t newCrashes, int32_t newUserPerceivedCrashes, int32_t newANRs,
                                 int32_t newUserPerceivedANRs);
    static void ResetInstabilityCounts();
    static void InitializeLocalVariables();

    static bool WasInstability();
    static int32_t TotalCrashCount();
    static int32_t TotalUserPerceivedCrashCount();
    static int32_t TotalANRCount();
    static int32_t TotalUserPerceivedANRCount();

    bool HasPlugin() const { return pluginClass.has_value(); }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    std::optional<engine::JavaClass> pluginClass;
};

}  // namespace Larkspan
