/*
 * Drives the support chat through static calls on its Java class and reports its closing. Init
 * creates a receiver object and starts the Java side; calls that need a started plug-in go through
 * CallStarted, which checks both the init flag and the class. OpenParleybox leaves its callback on
 * the receiver, whose onPause runs it when the app resumes. The handles and the flag live in one
 * shared PluginState.
 */
#include "plugins/support/ParleyboxPlugin.h"

#include "engine/android/JavaObject.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

#include <optional>

namespace Larkspan {

namespace {

// instance is the receiver that claimed the role in onCreate; parleyboxReceiver is the one Init
// made and OpenParleybox uses.
struct PluginState {
    bool isInit = false;
    std::optional<engine::JavaClass> parleyboxClass;
    engine::Handle<ParleyboxReceiver> parleyboxReceiver;
    engine::Handle<ParleyboxReceiver> instance;
};

PluginState& State() {
    static PluginState state;
    // Registered once, together with the state; the reset puts back a fresh PluginState, so Init
    // can run again.
    static engine::ResetOnTestReset reset{"ParleyboxPlugin", [] { state = PluginState{}; }};
    return state;
}

// Resolved on first use and kept for the run; none when the plug-in is missing.
engine::JavaClass* ParleyboxClass() {
    PluginState& state = State();
    // An invalid class is kept as well, so a missing plug-in is looked up once and not on each
    // call.
    if (!state.parleyboxClass) state.parleyboxClass.emplace(ParleyboxPlugin::fullClassName);
    return state.parleyboxClass->valid() ? &*state.parleyboxClass : nullptr;
}

void NotInitialised(const char* operation) {
    engine::Log::error(std::string("ParleyboxPlugin.") + operation +
                       " failed! Please run after the ParleyboxPlugin.Init method!");
}

// A static call on the started plug-in; a refused or failed call is logged, never raised.
template <class... A>
void CallStarted(const char* operation, const char* method, A&&... args) {
    engine::JavaClass* plugin = ParleyboxClass();
    if (!State().isInit || !plugin) {
        NotInitialised(operation);
        return;
    }
    try {
        plugin->callStatic(method, std::forward<A>(args)...);
    } catch (const engine::JavaException& e) {
        engine::Log::error(std::string("ParleyboxPlugin.") + operation + ": " + e.what());
    }
}

}  // namespace

ParleyboxReceiver* ParleyboxReceiver::Instance() { return State().instance.get(); }

void ParleyboxReceiver::onCreate() {
    PluginState& state = State();
    // The first live receiver keeps the role; a later one removes its whole scene object and
    // leaves the state untouched.
    if (state.instance && state.instance.get() != this) {
        engine::Object::destroyImmediate(&sceneObject());
        return;
    }
    state.instance = engine::Handle<ParleyboxReceiver>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
}

void ParleyboxReceiver::onDestroy() {
    // A rejected duplicate is destroyed too, and must not clear the handle of the receiver in
    // charge.
    if (State().instance.get() == this) State().instance = {};
}

void ParleyboxReceiver::onPause(bool paused) {
    if (paused || !onCloseCallback) return;
    // The member is emptied before the call, so a callback runs once and may set a new one for the
    // next return. A moved-from function is not certain to be empty, hence the explicit reset.
    std::function<void()> callback = std::move(onCloseCallback);
    onCloseCallback = nullptr;
    callback();
}

bool ParleyboxPlugin::IsInit() { return State().isInit; }

void ParleyboxPlugin::Init(const std::string& username, const std::string& profileId) {
    PluginState& state = State();
    if (state.isInit) return;
    engine::SceneObject* object = engine::SceneObject::create(RECEIVER_NAME);
    ParleyboxReceiver* receiver = object->addComponent<ParleyboxReceiver>();
    // The role is taken in onCreate, so this holds only if that has already run for the new
    // component and did not turn it away as a duplicate.
    if (receiver && ParleyboxReceiver::Instance() == receiver) {
        state.parleyboxReceiver = engine::Handle<ParleyboxReceiver>(receiver);
    } else {
        engine::Log::error("ParleyboxPlugin.Init failed! Can not create the ParleyboxReceiver GameObject!");
    }
    if (engine::JavaClass* plugin = ParleyboxClass()) {
        try {
            plugin->callStatic("engineInit", engine::Application::identity().bundleId, username, profileId);
        } catch (const engine::JavaException& e) {
            engine::Log::error(std::string("ParleyboxPlugin.Init: ") + e.what());
        }
    } else {
        engine::Log::error("ParleyboxPlugin.Init: Initialize failed!");
    }
    // Set even after a logged failure, so the start is tried once per run; CallStarted checks the
    // class for itself.
    state.isInit = true;
}

void ParleyboxPlugin::SetInitMessage(const std::string& text, const std::string& customerSupportName) {
    CallStarted("SetInitMessage", "setInitMessage", text, customerSupportName);
}

void ParleyboxPlugin::EnableFAQ(bool enable) {
    // Needs only the class, so unlike the calls through CallStarted it also works before Init.
    engine::JavaClass* plugin = ParleyboxClass();
    if (!plugin) {
        engine::Log::error("ParleyboxPlugin.EnableFAQ failed! ParleyboxClass = null");
        return;
    }
    try {
        plugin->callStatic("enableFAQ", enable);
    } catch (const engine::JavaException& e) {
        engine::Log::error(std::string("ParleyboxPlugin.EnableFAQ: ") + e.what());
    }
}

bool ParleyboxPlugin::IsTapRemoteNotification() {
    engine::JavaClass* plugin = ParleyboxClass();
    if (!plugin) {
        engine::Log::error("ParleyboxPlugin.IsTapRemoteNotification failed! ParleyboxClass = null");
        return false;
    }
    try {
        return plugin->callStatic<bool>("isTapEngineNotification");
    } catch (const engine::JavaException& e) {
        engine::Log::error(std::string("ParleyboxPlugin.IsTapRemoteNotification: ") + e.what());
        return false;
    }
}

void ParleyboxPlugin::OpenParleybox(std::function<void()> onCloseCallback) {
    // An empty callback leaves one that is still waiting in place. A new one is stored first, so
    // it is ready before the chat covers the app.
    if (onCloseCallback)
        if (ParleyboxReceiver* receiver = State().parleyboxReceiver.get()) receiver->onCloseCallback = std::move(onCloseCallback);
    CallStarted("OpenParleybox", "openParleyboxFromEngine");
}

}  // namespace Larkspan
