#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "mantle/Abstract/AssetSingleton.h"
#include "mantle/Static/TypeNames.h"
#include "mantle/Types/ConsoleContext.h"
#include "mantle/Types/LogTypes.h"
#include "mantle/Types/MConsoleFilter.h"

namespace Larkspan::Mantle {

// The core library's logging console: one data asset whose settings shape every line the
// core library and its clients write to the engine log. Every writer is static and works on
// the current console; without one, writers do nothing.
class MConsole final : public AssetSingleton<MConsole> {
public:
    static constexpr const char* DEFAULT_MCONSOLE_PREFIX = "<color=\"orange\">[MConsole]</color>";
    static constexpr bool DEFAULT_INCLUDE_CONTEXT = true;
    static constexpr LogOption DEFAULT_LOG_LOGOPT = LogOption::WithoutStackTrace;
    static constexpr bool DEFAULT_ASSERT_EXCEPTIONS = true;
    static constexpr bool DEFAULT_ASSERTIONS_IN_RELEASE = false;
    static constexpr LogType DEFAULT_REACHED_LOGTYPE = LogType::Warning;
    static constexpr LogOption DEFAULT_REACHED_LOGOPT = LogOption::WithStackTrace;
    static constexpr const char* DEFAULT_REACHED_MSG = "<b>Reached!</b>";
    static constexpr LogType DEFAULT_ASSERT_LOGTYPE = LogType::Assert;
    static constexpr LogOption DEFAULT_ASSERT_LOGOPT = LogOption::WithStackTrace;
    static constexpr const char* DEFAULT_ASSERT_MSG = "<b>Assertion failed!</b>";
    static constexpr std::int32_t DEFAULT_LOGONCE_MEMORY_SIZE = 256;

    struct Color32 {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
    };

    struct LogFormatDef {
        Mantle::LogType LogType = Mantle::LogType::Info;
        Mantle::LogOption LogOption = Mantle::LogOption::WithoutStackTrace;
        std::string BaseMessage;
        Color32 RichTextColor;  // kept with the asset; nothing reads it at run time
    };

    // --- info, warning, error -------------------------------------------------------------
    static void Log(std::string_view msg);
    static void Log(std::string_view msg, const ConsoleContext& ctx);
    static void Log(const ConsoleContext& ctx);
    static void Log(const std::type_info& type, std::string_view msg);
    template <typename T>
    static void Log(std::string_view msg) { Log(typeid(T), msg); }

    static void Warn(std::string_view msg);
    static void Warn(std::string_view msg, const ConsoleContext& ctx);
    static void Warn(const ConsoleContext& ctx);
    static void Warn(const std::type_info& type, std::string_view msg);
    template <typename T>
    static void Warn(std::string_view msg) { Warn(typeid(T), msg); }

    static void Error(std::string_view msg);
    static void Error(std::string_view msg, const ConsoleContext& ctx);
    static void Error(const ConsoleContext& ctx);
    static void Error(const std::type_info& type, std::string_view msg);
    template <typename T>
    static void Error(std::string_view msg) { Error(typeid(T), msg); }

    // --- non-fatal exceptions ---------------------------------------------------------------
    static void NFE(const std::exception_ptr& ex, const ConsoleContext& ctx = {});
    static void NFE(const std::exception& ex, const ConsoleContext& ctx = {});

    // --- reached markers --------------------------------------------------------------------
    static void Reached();
    static void Reached(std::string_view msg, const ConsoleContext& ctx = {});
    static void Reached(const ConsoleContext& ctx);
    static void Reached(const std::type_info& type, std::string_view msg = DEFAULT_REACHED_MSG);
    template <typename T>
    static void Reached(std::string_view msg = DEFAULT_REACHED_MSG) { Reached(typeid(T), msg); }

    // --- debug level: writes only in builds that define MANTLE_DEBUG -----------------------
    static void Verbose(std::string_view msg, const ConsoleContext& ctx, bool trace = false);
    static void Verbose(std::string_view msg, bool trace = false);
    static void Verbose(const ConsoleContext& ctx, bool trace = false);
    static void Verbose(const std::type_info& type, std::string_view msg, bool trace = false);
    template <typename T>
    static void Verbose(std::string_view msg, bool trace = false) { Verbose(typeid(T), msg, trace); }
    // The body behind Verbose; compiled in every build so both builds can be checked.
    static void VerboseLine(std::string_view msg, const ConsoleContext& ctx, bool trace);
    static constexpr bool VerboseCompiledIn() {
#ifdef MANTLE_DEBUG
        return true;
#else
        return false;
#endif
    }

    // --- assertions -------------------------------------------------------------------------
    // Raises AssertionException or writes an assertion line, by the console's policy.
    static void FailAssertion(std::string_view msg, const ConsoleContext& ctx = {});
    static void FailAssertionNoThrow(std::string_view msg, const ConsoleContext& ctx = {});

    // --- last resort ------------------------------------------------------------------------
    [[noreturn]] static void Panic(std::string_view msg, const ConsoleContext& ctx);
    [[noreturn]] static void Panic(std::string_view msg);
    [[noreturn]] static void Panic(const ConsoleContext& ctx);
    [[noreturn]] static void Panic(const std::type_info& type);
    template <typename T>
    [[noreturn]] static void Panic() { Panic(typeid(T)); }

    // --- once-only lines --------------------------------------------------------------------
    static void LogOnce(std::string_view msg, const ConsoleContext& ctx = {});
    static void WarnOnce(std::string_view msg, const ConsoleContext& ctx = {});
    static void ErrorOnce(std::string_view msg, const ConsoleContext& ctx = {});
    static void ReachedOnce(const ConsoleContext& ctx);
    static bool AlreadyLogged(std::string_view msg, const ConsoleContext& ctx);

    static std::string AppendContext(std::string_view msg, const ConsoleContext& ctx);

    static std::string Prefix();
    static void SetPrefix(std::string prefix);
    static bool RaiseExceptions();
    static void SetRaiseExceptions(bool raise);

    // --- the asset --------------------------------------------------------------------------
    MConsole();
    ~MConsole() override;
    MConsole(const MConsole&) = delete;
    MConsole& operator=(const MConsole&) = delete;

    // The settings were edited: headers rebuilt on next use, filters recompiled.
    void OnValidate() override;
    // Forgets every once-only key (a fresh run).
    static void ClearOnceMemory();

    const std::string& ReachedMessage();
    const std::string& AssertMessage();
    bool ShouldIgnore(LogType level, std::string_view msg) const;
    void FixupMessageContext(std::string& msg, ConsoleContext& ctx) const;
    // A pattern that does not compile raises; the filters in force then stay as they were.
    void RecompileFilters();
    const std::vector<MConsoleFilter>& CompiledFilters() const { return m_RtIgnoreFilters; }

    ConsoleContext SelfContext() const { return ConsoleContext(this); }

    // Settings of the asset, edited as its editor data would be.
    std::string m_MConsolePrefix = DEFAULT_MCONSOLE_PREFIX;
    bool m_IncludeContextInMessages = DEFAULT_INCLUDE_CONTEXT;
    LogOption m_LogStackTracePolicy = DEFAULT_LOG_LOGOPT;
    bool m_AssertionsRaiseExceptions = DEFAULT_ASSERT_EXCEPTIONS;
    bool m_ForceAssertionsInRelease = DEFAULT_ASSERTIONS_IN_RELEASE;
    LogFormatDef m_ReachedFormat{DEFAULT_REACHED_LOGTYPE, DEFAULT_REACHED_LOGOPT, DEFAULT_REACHED_MSG, {}};
    LogFormatDef m_AssertionFailedFormat{DEFAULT_ASSERT_LOGTYPE, DEFAULT_ASSERT_LOGOPT, DEFAULT_ASSERT_MSG, {}};
    std::int32_t m_LogOnceMemorySize = DEFAULT_LOGONCE_MEMORY_SIZE;
    std::vector<MConsoleFilter> m_IgnoreFilters;

protected:
    // The asset's first load: strips rich-text tags and compiles the filters.
    void OnAwake() override;

private:
    static void WriteLevel(LogType level, std::string_view msg, const ConsoleContext& ctx);
    static void Emit(LogType level, LogOption option, std::string_view text, const ConsoleContext& ctx);
    static std::uint32_t OnceKey(std::string_view msg, const ConsoleContext& ctx);

    std::string m_FormattedReachedMessage;
    std::string m_FormattedAssertMessage;
    std::vector<MConsoleFilter> m_RtIgnoreFilters;

    static std::unordered_set<std::uint32_t> s_LoggedOnceHashes;
};

}  // namespace Larkspan::Mantle
