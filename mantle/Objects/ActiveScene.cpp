#include "mantle/Objects/ActiveScene.h"

#include <memory>
#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "mantle/Objects/CoroutineRunner.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/CoroutineRunnerBuffer.h"
#include "mantle/Runtime/DelayedRoutine.h"
#include "mantle/Runtime/HashMap.h"

namespace Larkspan::Mantle {

bool ActiveScene::s_IsQuitting = false;
engine::Scene ActiveScene::s_ActiveScene;

namespace {

// A callback may add or remove callbacks while the list runs: additions wait for the next pass,
// removals take effect at once. Runs every frame, so a pass allocates nothing.
template <class F>
struct CallbackList {
    std::vector<std::pair<ActiveScene::CallbackId, std::shared_ptr<F>>> entries;
    int running = 0;
    bool removedWhileRunning = false;

    ActiveScene::CallbackId Add(F f) {
        if (!f) return 0;
        static ActiveScene::CallbackId s_Next = 0;
        entries.emplace_back(++s_Next, std::make_shared<F>(std::move(f)));
        return s_Next;
    }
    void Remove(ActiveScene::CallbackId id) {
        for (auto& e : entries) {
            if (e.first != id) continue;
            if (running > 0) {
                e.first = 0;
                e.second = nullptr;
                removedWhileRunning = true;
            } else {
                std::erase_if(entries, [id](const auto& x) { return x.first == id; });
            }
            return;
        }
    }
    template <class... A>
    void Run(const A&... args) {
        const std::size_t count = entries.size();
        ++running;
        try {
            for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
                // Held while it runs: the callback may grow the list and move its storage.
                if (entries[i].first == 0) continue;
                const std::shared_ptr<F> f = entries[i].second;
                (*f)(args...);
            }
        } catch (...) {
            Done();
            throw;
        }
        Done();
    }
    void Done() {
        if (--running == 0 && removedWhileRunning) {
            removedWhileRunning = false;
            std::erase_if(entries, [](const auto& x) { return x.first == 0; });
        }
    }
};

struct HostState {
    CallbackList<ActiveScene::SceneCallback> onActiveSceneChanged, onSceneUnloaded;
    CallbackList<ActiveScene::FrameCallback> onFixedUpdate, onUpdate, onLateUpdate;
    // Per loaded scene (by its handle; 0 is no scene), the UTC time of its loading in ticks.
    HashMap<int, std::int64_t> sceneBirthdays;
    // The shared runner: the host's runner once set up, else a buffer, else nothing yet.
    engine::Handle<CoroutineRunner> runner;
    std::unique_ptr<CoroutineRunnerBuffer> buffer;
    std::vector<engine::Connection> engineListeners;
    engine::Connection quittingListener;
};

HostState& State() {
    static HostState s_State;
    return s_State;
}

engine::ResetOnTestReset s_ResetHost{"Mantle.ActiveScene", [] {
    State() = HostState();
    ActiveScene::SetIsQuitting(false);
}};

// The engine announces the active scene after the code has loaded; the host subscribes first,
// ahead of the framework's own before-first-scene hooks.
engine::StartupHook s_Hook{engine::StartupPhase::AfterCodeLoaded, "Mantle.ActiveScene",
                           [] { ActiveScene::RegisterEngineHooks(); }, -1337};

}  // namespace

ActiveScene::ActiveScene() = default;
ActiveScene::~ActiveScene() = default;

// --- statics --------------------------------------------------------------------------------

ICoroutineRunner& ActiveScene::Coroutines() {
    auto& s = State();
    if (CoroutineRunner* runner = s.runner.get()) return *runner;
    if (!s.buffer) s.buffer = std::make_unique<CoroutineRunnerBuffer>();
    return *s.buffer;
}

bool ActiveScene::HasRunner() { return State().runner.alive(); }

bool ActiveScene::IsPlaying() {
    ActiveScene* host = Current();
    return !s_IsQuitting && host && engine::Application::isPlaying();
}

double ActiveScene::SmoothDeltaTime() { return engine::Time::smoothDeltaTime(); }

ActiveScene::CallbackId ActiveScene::AddOnActiveSceneChanged(SceneCallback cb) {
    return State().onActiveSceneChanged.Add(std::move(cb));
}
void ActiveScene::RemoveOnActiveSceneChanged(CallbackId id) { State().onActiveSceneChanged.Remove(id); }
ActiveScene::CallbackId ActiveScene::AddOnSceneUnloaded(SceneCallback cb) {
    return State().onSceneUnloaded.Add(std::move(cb));
}
void ActiveScene::RemoveOnSceneUnloaded(CallbackId id) { State().onSceneUnloaded.Remove(id); }
ActiveScene::CallbackId ActiveScene::AddOnFixedUpdate(FrameCallback cb) { return State().onFixedUpdate.Add(std::move(cb)); }
void ActiveScene::RemoveOnFixedUpdate(CallbackId id) { State().onFixedUpdate.Remove(id); }
ActiveScene::CallbackId ActiveScene::AddOnUpdate(FrameCallback cb) { return State().onUpdate.Add(std::move(cb)); }
void ActiveScene::RemoveOnUpdate(CallbackId id) { State().onUpdate.Remove(id); }
ActiveScene::CallbackId ActiveScene::AddOnLateUpdate(FrameCallback cb) { return State().onLateUpdate.Add(std::move(cb)); }
void ActiveScene::RemoveOnLateUpdate(CallbackId id) { State().onLateUpdate.Remove(id); }

TimeInterval ActiveScene::GetSceneAge() { return GetSceneAge(s_ActiveScene); }

TimeInterval ActiveScene::GetSceneAge(engine::Scene scene) {
    std::int64_t born = 0;
    if (!State().sceneBirthdays.Find(scene.handle, born)) return TimeInterval::Zero;
    return TimeInterval(TimeInterval::Now().Ticks - born);
}

TimeInterval ActiveScene::GetSceneAge(std::string_view sceneName) {
    return GetSceneAge(engine::SceneManager::sceneByName(sceneName));
}

ActiveScene* ActiveScene::Instantiate() {
    s_IsQuitting = false;
    // The engine keeps no save or clean-up flags: a host made at run time is never saved and
    // nothing but its scene (or a test reset) releases it.
    auto* object = engine::SceneObject::create("[ActiveScene]");
    ActiveScene* host = object->addComponent<ActiveScene>();
    if (host) host->SetReplaceable(true);
    return host;
}

void ActiveScene::EnqueueCoroutine(engine::Routine routine) { Coroutines().Run(std::move(routine)); }
void ActiveScene::EnqueueCoroutine(engine::Routine routine, engine::Object* contract) {
    Coroutines().Run(std::move(routine), CoroutineKey(contract));
}
void ActiveScene::EnqueueCoroutine(engine::Routine routine, std::string_view key) {
    Coroutines().Run(std::move(routine), CoroutineKey(key));
}
void ActiveScene::EnqueueCoroutine(engine::Routine routine, std::string& guidKey) {
    Coroutines().RunWithGuid(std::move(routine), guidKey);
}
void ActiveScene::CancelCoroutinesForContract(const CoroutineKey& contract) { Coroutines().Halt(contract); }

engine::RoutineHandle ActiveScene::StartCoroutine(engine::Routine routine) {
    MConsole::Error(
        "Do not use the base Engine APIs to start coroutines on the ActiveScene.\n"
        "Use the `ActiveScene.Coroutines` API instead.");
    if (CoroutineRunner* runner = State().runner.get()) return runner->StartCoroutine(std::move(routine), runner->SelfKey());
    return {};
}
engine::RoutineHandle ActiveScene::StartCoroutine(std::string_view) { return {}; }
engine::RoutineHandle ActiveScene::StartCoroutine(std::string_view, const std::any&) { return {}; }

// --- engine notifications -------------------------------------------------------------------

void ActiveScene::RegisterEngineHooks() {
    auto& s = State();
    if (!s.engineListeners.empty()) return;
    s.engineListeners.push_back(engine::SceneManager::addActiveSceneChanged(&ActiveScene::OnActiveSceneChanged));
    s.engineListeners.push_back(engine::SceneManager::addSceneLoaded(&ActiveScene::OnSceneLoaded));
    s.engineListeners.push_back(engine::SceneManager::addSceneUnloaded(&ActiveScene::OnSceneUnloaded));
    s.quittingListener = engine::Application::addQuittingListener([] { s_IsQuitting = true; });
}

void ActiveScene::OnActiveSceneChanged(engine::Scene, engine::Scene next) {
    s_ActiveScene = next;
    ActiveScene* host = Current();
    if (!host) host = Instantiate();
    if (!host) return;
    // A loaded active scene takes the host in (and destroys it with itself later); otherwise
    // the host survives scene loads.
    host->SetDontDestroyOnLoad(!next.isLoaded());
    State().onActiveSceneChanged.Run(next);
    host->m_OnActiveSceneChanged.Invoke(next);
}

void ActiveScene::OnSceneLoaded(engine::Scene scene) {
    State().sceneBirthdays.Set(scene.handle, TimeInterval::Now().Ticks);
}

void ActiveScene::OnSceneUnloaded(engine::Scene scene) {
    State().sceneBirthdays.Unmap(scene.handle);
    State().onSceneUnloaded.Run(scene);
    if (ActiveScene* host = Current()) host->m_OnSceneUnloaded.Invoke(scene);
}

// --- the host -------------------------------------------------------------------------------

void ActiveScene::onEnable() {
    if (TryInitialize(this) && m_WasDisabled) SetupCoroutineRunner();
}

void ActiveScene::onDisable() {
    m_WasDisabled = Current() == this;
    MComponentSingleton::onDisable();
    // Routines already on the runner go on while it lives; new ones queue in a fresh buffer.
    if (m_WasDisabled && State().runner.alive()) State().runner.reset();
}

void ActiveScene::OnValidate() { m_IsValidWhileDisabled = false; }

void ActiveScene::onStart() {
    engine::startRoutine(*this, FirstFrame(engine::Handle<ActiveScene>(this), m_DelayStartCoroutineRunner));
}

engine::Routine ActiveScene::FirstFrame(engine::Handle<ActiveScene> host, TimeInterval delay) {
    auto setup = [host] {
        if (ActiveScene* h = host.get()) h->SetupCoroutineRunner();
    };
    if (delay <= TimeInterval::Frame) co_await DelayedRoutine::Run(DelayedRoutine(setup, 1));
    else co_await DelayedRoutine::Run(DelayedRoutine(setup, delay));
}

void ActiveScene::SetupCoroutineRunner() {
    if (Current() != this) return;
    CoroutineRunner* runner = getComponent<CoroutineRunner>();
    if (!runner) runner = sceneObject().addComponent<CoroutineRunner>();
    if (!runner) return;
    auto& s = State();
    if (s.buffer) {
        // A routine started by the adoption may hand on another, which still lands in the
        // buffer: adopt until it stays empty. A refusing runner (the application quits)
        // drops the queued routines with the buffer.
        while (s.buffer->Count() > 0 && runner->AdoptAndRun(*s.buffer)) {
        }
        s.buffer.reset();
    }
    s.runner = engine::Handle<CoroutineRunner>(runner);
}

void ActiveScene::onFixedUpdate() {
    State().onFixedUpdate.Run();
    m_OnFixedUpdate.Invoke();
}

void ActiveScene::onUpdate() {
    auto& s = State();
    // The engine counts a frame in its smoothed frame time when it is read; the host runs first
    // every frame, so no frame is missed while a host lives.
    engine::Time::smoothDeltaTime();
    s.onUpdate.Run();
    m_OnUpdate.Invoke();
}

void ActiveScene::onLateUpdate() {
    State().onLateUpdate.Run();
    m_OnLateUpdate.Invoke();
}

}  // namespace Larkspan::Mantle
