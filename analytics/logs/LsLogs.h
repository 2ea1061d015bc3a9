#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Larkspan {

// "Heartbeat" records of the app's runs in the maker's server-side session log.
class LsLogs {
public:
    static constexpr const char* CATEGORY = "Heartbeat";

    // The parameters in the order the record lists them.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    static void Log(const std::string& eventName, const std::string& eventCategory, const Parameters& parameters);
    static void LsAppLaunchLog(const std::string& type);
    static void LsAppExitLog();
    // A scene has finished loading: its name and "success".
    static void LsAppFinishLoadingLog(const std::string& type, const std::string& sub_type);
};

}  // namespace Larkspan
