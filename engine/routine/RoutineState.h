#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine::detail {

// One started routine. Owned by the scheduler list it waits in (or by `self` while it runs) and
// by its handles; the host keeps a plain pointer until the routine ends.
struct RoutineState {
    Routine::Coro root;
    std::coroutine_handle<> current;
    Component* host = nullptr;
    size_t hostIndex = 0;
    const char* function = "";
    std::string kindOverride;
    std::function<bool()> keepRunning;
    std::function<void(RoutineEnd)> onEnd;
    void (*onEndWith)(void*, RoutineEnd) = nullptr;
    std::shared_ptr<void> onEndContext;
    Wait wait;
    int64_t registeredFrame = 0;
    std::shared_ptr<RoutineState> self;
    std::exception_ptr failure;
    int waiters = 0;
    bool running = false;
    bool ended = false;
    bool destroyPending = false;

    RoutineState() = default;
    RoutineState(const RoutineState&) = delete;
    RoutineState& operator=(const RoutineState&) = delete;
    ~RoutineState() {
        if (root) root.destroy();
    }

    std::string kindName() const;
};

// The engine-private parts of hosts that routines need.
struct RoutineAccess {
    static std::vector<RoutineState*>& routines(Component& c);
    static bool dying(const Object& o) { return o.m_Dying; }
    static bool attached(const Component& c);
};

}  // namespace engine::detail
