#pragma once

#include "engine/routine/Routine.h"

#include <functional>
#include <memory>
#include <vector>

namespace Larkspan {

// A fan-in counter with a time-out: every slot counts down through Check, and the end callback
// runs once when no slot is above 0. The time-out runs on the global context; it reports and calls
// the time-out callback once, while the end callback stays armed. Copies share one counter.
class LsCountCallback {
public:
    LsCountCallback(std::function<void()> endCallback, float timeoutSeconds = 20,
                    std::function<void()> timeoutCallback = nullptr, std::vector<int> counts = {});

    void Check(int countIndex = -1);
    void OnTimeout();

    const std::vector<int>& CountList() const { return m_State->countList; }
    bool IsTimeoutShowError() const { return m_State->IsTimeoutShowError; }
    void SetIsTimeoutShowError(bool value) { m_State->IsTimeoutShowError = value; }

private:
    struct State {
        bool IsTimeoutShowError = false;
        std::function<void()> endCallback;
        float timeoutSeconds = 20;
        std::vector<int> countList;
        std::function<void()> timeoutCallback;
        engine::RoutineHandle timeoutCoroutine;
    };
    static void Check(const std::shared_ptr<State>& state, int countIndex);
    static void OnTimeout(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_State;
};

}  // namespace Larkspan
