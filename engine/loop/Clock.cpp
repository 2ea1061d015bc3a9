/*
 * Holds the process-wide clock in a mutex-guarded shared pointer and implements the system and the
 * hand-moved clock. Until something is installed, the holder creates a SystemClock on first use.
 */
#include "engine/loop/Clock.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "engine/core/ProcessRegistry.h"

namespace engine {

namespace {

std::mutex g_Mutex;

std::shared_ptr<Clock>& installed() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

Clock& Clock::current() {
    // The lock covers only the lookup; the returned reference carries no ownership, so it is good
    // only while that clock is kept alive.
    std::lock_guard lock(g_Mutex);
    return *installed();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(g_Mutex);
    // A fresh SystemClock counts from its own construction, so passing null also restarts
    // realSeconds() near 0.
    installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

SystemClock::SystemClock() : m_Start(std::chrono::steady_clock::now()) {}

double SystemClock::realSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
}

std::chrono::system_clock::time_point SystemClock::utcNow() const { return std::chrono::system_clock::now(); }

std::string SystemClock::timeZone() const {
    if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
    std::ifstream in("/etc/timezone");
    std::string zone;
    if (in && std::getline(in, zone) && !zone.empty()) return zone;
    return "UTC";
}

VirtualClock::VirtualClock()
    : m_UtcAtZero(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}) {}

std::chrono::system_clock::time_point VirtualClock::utcNow() const {
    auto offset = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(m_Real));
    return m_UtcAtZero + offset;
}

void VirtualClock::advance(double seconds) {
    // Negative, NaN and infinite steps are ignored, which keeps realSeconds() from running
    // backwards.
    if (seconds > 0 && std::isfinite(seconds)) m_Real += seconds;
}

void VirtualClock::setUtcNow(std::chrono::system_clock::time_point now) {
    // Stores the wall time back-dated to real time 0: setting 12:00:00 at real second 10 stores
    // 11:59:50, and utcNow() adds the 10 back.
    m_UtcAtZero = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(m_Real));
}

}  // namespace engine
