#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace Larkspan {

using HostHandle = engine::Handle<engine::Component>;

// Guarded routine starts and stops on a host component, delayed callbacks, frame delays and
// delayed destroys. Callers pass themselves or GlobalContext::Instance(); the global context
// makes a routine outlive scene loads. Refused starts return an empty handle.
class SceneObjectApi {
public:
    // Starts only on a live host whose object is active in the hierarchy.
    static engine::RoutineHandle LsStartCoroutine(const HostHandle& host, engine::Routine routine,
                                                  bool showInactiveWarning = true);
    // Clears the handle when the host is alive; with a missing host the handle stays as it was.
    static void LsStopCoroutine(const HostHandle& host, engine::RoutineHandle& handle, bool showContextNullWarning = true);

    // At most one running routine per kind (the routine function's name), process-wide. The key
    // is written to *key. A keyed routine stopped with its host leaves its key entered, so later
    // starts of that kind are refused until LsStopSingletonCoroutine clears it.
    static void LsStartSingletonCoroutine(const HostHandle& host, engine::Routine routine, std::string* key = nullptr,
                                          bool showInactiveWarning = true);
    static void LsStopSingletonCoroutine(const HostHandle& host, std::string& key);

    // Silent guards: a missing, destroyed or inactive host gives none and the action never runs.
    // The action runs only if the host is still alive then.
    static engine::RoutineHandle DelayCallback(const HostHandle& host, float delayTime, std::function<void()> action,
                                               bool IsRealtime = false);
    // frameCount 0 or less calls the callback at once, inside this call.
    static engine::RoutineHandle DelayFrame(const HostHandle& host, int frameCount, std::function<void()> callback);
    // An inactive host's object is destroyed without delay.
    static engine::RoutineHandle DelayDestroy(const HostHandle& host, float delayTime, bool IsRealtime = false);

    // Whether the keyed-routine map holds the key (for tests and diagnostics).
    static bool HasSingletonKey(const std::string& key);

private:
    using HandlePair = std::pair<engine::RoutineHandle, engine::RoutineHandle>;
    static std::map<std::string, HandlePair>& onceCoroutineDict();
    static engine::Routine SingletonWrapper(HostHandle host, engine::Routine routine, std::string key);
    static engine::Routine DelayCallbackRoutine(HostHandle host, float delayTime, std::function<void()> action,
                                                bool realtime);
    static engine::Routine DelayFrameRoutine(HostHandle host, int frameCount, std::function<void()> callback);
    static engine::Routine DelayDestroyRoutine(HostHandle host, float delayTime, bool realtime);
};

}  // namespace Larkspan
