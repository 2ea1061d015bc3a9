/*
 * Counts down a list of slots and fires one callback when they are used up, or another when time
 * runs out first. Both paths work on a shared state, so the pending wait needs no living
 * LsCountCallback.
 */
#include "framework/util/LsCountCallback.h"

#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/util/SceneObjectApi.h"
#include "framework/util/StringApi.h"
#include "framework/util/UtilityApi.h"

namespace Larkspan {

LsCountCallback::LsCountCallback(std::function<void()> endCallback, float timeoutSeconds,
                                 std::function<void()> timeoutCallback, std::vector<int> counts)
    : m_State(std::make_shared<State>()) {
    m_State->endCallback = std::move(endCallback);
    m_State->timeoutSeconds = timeoutSeconds;
    m_State->timeoutCallback = std::move(timeoutCallback);
    m_State->countList = std::move(counts);
    // Without a global context no time-out is scheduled, and only Check can finish the counter.
    if (GlobalContext* host = GlobalContext::Instance()) {
        // The wait keeps the counter alive, as the delegate it was built from kept it.
        std::shared_ptr<State> state = m_State;
        m_State->timeoutCoroutine = SceneObjectApi::DelayCallback(host, timeoutSeconds, [state] { OnTimeout(state); });
    }
}

void LsCountCallback::Check(int countIndex) { Check(m_State, countIndex); }
void LsCountCallback::OnTimeout() { OnTimeout(m_State); }

void LsCountCallback::Check(const std::shared_ptr<State>& state, int countIndex) {
    auto& counts = state->countList;
    if (countIndex >= static_cast<int>(counts.size())) {
        LsDebug::LogErrorFormat("", "LsCountCallback.Check: Error! countIndex={0},countList.Count={1}", countIndex,
                                static_cast<int>(counts.size()));
        return;
    }
    // A negative index, the default, takes nothing off and only tests whether the counter is
    // finished.
    if (countIndex >= 0) {
        int& slot = counts[static_cast<std::size_t>(countIndex)];
        --slot;
        if (slot < 0) LsDebug::LogWarningFormat("", "LsCountCallback.Check: countList[{0}]={1}", countIndex, slot);
    }
    // Slots at or below 0 count as finished. With {2,1}, Check(0) leaves {1,1}, Check(1) leaves
    // {1,0}, and a second Check(0) leaves {0,0} and gets past this loop. An empty list gets past
    // it on the first Check.
    for (int count : counts)
        if (count >= 1) return;
    UtilityApi::SafeCallback(state->endCallback);
    SceneObjectApi::LsStopCoroutine(GlobalContext::Instance(), state->timeoutCoroutine);
}

void LsCountCallback::OnTimeout(const std::shared_ptr<State>& state) {
    std::string text = "LsCountCallback: Timeout! countList=" + StringApi::SerializeList(state->countList, ",", "[", "]") +
                       ",endCallback=" + (state->endCallback ? "System.Action" : "null");
    if (state->IsTimeoutShowError)
        LsDebug::LogError(text);
    else
        LsDebug::LogWarning(text);
    UtilityApi::SafeCallback(state->timeoutCallback);
    // The wait is over, so the handle is emptied; a later Check that finishes the counter then has
    // no old wait to stop.
    state->timeoutCoroutine = engine::RoutineHandle();
}

}  // namespace Larkspan
