#pragma once

#include <functional>
#include <string>

namespace engine {

// Every process-wide static (singletons, event chains, caches) registers a reset here so a
// test can start from a fresh process. Production code never calls resetAll.
class ProcessRegistry {
public:
    using Reset = std::function<void()>;

    // Returns an id; resets run in reverse order of registration (dependents first).
    static int add(std::string name, Reset reset);
    static void remove(int id);
    static void resetAll();
    static int size();
};

// Registers a reset for the lifetime of a static: `static engine::ResetOnTestReset r{"x", [] {...}};`
class ResetOnTestReset {
public:
    ResetOnTestReset(std::string name, ProcessRegistry::Reset reset)
        : m_Id(ProcessRegistry::add(std::move(name), std::move(reset))) {}
    ~ResetOnTestReset() { ProcessRegistry::remove(m_Id); }
    ResetOnTestReset(const ResetOnTestReset&) = delete;
    ResetOnTestReset& operator=(const ResetOnTestReset&) = delete;

private:
    int m_Id;
};

}  // namespace engine
