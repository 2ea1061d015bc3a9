#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Error, Assert, Warning, Info, Exception };

std::string_view logLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
    // Name of the scene object the line is about, empty when none was given.
    std::string context;
};

// The engine log. Lines go to every installed sink; with none installed they go to stderr.
// Safe to call from any thread (SDK callbacks log from theirs).
class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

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

    // Whether this is a development build: gates debug-only logging above the engine.
    static bool developmentBuild();
    static void setDevelopmentBuild(bool on);

    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);

    // When off, lines reach only the installed sinks (tests keep stderr quiet this way).
    static void setConsoleEcho(bool on);
};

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
