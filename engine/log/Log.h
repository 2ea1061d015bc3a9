#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Error, Assert, Warning, Info, Exception };

std::string_view logLevelName(LogLevel level);

// What a line asks for: a stack trace (which its level's mode may still withhold) or none.
enum class LogOption { WithStackTrace = 0, WithoutStackTrace = 1 };
// Per level: whether lines of that level that ask for a trace carry one.
enum class StackTraceMode { None, Full };

struct LogEntry {
    LogLevel level;
    std::string message;
    // Name of the scene object the line is about, empty when none was given.
    std::string context;
    // What the writer asked for; kept even when the level's mode gave no trace.
    LogOption option = LogOption::WithStackTrace;
    // The calls that led to the write, innermost first, one a line; empty when the line asked
    // for none or its level's mode is None.
    std::string stackTrace;
};

// The engine log. Lines go to every installed sink; with none installed they go to stderr.
// Safe to call from any thread (SDK callbacks log from theirs).
class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

    // These ask for a stack trace: the level's mode decides whether the line gets one.
    static void write(LogLevel level, std::string_view message, std::string_view context = {});
    static void info(std::string_view message, std::string_view context = {});
    static void warning(std::string_view message, std::string_view context = {});
    static void error(std::string_view message, std::string_view context = {});
    static void exception(std::string_view message, std::string_view context = {});
    // The same with the scene object (or component) the line is about; null gives no context.
    static void write(LogLevel level, std::string_view message, const Object* context);
    static void info(std::string_view message, const Object* context) { write(LogLevel::Info, message, context); }
    static void warning(std::string_view message, const Object* context) { write(LogLevel::Warning, message, context); }
    static void error(std::string_view message, const Object* context) { write(LogLevel::Error, message, context); }
    static void exception(std::string_view message, const Object* context) {
        write(LogLevel::Exception, message, context);
    }

    // With the stack-trace choice of the writer.
    static void write(LogLevel level, LogOption option, std::string_view message, std::string_view context = {});
    static void write(LogLevel level, LogOption option, std::string_view message, const Object* context);

    // Defaults: Full for errors, assertions and exceptions; None for warnings and info lines.
    // A test reset restores them.
    static StackTraceMode stackTraceMode(LogLevel level);
    static void setStackTraceMode(LogLevel level, StackTraceMode mode);

    // Whether this is a development build: gates debug-only logging above the engine.
    static bool developmentBuild();
    static void setDevelopmentBuild(bool on);

    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);

    // When off, lines reach only the installed sinks (tests keep stderr quiet this way).
    static void setConsoleEcho(bool on);
    // Whether a line written now reaches anyone (a sink or the console); when not, writers may
    // skip building it.
    static bool heard();
};

// The message of a caught exception: what() for a std::exception, a fixed text for anything else.
std::string exceptionMessage(const std::exception_ptr& e);

// Collects every line written while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;
    // Lines containing the fragment.
    int count(std::string_view fragment) const;
    bool contains(std::string_view fragment) const { return count(fragment) > 0; }
    void clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<LogEntry> m_Entries;
    int m_SinkId;
};

}  // namespace engine
