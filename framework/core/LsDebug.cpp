/*
 * Joins a tag and a message into one line and hands it to the engine log, provided the gates let
 * it through. The gates come before any joining, so a suppressed line costs no string work here.
 * They read the configuration through GlobalContext, which loads it if nothing has done so yet.
 */
#include "framework/core/LsDebug.h"

#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "framework/core/GlobalContext.h"

namespace Larkspan {

namespace {

std::string plainLine(std::string_view tag, const LogText& log) {
    std::string line(tag);
    line += "> ";
    line += log.IsMissing() ? std::string("null") : log.Text();
    return line;
}

}  // namespace

bool LsDebug::Heard() { return engine::Log::heard(); }

bool LsDebug::GatesOpen(bool withDebugLog) {
    // Asked first, so an unheard call returns without loading the configuration.
    if (!engine::Log::heard()) return false;
    const EnvironmentVariables& env = GlobalContext::Environment();
    if (!env.IsDebugBuild()) return false;
    return !withDebugLog || env.ShouldLogDebugInfo();
}

void LsDebug::Log(std::string_view tag, const LogText& log) {
    if (!GatesOpen(false)) return;
    engine::Log::info(plainLine(tag, log));
}

void LsDebug::LogWarning(std::string_view tag, const LogText& log) {
    if (!GatesOpen(false)) return;
    engine::Log::warning(plainLine(tag, log));
}

void LsDebug::LogError(std::string_view tag, const LogText& log) {
    if (!engine::Log::heard()) return;
    engine::Log::error(plainLine(tag, log));
}

void LsDebug::Debug(std::string_view tag, const LogText& log) {
    if (!GatesOpen(true)) return;
    // A missing message writes nothing here, unlike the plain lines.
    std::string line(tag);
    line += "> ";
    line += log.Text();
    line += ", #### frame = " + std::to_string(engine::Time::frameCount());
    line += ", time = " + engine::formatGeneral(engine::Time::realtimeSinceStartup()) + "s";
    engine::Log::info(line);
}

std::string LsDebug::Reason(std::string_view text) {
    // The limit counts bytes: a text of 160 passes unchanged, while one of 200 becomes its first
    // 160 bytes followed by "... (200 bytes)".
    if (text.size() <= REASON_LENGTH) return std::string(text);
    return std::string(text.substr(0, REASON_LENGTH)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string LsDebug::Format(std::string_view format, std::initializer_list<engine::FormatArg> args) {
    auto text = engine::formatComposite(format, args);
    return text ? *text : std::string(format);
}

}  // namespace Larkspan
