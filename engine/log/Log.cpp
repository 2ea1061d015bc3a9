/*
 * Passes each log line to the installed sinks and, while echo is on, to stderr. A write checks the
 * heard flag, takes the current sink list under the mutex, adds a stack trace if the level allows
 * one, and calls the sinks after the mutex is released. Adding a sink, removing one or switching
 * echo recomputes the flag under the same mutex, because it depends on both the list and the echo
 * setting. LogCapture is itself a sink that stores copies of the entries under a mutex of its own.
 */
#include "engine/log/Log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#if __has_include(<execinfo.h>)
#include <cxxabi.h>
#include <execinfo.h>
#define LS_HAS_BACKTRACE 1
#endif

#include "engine/core/Build.h"
#include "engine/core/Object.h"
#include "engine/core/ProcessRegistry.h"

namespace engine {

namespace {

using SinkList = std::vector<std::pair<int, Log::Sink>>;

// The mutex guards the sink list and nextId. The atomics are read without it, so the early exit in
// Log::write and the mode queries take no lock.
struct LogState {
    std::mutex mutex;
    // Replaced whole on every change, so a write takes a reference instead of copying the sinks.
    std::shared_ptr<const SinkList> sinks = std::make_shared<SinkList>();
    int nextId = 1;
    std::atomic<bool> echo{true};
    // Whether a line has anyone to reach: a sink or the console.
    std::atomic<bool> heard{true};
    std::atomic<bool> development{kBuiltForDevelopment};
    // Indexed through slot(), so the five places follow the order of LogLevel: Error, Assert,
    // Warning, Info, Exception. A new level needs a place here, in the defaults and in slot().
    std::array<std::atomic<StackTraceMode>, 5> traces;

    LogState() { restoreTraces(); }
    // Stores each mode separately since atomics cannot be copied as an array. The constructor and
    // the test reset share it; sinks, echo and the development flag are left alone.
    void restoreTraces() {
        const StackTraceMode defaults[5] = {StackTraceMode::Full, StackTraceMode::Full, StackTraceMode::None,
                                            StackTraceMode::None, StackTraceMode::Full};
        for (std::size_t i = 0; i < traces.size(); ++i) traces[i].store(defaults[i]);
    }
    // Under the mutex.
    void updateHeard() { heard.store(echo.load() || !sinks->empty()); }
};

LogState& state() {
    // Built on first use, so code that logs during static initialization finds it ready.
    static LogState s;
    static ResetOnTestReset reset{"Log.StackTraces", [] { s.restoreTraces(); }};
    return s;
}

// Maps a value outside the enumeration to place 3, Info, so it cannot index past the array. A
// negative value turns into a huge unsigned one and ends there too.
std::size_t slot(LogLevel level) {
    const auto i = static_cast<std::size_t>(level);
    return i < 5 ? i : 3;
}

#ifdef LS_HAS_BACKTRACE
// "program(_ZN6engine3Log5errorE...+0x1c) [0x...]" with the function's name as written; a line
// naming no function (a program that exports no symbols) stays as it is.
std::string readableFrame(std::string_view frame) {
    const std::size_t open = frame.find('(');
    const std::size_t plus = open == std::string_view::npos ? open : frame.find('+', open);
    // Without a name there is nothing between the bracket and the plus: in "program(+0x1c)" open
    // is 7 and plus is 8, so the frame is returned unchanged.
    if (plus == std::string_view::npos || plus == open + 1) return std::string(frame);
    // The demangler needs a terminated string, which a piece of the frame is not.
    const std::string mangled(frame.substr(open + 1, plus - open - 1));
    int status = 0;
    // The result is allocated with malloc, hence the free below, which accepts null as well. A
    // plain C name such as main gives a non-zero status, and the frame is then kept as it was.
    char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && name
                          ? std::string(frame.substr(0, open + 1)) + name + std::string(frame.substr(plus))
                          : std::string(frame);
    std::free(name);
    return out;
}
#endif

// Addresses, innermost first, without the capture's own frames; the log's entry points stay on
// top, as the writer's frames sit right below them.
std::string captureStackTrace(int skip) {
    std::string out;
#ifdef LS_HAS_BACKTRACE
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    if (n <= skip) return out;
    // Returns one allocated block holding all the strings, so only the outer pointer is freed. On
    // failure it is null, and the loop prints bare addresses instead.
    char** names = ::backtrace_symbols(frames + skip, n - skip);
    for (int i = 0; i < n - skip; ++i) {
        if (names && names[i]) {
            out += readableFrame(names[i]);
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
    // Reached only for a value outside the enumeration; Info matches the choice slot() makes.
    return "Info";
}

void Log::write(LogLevel level, std::string_view message, std::string_view context) {
    write(level, LogOption::WithStackTrace, message, context);
}

void Log::write(LogLevel level, LogOption option, std::string_view message, std::string_view context) {
    auto& s = state();
    // A line nobody takes is not built: no copies, no stack trace.
    if (!s.heard.load(std::memory_order_relaxed)) return;
    std::shared_ptr<const SinkList> sinks;
    {
        // Held just long enough to copy the pointer. The reference keeps this list alive even if a
        // sink is added or removed while the line is being delivered.
        std::lock_guard lock(s.mutex);
        sinks = s.sinks;
    }
    const bool echo = s.echo.load();
    std::string stackTrace;
    if (option == LogOption::WithStackTrace && stackTraceMode(level) == StackTraceMode::Full)
        stackTrace = captureStackTrace(2);
    if (!sinks->empty()) {
        // The trace is moved into the entry and taken back after the sinks have run, so the
        // console can print it without a copy.
        LogEntry entry{level, std::string(message), std::string(context), option, std::move(stackTrace)};
        // The list is a snapshot: a sink may log or remove itself without deadlocking.
        for (const auto& [id, sink] : *sinks) sink(entry);
        stackTrace = std::move(entry.stackTrace);
    }
    if (echo) {
        // One write a line (stderr is unbuffered), from a buffer the thread keeps.
        thread_local std::string line;
        // Clearing keeps the capacity from earlier lines. A warning "low fuel" with context "Tank"
        // becomes "[Warning] low fuel (Tank)", then a line break and the trace, if there is one.
        line.clear();
        line.append("[").append(logLevelName(level)).append("] ").append(message);
        if (!context.empty()) line.append(" (").append(context).append(")");
        line.append("\n").append(stackTrace);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

void Log::write(LogLevel level, std::string_view message, const Object* context) {
    write(level, LogOption::WithStackTrace, message, context);
}

void Log::write(LogLevel level, LogOption option, std::string_view message, const Object* context) {
    // An object that is no longer alive is treated like null: the line is written without a
    // context.
    write(level, option, message,
          context && context->alive() ? std::string_view(context->name()) : std::string_view());
}

StackTraceMode Log::stackTraceMode(LogLevel level) { return state().traces[slot(level)].load(); }

void Log::setStackTraceMode(LogLevel level, StackTraceMode mode) { state().traces[slot(level)].store(mode); }

void Log::info(std::string_view m, std::string_view c) { write(LogLevel::Info, m, c); }
void Log::warning(std::string_view m, std::string_view c) { write(LogLevel::Warning, m, c); }
void Log::error(std::string_view m, std::string_view c) { write(LogLevel::Error, m, c); }
void Log::exception(std::string_view m, std::string_view c) { write(LogLevel::Exception, m, c); }

bool Log::heard() { return state().heard.load(std::memory_order_relaxed); }

bool Log::developmentBuild() { return state().development.load(); }
void Log::setDevelopmentBuild(bool on) { state().development.store(on); }

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove
    // a later sink.
    int id = s.nextId++;
    auto sinks = std::make_shared<SinkList>(*s.sinks);
    sinks->emplace_back(id, std::move(sink));
    s.sinks = std::move(sinks);
    s.updateHeard();
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto sinks = std::make_shared<SinkList>(*s.sinks);
    // An unknown id removes nothing. The removal counts for writes that fetch the list after the
    // swap below.
    std::erase_if(*sinks, [id](const auto& entry) { return entry.first == id; });
    s.sinks = std::move(sinks);
    s.updateHeard();
}

void Log::setConsoleEcho(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo.store(on);
    s.updateHeard();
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
    // Returned as a copy, so the caller can walk it while further lines arrive.
    return m_Entries;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> out;
    for (auto& e : m_Entries) out.push_back(e.message);
    return out;
}

// Counts entries rather than occurrences: a message holding the fragment twice adds one.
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
    // Rethrowing a null exception pointer is undefined, so it is answered first. For the rest,
    // rethrowing is how the type behind the pointer is found.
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
