#pragma once

#include <string_view>

namespace Larkspan::Larkads {

class BuildInfo {
public:
    static bool IsDebugBuild();
};

// Coloured lines of the ad framework, written only in debug builds.
class Log {
public:
    static constexpr const char* FORMAT = "<color={2}><b>{0}:</b> {1}</color>";

    static void Verbose(std::string_view tag, std::string_view log, std::string_view color = "white");
    static void Warning(std::string_view tag, std::string_view log, std::string_view color = "yellow");
};

}  // namespace Larkspan::Larkads
