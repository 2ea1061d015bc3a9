/*
 * Fades a canvas group in or out with a routine on the current manager, then runs an optional
 * callback. onCreate publishes that manager for the static FadeCanvasGroup. When no fade can
 * start, the callback runs at once and the alpha stays untouched.
 */
#include "game/widgets/AniamtionManager.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Time.h"

namespace {
AniamtionManager* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"AniamtionManager", [] { s_Instance = nullptr; }};
}  // namespace

AniamtionManager* AniamtionManager::instance() { return s_Instance; }

void AniamtionManager::onCreate() { s_Instance = this; }

void AniamtionManager::onDestroy() {
    // If a newer manager has already taken over, destroying the older one must not clear its
    // pointer.
    if (s_Instance == this) s_Instance = nullptr;
}

void AniamtionManager::FadeCanvasGroup(engine::CanvasGroup* canvasGroup, float duration, bool isFadeOut,
                                       std::function<void()> callback) {
    AniamtionManager* fader = s_Instance;
    if (AdsManager::IsLED() || !fader || !fader->isActiveAndEnabled() || !canvasGroup) {
        if (callback) callback();
        return;
    }
    fader->startRoutine(fader->Fade(canvasGroup, duration, isFadeOut, std::move(callback)));
}

engine::Routine AniamtionManager::Fade(engine::Handle<engine::CanvasGroup> group, float duration, bool isFadeOut,
                                       std::function<void()> callback) {
    const double start = engine::Time::time();
    const double end = start + duration;
    if (engine::CanvasGroup* g = group.get()) g->setAlpha(isFadeOut ? 1.0f : 0.0f);
    // The group may be destroyed between frames, so its handle is tested each time; the callback
    // still follows.
    while (engine::Time::time() <= end && group) {
        // A fade of no length would divide by zero here: it lands on its end at once.
        const float t = duration > 0 ? static_cast<float>((engine::Time::time() - start) / duration) : 1.0f;
        group->setAlpha(isFadeOut ? 1.0f - t : t);
        co_await engine::endOfFrame();
    }
    // Frames rarely land exactly on the end time, so the final alpha is set here.
    if (engine::CanvasGroup* g = group.get()) g->setAlpha(isFadeOut ? 0.0f : 1.0f);
    if (callback) callback();
}
