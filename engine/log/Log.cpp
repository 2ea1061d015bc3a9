#include "engine/log/Log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define LS_HAS_BACKTRACE 1
#endif

#include "engine/core/Build.h"
#include "engine/core/Object.h"
#include "engine/core/ProcessRegistry.h"

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool echo = true;
    std::atomic<bool> development{kBuiltForDevelopment};
    std::array<StackTraceMode, 5> traces = defaultTraces();

    static std::array<StackTraceMode, 5> defaultTraces() {
        return {StackTraceMode::Full, StackTraceMode::Full, StackTraceMode::None, StackTraceMode::None,
                StackTraceMode::Full};
    }
};

LogState& state() {
    static LogState s;
    static ResetOnTestReset reset{"Log.StackTraces", [] {
        std::lock_guard lock(s.mutex);
        s.traces = LogState::defaultTraces();
    }};
    return s;
}

std::size_t slot(LogLevel level) {
    const auto i = static_cast<std::size_t>(level);
    return i < 5 ? i : 3;
}

// Addresses, innermost first, without the capture's own frames; the log's entry points stay on
// top, as the writer's frames sit right below them.
std::string captureStackTrace(int skip) {
    std::string out;
#ifdef LS_HAS_BACKTRACE
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    if (n <= skip) return out;
    char** names = ::backtrace_symbols(frames + skip, n - skip);
    for (int i = 0; i < n - skip; ++i) {
        if (names && names[i]) {
            out += names[i];
        } else {
            char address[32];
            std::snprintf(address, sizeof address, "%p", frames[skip + i]);
            out += address;
        }
        out += '\n';
    }
    std::free(names);
#else
    (void)skip;
#endif
    return out;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "Error";
        case LogLevel::Assert: return "Assert";
        case LogLevel::Warning: return "Warning";
        case LogLevel::Info: return "Info";
        case LogLevel::Exception: return "Exception";
    }
    return "Info";
}

void Log::write(LogLevel level, std::string_view message, std::string_view context) {
    write(level, LogOption::WithStackTrace, message, context);
}

void Log::write(LogLevel level, LogOption option, std::string_view message, std::string_view context) {
    LogEntry entry{level, std::string(message), std::string(context), option, {}};
    if (option == LogOption::WithStackTrace && stackTraceMode(level) == StackTraceMode::Full)
        entry.stackTrace = captureStackTrace(2);
    // Sinks are copied out so one may log or remove itself without deadlocking.
    std::vector<Sink> sinks;
    bool echo;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
        echo = s.echo;
    }
    for (auto& sink : sinks) sink(entry);
    if (echo) {
        if (entry.context.empty())
            std::fprintf(stderr, "[%s] %s\n", logLevelName(level).data(), entry.message.c_str());
        else
            std::fprintf(stderr, "[%s] %s (%s)\n", logLevelName(level).data(), entry.message.c_str(),
                         entry.context.c_str());
        if (!entry.stackTrace.empty()) std::fprintf(stderr, "%s", entry.stackTrace.c_str());
    }
}

void Log::write(LogLevel level, std::string_view message, const Object* context) {
    write(level, LogOption::WithStackTrace, message, context);
}

void Log::write(LogLevel level, LogOption option, std::string_view message, const Object* context) {
    write(level, option, message,
          context && context->alive() ? std::string_view(context->name()) : std::string_view());
}

StackTraceMode Log::stackTraceMode(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.traces[slot(level)];
}

void Log::setStackTraceMode(LogLevel level, StackTraceMode mode) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.traces[slot(level)] = mode;
}

void Log::info(std::string_view m, std::string_view c) { write(LogLevel::Info, m, c); }
void Log::warning(std::string_view m, std::string_view c) { write(LogLevel::Warning, m, c); }
void Log::error(std::string_view m, std::string_view c) { write(LogLevel::Error, m, c); }
void Log::exception(std::string_view m, std::string_view c) { write(LogLevel::Exception, m, c); }

bool Log::developmentBuild() { return state().development.load(); }
void Log::setDevelopmentBuild(bool on) { state().development.store(on); }

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::setConsoleEcho(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

LogCapture::LogCapture() {
    m_SinkId = Log::addSink([this](const LogEntry& e) {
        std::lock_guard lock(m_Mutex);
        m_Entries.push_back(e);
    });
}

LogCapture::~LogCapture() { Log::removeSink(m_SinkId); }

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(m_Mutex);
    return m_Entries;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> out;
    for (auto& e : m_Entries) out.push_back(e.message);
    return out;
}

int LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(m_Mutex);
    int n = 0;
    for (auto& e : m_Entries)
        if (e.message.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
}

std::string exceptionMessage(const std::exception_ptr& e) {
    if (!e) return "no exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace engine
