/*
 * Writes the ad framework's coloured, tagged lines to the engine log, in development builds only.
 */
#include "ads/larkads/DebugLog.h"

#include "engine/loop/Application.h"
#include "engine/log/Log.h"
#include "engine/text/Number.h"

#include <string>

namespace Larkspan::Larkads {

bool BuildInfo::IsDebugBuild() { return engine::Application::identity().developmentBuild; }

void Log::Verbose(std::string_view tag, std::string_view log, std::string_view color) {
    // If formatting yields nothing, the bare text is logged, so the message survives without its
    // tag and colour.
    if (BuildInfo::IsDebugBuild()) engine::Log::info(engine::formatComposite(FORMAT, {tag, log, color}).value_or(std::string(log)));
}

void Log::Warning(std::string_view tag, std::string_view log, std::string_view color) {
    if (BuildInfo::IsDebugBuild()) engine::Log::warning(engine::formatComposite(FORMAT, {tag, log, color}).value_or(std::string(log)));
}

}  // namespace Larkspan::Larkads
