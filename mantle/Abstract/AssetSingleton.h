#pragma once

#include "engine/core/Object.h"
#include "engine/core/ProcessRegistry.h"
#include "mantle/Abstract/Asset.h"
#include "mantle/Runtime/DelayedEvent.h"

namespace Larkspan::Mantle {

// One current instance per asset type. A later instance replaces the current one only when
// the current one is replaceable; otherwise the newcomer destroys itself on enable.
template <class TSelf>
class AssetSingleton : public Asset {
public:
    static TSelf* Current() { return s_Current.get(); }
    static TSelf* Instance() { return s_Current.get(); }
    static TSelf* Agent() { return s_Current.get(); }
    static bool IsActive() { return s_Current.alive(); }

    bool IsReplaceable() const { return m_IsReplaceable; }
    void SetReplaceable(bool replaceable) { m_IsReplaceable = replaceable; }
    DelayedEvent& OnFirstInitialized() { return m_OnFirstInitialized; }

    // The current instance, made when there is none.
    static bool TryGuarantee(TSelf*& instance) {
        instance = s_Current.get();
        if (instance) return true;
        if (!Asset::TryCreate<TSelf>(instance)) return false;
        // The creation's own enable step must have registered it.
        return instance != nullptr && s_Current.get() == instance;
    }

    bool TryInitialize(TSelf* self) {
        if (TSelf* current = s_Current.get(); current && current != self) {
            if (!current->m_IsReplaceable) {
                Asset::Destroy(self);
                return false;
            }
            Asset::Destroy(current);
        }
        if (m_OnFirstInitialized.IsEnabled() && !m_OnFirstInitialized.TryInvoke()) return false;
        m_OnFirstInitialized.SetEnabled(false);
        s_Current = engine::Handle<TSelf>(self);
        static engine::ResetOnTestReset s_Reset{"AssetSingleton", [] { s_Current.reset(); }};
        return true;
    }

protected:
    void OnEnable() override { TryInitialize(static_cast<TSelf*>(this)); }
    void OnDisable() override {
        if (s_Current.get() == this) s_Current.reset();
    }

    bool m_IsReplaceable = false;
    DelayedEvent m_OnFirstInitialized;

private:
    inline static engine::Handle<TSelf> s_Current;
};

}  // namespace Larkspan::Mantle
