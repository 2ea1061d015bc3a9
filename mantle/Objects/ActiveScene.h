#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Scene.h"
#include "mantle/Abstract/MComponentSingleton.h"
#include "mantle/Interface/ICoroutineRunner.h"
#include "mantle/Runtime/ThingEvent.h"
#include "mantle/Runtime/VoidEvent.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

class CoroutineRunner;

// The core library's scene host: one hidden scene object "[ActiveScene]", made by the library
// when the engine announces an active scene. It owns the program's shared routine runner,
// re-broadcasts the frame and scene notifications, records scene load times and tracks
// whether the game runs or quits. Its callbacks run before every other component's.
class ActiveScene final : public MComponentSingleton<ActiveScene> {
public:
    static constexpr int EXECUTION_ORDER = -1337;

    using SceneCallback = std::function<void(engine::Scene)>;
    using FrameCallback = std::function<void()>;
    using CallbackId = std::uint64_t;

    ActiveScene();
    ~ActiveScene() override;

    static engine::Scene Scene() { return s_ActiveScene; }
    // The shared runner; a buffer stands in (and is made on demand) until the host's runner
    // exists. Never nothing.
    static ICoroutineRunner& Coroutines();
    // Whether the shared runner is the host's runner (not a stand-in buffer).
    static bool HasRunner();
    static bool IsPlaying();
    static bool IsQuitting() { return s_IsQuitting; }
    static void SetIsQuitting(bool quitting) { s_IsQuitting = quitting; }
    // The engine's smoothed unscaled frame duration in seconds; the host samples it each frame.
    static double SmoothDeltaTime();

    static CallbackId AddOnActiveSceneChanged(SceneCallback cb);
    static void RemoveOnActiveSceneChanged(CallbackId id);
    static CallbackId AddOnSceneUnloaded(SceneCallback cb);
    static void RemoveOnSceneUnloaded(CallbackId id);
    static CallbackId AddOnFixedUpdate(FrameCallback cb);
    static void RemoveOnFixedUpdate(CallbackId id);
    static CallbackId AddOnUpdate(FrameCallback cb);
    static void RemoveOnUpdate(CallbackId id);
    static CallbackId AddOnLateUpdate(FrameCallback cb);
    static void RemoveOnLateUpdate(CallbackId id);
    // Accepted and ignored: the debug GUI has no host here.
    static CallbackId AddOnDebugGUI(FrameCallback) { return 0; }
    static void RemoveOnDebugGUI(CallbackId) {}

    static TimeInterval GetSceneAge();
    static TimeInterval GetSceneAge(engine::Scene scene);
    static TimeInterval GetSceneAge(std::string_view sceneName);

    static ActiveScene* Instantiate();

    [[deprecated("Use ActiveScene::Coroutines() Run")]] static void EnqueueCoroutine(engine::Routine routine);
    [[deprecated("Use ActiveScene::Coroutines() Run")]] static void EnqueueCoroutine(engine::Routine routine,
                                                                                      engine::Object* contract);
    [[deprecated("Use ActiveScene::Coroutines() Run")]] static void EnqueueCoroutine(engine::Routine routine,
                                                                                      std::string_view key);
    [[deprecated("Use ActiveScene::Coroutines() RunWithGuid")]] static void EnqueueCoroutine(engine::Routine routine,
                                                                                               std::string& guidKey);
    [[deprecated("Use ActiveScene::Coroutines() Halt")]] static void CancelCoroutinesForContract(const CoroutineKey& contract);

    // The engine's own way of starting a routine is hidden: it logs and hands the routine to
    // the shared runner's component without a key.
    engine::RoutineHandle StartCoroutine(engine::Routine routine);
    engine::RoutineHandle StartCoroutine(std::string_view methodName);
    engine::RoutineHandle StartCoroutine(std::string_view methodName, const std::any& argument);

    SceneEvent& OnActiveSceneChangedEvent() { return m_OnActiveSceneChanged; }
    SceneEvent& OnSceneUnloadedEvent() { return m_OnSceneUnloaded; }
    VoidEvent& OnFixedUpdateEvent() { return m_OnFixedUpdate; }
    VoidEvent& OnUpdateEvent() { return m_OnUpdate; }
    VoidEvent& OnLateUpdateEvent() { return m_OnLateUpdate; }
    TimeInterval DelayStartCoroutineRunner() const { return m_DelayStartCoroutineRunner; }
    void SetDelayStartCoroutineRunner(TimeInterval delay) { m_DelayStartCoroutineRunner = delay; }

    // Subscribes the engine notifications; runs once from the start-up hook, before the first
    // scene (tests call it after resetting the process).
    static void RegisterEngineHooks();
    void OnValidate() override;

    int executionOrder() const override { return EXECUTION_ORDER; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onFixedUpdate() override;
    void onUpdate() override;
    void onLateUpdate() override;

private:
    void SetupCoroutineRunner();
    static engine::Routine FirstFrame(engine::Handle<ActiveScene> host, TimeInterval delay);
    static void OnActiveSceneChanged(engine::Scene previous, engine::Scene next);
    static void OnSceneLoaded(engine::Scene scene);
    static void OnSceneUnloaded(engine::Scene scene);

    TimeInterval m_DelayStartCoroutineRunner = TimeInterval::Frame;
    SceneEvent m_OnActiveSceneChanged;
    SceneEvent m_OnSceneUnloaded;
    VoidEvent m_OnFixedUpdate;
    VoidEvent m_OnUpdate;
    VoidEvent m_OnLateUpdate;
    bool m_WasDisabled = false;

    static bool s_IsQuitting;
    static engine::Scene s_ActiveScene;
};

}  // namespace Larkspan::Mantle
