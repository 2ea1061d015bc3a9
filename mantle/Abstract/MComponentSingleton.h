/*
 * Keeps one registered instance per component type in a static handle and decides which contender
 * holds it. Enabling a component runs TryInitialize, which destroys the newcomer if the holder is
 * not replaceable, and otherwise destroys the holder and registers the newcomer. Disabling the
 * holder clears the handle unless it is valid while disabled; destroying it clears the handle in
 * either case. TryGuarantee builds on this: it creates an object through TryCreate and accepts it
 * only if the enable step registered it.
 */
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "engine/scene/Scene.h"
#include "mantle/Abstract/MComponent.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/DelayedEvent.h"
#include "mantle/Static/MAssert.h"
#include "mantle/Static/TypeNames.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

// One current instance per component type, with replaceable and non-replaceable instances, a
// first-initialized event and, optionally, surviving scene loads.
template <class TSelf>
class MComponentSingleton : public MComponent {
public:
    // One instance per type: a singleton never sits on a template, so it need not be copyable.
    static constexpr bool kCopyable = false;

    static TSelf* Current() { return s_Current.get(); }
    static TSelf* Instance() { return s_Current.get(); }
    static TSelf* Agent() { return s_Current.get(); }
    // An instance valid while disabled counts as active for as long as the handle reaches it;
    // others must also be enabled on an active object.
    static bool IsActive() {
        TSelf* current = s_Current.get();
        return current && (current->m_IsValidWhileDisabled || current->isActiveAndEnabled());
    }

    bool IsReplaceable() const { return m_IsReplaceable; }
    void SetReplaceable(bool replaceable) { m_IsReplaceable = replaceable; }
    bool IsDontDestroyOnLoad() const { return m_DontDestroyOnLoad; }
    bool IsValidWhileDisabled() const { return m_IsValidWhileDisabled; }
    void SetValidWhileDisabled(bool valid) { m_IsValidWhileDisabled = valid; }
    DelayedEvent& OnFirstInitialized() { return m_OnFirstInitialized; }

    static bool TryCreate(TSelf*& instance) {
        instance = nullptr;
        if (TSelf* current = s_Current.get(); current && !current->m_IsReplaceable) return false;
        auto* object = engine::SceneObject::create("[" + TypeNames::Of<TSelf>() + "]");
        instance = object->template addComponent<TSelf>();
        return instance && instance->alive();
    }

    static bool TryGuarantee(TSelf*& instance) {
        instance = s_Current.get();
        if (instance) return true;
        if (!TryCreate(instance)) return false;
        // Success needs the registration itself, not just a live component. Otherwise the error is
        // logged and the new object destroyed, so the caller gets null.
        if (s_Current.get() == instance) return true;
        MConsole::NFE(std::make_exception_ptr(UnanticipatedException("Runtime singleton did not init after TryCreate")),
                      instance);
        if (instance) engine::Object::destroy(&instance->sceneObject());
        instance = nullptr;
        return false;
    }

    static bool TryGetScene(engine::Scene& scene) {
        const bool active = IsActive();
        // Written on both paths: a false result still hands back the active scene.
        scene = active ? s_Current.get()->sceneObject().scene() : engine::SceneManager::activeScene();
        return active;
    }

    bool TryInitialize(TSelf* self) {
        if (MAssert::Fails(static_cast<MComponentSingleton*>(self) == this, "Proper usage: TryInitialize(this)"))
            return false;
        // Enabling the holder again skips this block, since current equals self.
        if (TSelf* current = s_Current.get(); current && current != self) {
            if (!current->m_IsReplaceable) {
                engine::Object::destroy(&self->sceneObject());
                return false;
            }
            engine::Object::destroy(&current->sceneObject());
        }
        // A refused invoke ends here with this instance unregistered. After a success the event is
        // switched off, so a later disable and enable registers again without a second invoke.
        if (m_OnFirstInitialized.IsEnabled() && !m_OnFirstInitialized.TryInvoke()) return false;
        m_OnFirstInitialized.SetEnabled(false);
        s_Current = engine::Handle<TSelf>(self);
        static engine::ResetOnTestReset s_Reset{"MComponentSingleton", [] { s_Current.reset(); }};
        if (m_DontDestroyOnLoad) engine::Object::dontDestroyOnLoad(&sceneObject());
        return true;
    }

    void SetDontDestroyOnLoad(bool set) {
        m_DontDestroyOnLoad = set;
        // Outside play only the flag is kept; TryInitialize acts on it at the next registration.
        if (!engine::Application::isPlaying()) return;
        if (set) engine::Object::dontDestroyOnLoad(&sceneObject());
        else engine::SceneManager::moveObjectToScene(sceneObject().root(), engine::SceneManager::activeScene());
    }

    void ValidateInitialization(bool silentSuccess) {
        if (!silentSuccess) MConsole::Log("Singleton registration validated.", this);
    }

    // Editor time, while the game runs, current instance only: puts the object where its
    // survive-loads flag says it belongs.
    virtual void OnValidate() {
        if (!engine::Application::isPlaying() || s_Current.get() != this) return;
        const bool inPersistent = sceneObject().scene() == engine::SceneManager::persistentScene();
        if (m_DontDestroyOnLoad && !inPersistent) engine::Object::dontDestroyOnLoad(&sceneObject());
        else if (!m_DontDestroyOnLoad && inPersistent)
            engine::SceneManager::moveObjectToScene(sceneObject().root(), engine::SceneManager::activeScene());
    }

protected:
    void onEnable() override { TryInitialize(static_cast<TSelf*>(this)); }
    void onDisable() override {
        // The identity test matters in a replacement: if the outgoing instance is disabled after
        // the newcomer took the handle, it must not clear it.
        if (s_Current.get() == this && !m_IsValidWhileDisabled) s_Current.reset();
    }
    void onDestroy() override {
        // Clears what onDisable leaves registered when the instance is valid while disabled.
        if (s_Current.get() == this) s_Current.reset();
        m_OnFirstInitialized.TryCancelInvoke();
    }

    bool m_DontDestroyOnLoad = false;
    bool m_IsReplaceable = false;
    bool m_IsValidWhileDisabled = false;
    DelayedEvent m_OnFirstInitialized;

    inline static engine::Handle<TSelf> s_Current;
};

}  // namespace Larkspan::Mantle
