/*
 * Starts, stops and delays routines on a host component, checking the host before touching it.
 * Plain starts go straight to the host. Keyed starts first enter the routine's kind name in a
 * shared map, then run a wrapper that starts the real routine, waits for it and removes the name.
 * The delay helpers wrap a wait and one action in a small routine and test the host again after
 * the wait, because it may be gone by then.
 */
#include "framework/util/SceneObjectApi.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "framework/core/LsDebug.h"

namespace Larkspan {

namespace {

// The handle is tested first so that sceneObject() is not called through an empty one.
bool aliveAndActive(const HostHandle& host) { return host && host->sceneObject().activeInHierarchy(); }

}  // namespace

std::map<std::string, SceneObjectApi::HandlePair>& SceneObjectApi::onceCoroutineDict() {
    static std::map<std::string, HandlePair> dict;
    // The lambda needs no capture because dict has static storage; dict is declared first, so it
    // is also destroyed after the reset object.
    static engine::ResetOnTestReset reset{"SceneObjectApi.onceCoroutineDict", [] { dict.clear(); }};
    return dict;
}

bool SceneObjectApi::HasSingletonKey(const std::string& key) { return onceCoroutineDict().count(key) > 0; }

engine::RoutineHandle SceneObjectApi::LsStartCoroutine(const HostHandle& host, engine::Routine routine,
                                                       bool showInactiveWarning) {
    if (aliveAndActive(host)) return host->startRoutine(std::move(routine));
    // A missing host is ruled out before the warning below reads the object's name through it.
    // This error is logged whatever showInactiveWarning says.
    if (!host) {
        LsDebug::LogError("LsStartCoroutine: context=null");
        return {};
    }
    if (showInactiveWarning)
        LsDebug::LogWarning("LsStartCoroutine: context is inactive, gameObject=" + host->sceneObject().name());
    return {};
}

void SceneObjectApi::LsStopCoroutine(const HostHandle& host, engine::RoutineHandle& handle,
                                     bool showContextNullWarning) {
    if (host) {
        if (handle) host->stopRoutine(handle);
        // The caller's own handle is emptied, so a second stop with it skips stopRoutine.
        handle = engine::RoutineHandle();
        return;
    }
    if (showContextNullWarning) LsDebug::LogWarning("#LsStopCoroutine: context=null");
}

// Parameters are taken by value because the coroutine goes on after its caller returns, when
// references to the caller's variables could dangle.
engine::Routine SceneObjectApi::SingletonWrapper(HostHandle host, engine::Routine routine, std::string key) {
    // Started on the host directly: the wrapper itself already passed the activity guard.
    engine::RoutineHandle inner = host->startRoutine(std::move(routine));
    // The inner handle is stored before the wait so that a stop can reach the real routine as well
    // as this wrapper.
    if (auto it = onceCoroutineDict().find(key); it != onceCoroutineDict().end()) it->second.second = inner;
    co_await inner;
    onceCoroutineDict().erase(key);
}

void SceneObjectApi::LsStartSingletonCoroutine(const HostHandle& host, engine::Routine routine, std::string* key,
                                               bool showInactiveWarning) {
    if (!routine || !host) return;
    // The name is read before the routine is moved into the wrapper. It is handed out before the
    // duplicate check, so a refused caller also gets the key of the entry in its way.
    std::string routineKey = routine.kindName();
    if (key) *key = routineKey;
    auto& dict = onceCoroutineDict();
    if (dict.count(routineKey)) {
        LsDebug::LogWarning("LsStartSingletonCoroutine: " + routineKey +
                            " is running or its entry was never cleared, gameObject=" + host->sceneObject().name());
        return;
    }
    // The entry must exist before the start, because the wrapper's first step can run inside that
    // call. Added later, it would miss the inner handle, and a routine that finished at once would
    // leave its key behind.
    dict.emplace(routineKey, HandlePair());
    engine::RoutineHandle wrapper =
        LsStartCoroutine(host, SingletonWrapper(host, std::move(routine), routineKey), showInactiveWarning);
    // A routine that ends inside its first step has already removed its key again.
    if (auto it = dict.find(routineKey); it != dict.end()) it->second.first = wrapper;
}

void SceneObjectApi::LsStopSingletonCoroutine(const HostHandle& host, std::string& key) {
    auto& dict = onceCoroutineDict();
    if (key.empty()) return;
    auto it = dict.find(key);
    if (it == dict.end()) return;
    // The pair is copied, so the stops clear local handles and not the map's. A stopped wrapper
    // does not reach its own erase, hence the erase below. With a missing host both stops just
    // warn, yet the key is still removed.
    HandlePair pair = it->second;
    LsStopCoroutine(host, pair.first, true);
    LsStopCoroutine(host, pair.second, true);
    dict.erase(key);
    key.clear();
}

engine::Routine SceneObjectApi::DelayCallbackRoutine(HostHandle host, float delayTime, std::function<void()> action,
                                                     bool realtime) {
    if (realtime)
        co_await engine::waitRealSeconds(delayTime);
    else
        co_await engine::waitSeconds(delayTime);
    if (host && action) action();
}

engine::RoutineHandle SceneObjectApi::DelayCallback(const HostHandle& host, float delayTime,
                                                    std::function<void()> action, bool IsRealtime) {
    if (!aliveAndActive(host)) return {};
    return host->startRoutine(DelayCallbackRoutine(host, delayTime, std::move(action), IsRealtime));
}

engine::Routine SceneObjectApi::DelayFrameRoutine(HostHandle host, int frameCount, std::function<void()> callback) {
    // A count of 3 waits three times before the callback.
    for (int i = 0; i < frameCount; ++i) co_await engine::nextFrame();
    if (host && callback) callback();
}

engine::RoutineHandle SceneObjectApi::DelayFrame(const HostHandle& host, int frameCount,
                                                 std::function<void()> callback) {
    if (!aliveAndActive(host)) return {};
    return host->startRoutine(DelayFrameRoutine(host, frameCount, std::move(callback)));
}

engine::Routine SceneObjectApi::DelayDestroyRoutine(HostHandle host, float delayTime, bool realtime) {
    if (realtime)
        co_await engine::waitRealSeconds(delayTime);
    else
        co_await engine::waitSeconds(delayTime);
    // The whole scene object goes, not just the host component.
    if (host) engine::Object::destroy(&host->sceneObject());
}

engine::RoutineHandle SceneObjectApi::DelayDestroy(const HostHandle& host, float delayTime, bool IsRealtime) {
    if (!host) return {};
    if (!host->sceneObject().activeInHierarchy()) {
        engine::Object::destroy(&host->sceneObject());
        return {};
    }
    return host->startRoutine(DelayDestroyRoutine(host, delayTime, IsRealtime));
}

}  // namespace Larkspan
