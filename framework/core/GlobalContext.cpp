#include "framework/core/GlobalContext.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContextServices.h"
#include "framework/core/Installed.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveKeys.h"

#include <memory>

namespace Larkspan {

namespace {

struct Statics {
    engine::Handle<GlobalContext> instance;
    std::unique_ptr<FlightHelper> flight;
    std::unique_ptr<EnvironmentVariables> environmentVariables;
    bool isFirstLaunch = false;
    bool isAppLaunched = false;
    bool isGlobalContextReady = false;
    bool isInBackground = false;
    bool reportedMissingEnvironment = false;
};

Statics& statics() {
    static Statics s;
    static engine::ResetOnTestReset reset{"GlobalContext statics", [] { s = Statics(); }};
    return s;
}

// Runs before the first scene of every run, after the scene loader's earlier hook.
engine::StartupHook s_CreationHook{engine::StartupPhase::BeforeFirstScene, "GlobalContext",
                                   [] { GlobalContext::CreateGlobalContext(); }};

}  // namespace

GlobalContext* GlobalContext::Instance() { return statics().instance.get(); }

EnvironmentVariables& GlobalContext::Environment() {
    auto& s = statics();
    if (!s.environmentVariables) s.environmentVariables = EnvironmentVariables::LoadBuiltIn();
    if (!s.environmentVariables) {
        // Every build ships the resource; without it the code defaults stand in for this call
        // and the next call tries the resource again. Said once: the logger reads this too.
        if (!s.reportedMissingEnvironment) {
            s.reportedMissingEnvironment = true;
            engine::Log::error("GlobalContext: the built-in resource \"EnvironmentVariables\" is missing or unreadable");
        }
        static EnvironmentVariables fallback;
        fallback = EnvironmentVariables();
        return fallback;
    }
    return *s.environmentVariables;
}

FlightHelper& GlobalContext::Flight() {
    auto& s = statics();
    if (!s.flight) s.flight = std::make_unique<FlightHelper>();
    return *s.flight;
}

bool GlobalContext::IsFirstLaunch() {
    auto& s = statics();
    if (engine::Settings::hasKey(SaveKeys::IS_FIRST_LAUNCH)) return s.isFirstLaunch;
    engine::Settings::setInt(SaveKeys::IS_FIRST_LAUNCH, 1);
    s.isFirstLaunch = true;
    return true;
}

bool GlobalContext::IsAppLaunched() { return statics().isAppLaunched; }
bool GlobalContext::IsGlobalContextReady() { return statics().isGlobalContextReady; }
bool GlobalContext::IsInBackground() { return statics().isInBackground; }

void GlobalContext::CreateGlobalContext() {
    engine::SceneObject* object = engine::SceneObject::create(OBJECT_NAME);
    object->addComponent<GlobalContext>();
    // The engine's text conversions are invariant in every process, so there is no culture to
    // switch here: numbers and dates are written and read with "." and the invariant forms.
}

void GlobalContext::onCreate() {
    auto& s = statics();
    if (s.instance && s.instance.get() != this) {
        // A second context gives up its component; the extra object stays without it.
        engine::Object::destroyImmediate(this);
        return;
    }
    s.instance = engine::Handle<GlobalContext>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
    if (Environment().enableNeverSleep) engine::Application::setNeverSleep(true);
    m_ReceiverAnchor = engine::Handle<engine::SceneObject>(engine::SceneObject::create(RECEIVER_NAME, &sceneObject()));
    Flight().DownloadFlight(-1, false);
    if (Environment().enableCrossPromoHelper) {
        if (auto* online = Installed<IOnlineContextServices>::Get()) online->DownloadCrossPromoFlight();
    }
}

void GlobalContext::onStart() { startRoutine(StartRoutine()); }

engine::Routine GlobalContext::StartRoutine() {
    // The ad-pacing facade first, then crash reports, error reports and the event log.
    if (auto* ads = Installed<IAdPacingService>::Get()) ads->StartAdPacing();
    if (auto* online = Installed<IOnlineContextServices>::Get()) {
        online->StartCrashLog();
        online->StartErrorLog();
        online->StartSessionLog();
    }
    co_await engine::nextFrame();
    EventCenter::PostEvent<OnGlobalContextReadyEvent>();
    // Set after the post: listeners of the ready event still read false.
    statics().isGlobalContextReady = true;
}

void GlobalContext::onPause(bool paused) {
    auto& s = statics();
    s.isInBackground = paused;
    EventCenter::PostEvent(OnApplicationPauseEvent{{}, paused});
    if (!paused && !s.isAppLaunched) s.isAppLaunched = true;
}

void GlobalContext::onQuit() { EventCenter::PostEvent<OnApplicationQuitEvent>(); }

}  // namespace Larkspan
