#pragma once

#include "engine/text/Number.h"

#include <concepts>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Larkspan {

// The text form of a logged message. A missing message (nullptr, a null C string, an empty
// optional) is kept apart from the empty text: plain lines write it as "null".
class LogText {
public:
    LogText() = default;
    LogText(std::nullptr_t) {}
    LogText(const char* text) : m_Missing(text == nullptr), m_Text(text ? text : "") {}
    LogText(std::string_view text) : m_Missing(false), m_Text(text) {}
    LogText(const std::string& text) : m_Missing(false), m_Text(text) {}
    LogText(std::string&& text) : m_Missing(false), m_Text(std::move(text)) {}
    LogText(const std::optional<std::string>& text) : m_Missing(!text), m_Text(text.value_or("")) {}
    LogText(bool value) : m_Missing(false), m_Text(engine::formatBool(value)) {}
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    LogText(I value) : m_Missing(false), m_Text(std::to_string(value)) {}
    LogText(float value) : m_Missing(false), m_Text(engine::formatGeneral(value)) {}
    LogText(double value) : m_Missing(false), m_Text(engine::formatGeneral(value)) {}
    LogText(const std::exception& e) : m_Missing(false), m_Text(e.what()) {}
    // Anything with a ToString() gives its own text.
    template <class T>
        requires requires(const T& t) {
            { t.ToString() } -> std::convertible_to<std::string>;
        }
    LogText(const T& value) : m_Missing(false), m_Text(value.ToString()) {}

    bool IsMissing() const { return m_Missing; }
    const std::string& Text() const { return m_Text; }

private:
    bool m_Missing = true;
    std::string m_Text;
};

// The framework's tagged logger: tag, "> " and the message to the engine log. Errors are written
// in every build; information and warnings only in debug builds, and the frame-stamped Debug lines
// only when the configuration's debugLog switch is on as well. The gates are read on every call,
// so the logger works before the global context exists.
class LsDebug {
public:
    static void Log(const LogText& log) { Log(std::string_view(), log); }
    static void Log(std::string_view tag, const LogText& log);
    static void LogWarning(const LogText& log) { LogWarning(std::string_view(), log); }
    static void LogWarning(std::string_view tag, const LogText& log);
    static void LogError(const LogText& log) { LogError(std::string_view(), log); }
    static void LogError(std::string_view tag, const LogText& log);
    static void Debug(std::string_view tag, const LogText& log);

    // Composite formatting ("{0}", "{1}") in the invariant culture. The untagged forms take the
    // arguments as a braced list: LsDebug::LogFormat("x={0}", {x}).
    template <class... Args>
    static void LogFormat(std::string_view tag, std::string_view format, const Args&... args) {
        if (!GatesOpen(false)) return;
        Log(tag, Format(format, {engine::FormatArg(args)...}));
    }
    static void LogFormat(std::string_view format, std::initializer_list<engine::FormatArg> args) {
        if (!GatesOpen(false)) return;
        Log(std::string_view(), Format(format, args));
    }
    template <class... Args>
    static void LogWarningFormat(std::string_view tag, std::string_view format, const Args&... args) {
        if (!GatesOpen(false)) return;
        LogWarning(tag, Format(format, {engine::FormatArg(args)...}));
    }
    static void LogWarningFormat(std::string_view format, std::initializer_list<engine::FormatArg> args) {
        if (!GatesOpen(false)) return;
        LogWarning(std::string_view(), Format(format, args));
    }
    template <class... Args>
    static void LogErrorFormat(std::string_view tag, std::string_view format, const Args&... args) {
        if (!Heard()) return;
        LogError(tag, Format(format, {engine::FormatArg(args)...}));
    }
    static void LogErrorFormat(std::string_view format, std::initializer_list<engine::FormatArg> args) {
        if (!Heard()) return;
        LogError(std::string_view(), Format(format, args));
    }
    // Formats first and lets Debug add the frame suffix, so the line carries it once.
    template <class... Args>
    static void DebugFormat(std::string_view tag, std::string_view format, const Args&... args) {
        if (!GatesOpen(true)) return;
        Debug(tag, Format(format, {engine::FormatArg(args)...}));
    }

    // IsDebugBuild, and debugLog too when withDebugLog; false as well when no line would reach
    // anyone (no log sink, no console), so callers need not build it.
    static bool GatesOpen(bool withDebugLog);
    // Whether a line written now reaches anyone.
    static bool Heard();

    // A failure's text as a log line may carry it: outside input quoted inside a failure (a
    // reply's field, a value that did not parse) is cut to a short prefix and its length.
    static std::string Reason(std::string_view text);
    static std::string Reason(const std::exception& e) { return Reason(std::string_view(e.what())); }
    static constexpr std::size_t REASON_LENGTH = 160;

private:
    // A format naming a missing argument is written as it stands rather than dropped.
    static std::string Format(std::string_view format, std::initializer_list<engine::FormatArg> args);
};

}  // namespace Larkspan
