#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/CanvasGroup.h"

#include <functional>

// The canvas-group fader the popups share. Fades run on the fader, in game time, so a fade
// stands still while a full-screen ad holds the time scale at 0.
class AniamtionManager : public engine::Component {
public:
    // The live fader, set when it is created; none once it is gone.
    static AniamtionManager* instance();

    // Fades the group in (alpha 0 to 1) or out (1 to 0) over `duration` seconds, then runs the
    // callback. On a low-end device, or with the fader or the group missing, only the callback
    // runs, at once, and the alpha stays: a screen never waits for a fade that cannot happen.
    static void FadeCanvasGroup(engine::CanvasGroup* canvasGroup, float duration, bool isFadeOut,
                                std::function<void()> callback = {});

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    engine::Routine Fade(engine::Handle<engine::CanvasGroup> group, float duration, bool isFadeOut,
                         std::function<void()> callback);
};
