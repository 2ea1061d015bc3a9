#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"

#include <string>

// A screen that names the source under which its rewarded-video buttons may fall back to an
// interstitial when no video is ready.
class IRvFallbackSourceProvider {
public:
    virtual const std::string& RvFallbackSource() const = 0;

protected:
    ~IRvFallbackSourceProvider() = default;
};

// A rewarded-video button that stays interactable only while a video, or its interstitial
// fallback, can be shown: it asks the ads manager once a second while it is on.
class RvButtonUI : public engine::Component {
public:
    static constexpr float CHECK_INTERVAL_SECONDS = 1.0f;

    bool isAvailable() const;
    void SetInteractable(bool interactable);
    // The target button's state directly: no poll, nothing stored.
    void SetButtonInteractable(bool interactable);

    engine::Handle<engine::Button> targetButton;
    engine::RoutineHandle checkCoroutine;
    bool isInteractable = true;
    std::string fallbackSource;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine CheckAvailability();
};
