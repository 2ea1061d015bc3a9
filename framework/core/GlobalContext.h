#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "framework/core/EnvironmentVariables.h"
#include "framework/core/IEvent.h"

namespace Larkspan {

class FlightHelper;

// Posted once, one frame after the global context's first frame. Its listeners still read
// IsGlobalContextReady() as false.
struct OnGlobalContextReadyEvent : IEvent {};
// Posted at every pause change: true when the app goes to the background, false when it returns.
struct OnApplicationPauseEvent : IEventWithData {
    bool isPaused = false;
};
struct OnApplicationQuitEvent : IEvent {};

// The framework's one persistent scene object ("Global Context"), created by a start-up hook
// before the first scene. It hosts the routines that must outlive scene loads, parents the
// native message target "TrellisReceiver", starts the first flight download and the framework's
// logging and ad-pacing services, and posts the ready, pause and quit events.
class GlobalContext : public engine::Component {
public:
    static constexpr const char* OBJECT_NAME = "Global Context";
    static constexpr const char* RECEIVER_NAME = "TrellisReceiver";

    // The live global context; nullptr until the creation hook has run.
    static GlobalContext* Instance();
    // The configuration asset, loaded from the built-in resource on first use (also before the
    // global context exists).
    static EnvironmentVariables& Environment();
    // The remote configuration store, created on first use.
    static FlightHelper& Flight();
    static bool IsFirstLaunch();
    static bool IsAppLaunched();
    static bool IsGlobalContextReady();
    static bool IsInBackground();

    // The "TrellisReceiver" child; plug-in bridges add their receiver components to it.
    engine::SceneObject* ReceiverAnchor() const { return m_ReceiverAnchor.get(); }

    // What the engine's start-up hook does; public so a test can run it without booting.
    static void CreateGlobalContext();

protected:
    void onCreate() override;
    void onStart() override;
    void onPause(bool paused) override;
    void onQuit() override;

private:
    engine::Routine StartRoutine();

    engine::Handle<engine::SceneObject> m_ReceiverAnchor;
};

}  // namespace Larkspan
