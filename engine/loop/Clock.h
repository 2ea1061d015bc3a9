#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace engine {

// Where real time and wall-clock time come from. The application uses the system clock;
// tests install a VirtualClock and move it by hand, so nothing waits on wall time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since the clock started (the app's real time since start-up).
    virtual double realSeconds() const = 0;
    virtual std::chrono::system_clock::time_point utcNow() const = 0;
    // IANA name of the local time zone ("Europe/Paris"); "UTC" when unknown.
    virtual std::string timeZone() const = 0;

    static Clock& current();
    // Installs a clock for the whole process; nullptr restores the system clock.
    static void install(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
public:
    SystemClock();
    double realSeconds() const override;
    std::chrono::system_clock::time_point utcNow() const override;
    std::string timeZone() const override;

private:
    std::chrono::steady_clock::time_point m_Start;
};

class VirtualClock final : public Clock {
public:
    // Starts at real time 0, wall clock 2026-01-01T00:00:00Z, zone "UTC".
    VirtualClock();
    double realSeconds() const override { return m_Real; }
    std::chrono::system_clock::time_point utcNow() const override;
    std::string timeZone() const override { return m_Zone; }

    // Moves real and wall time together.
    void advance(double seconds);
    void setUtcNow(std::chrono::system_clock::time_point now);
    void setTimeZone(std::string zone) { m_Zone = std::move(zone); }

private:
    double m_Real = 0;
    std::chrono::system_clock::time_point m_UtcAtZero;
    std::string m_Zone = "UTC";
};

}  // namespace engine
