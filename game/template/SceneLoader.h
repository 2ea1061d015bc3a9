#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "engine/value/EnumNames.h"

#include <functional>
#include <string>
#include <vector>

namespace Orchard {

// The game's scenes; a member's name is the scene's address key and its engine name.
enum class Scenes : int { Init = 0, Game = 1, Game_newUI = 2 };
LS_ENUM_NAMES(Scenes, {Scenes::Init, "Init"}, {Scenes::Game, "Game"}, {Scenes::Game_newUI, "Game_newUI"})

// The one persistent object that runs the app's start-up after the scene "Init" and then serves
// every scene load of the game. A downloaded flight that waits takes effect at the next LoadScene.
class SceneLoader : public engine::Component {
public:
    // One object for the run, never on a template.
    static constexpr bool kCopyable = false;
    static constexpr const char* ANIMATION_FADE_IN = "FadeIn";
    static constexpr const char* ANIMATION_FADE_OUT = "FadeOut";
    static constexpr float FADE_SECONDS = 0.5f;
    static constexpr double BUSY_WAIT_SECONDS = 5.0;
    // The longest the boot screen waits for an app-open ad, whatever the remote limit says.
    static constexpr int MAX_APP_OPEN_AD_WAIT_SECONDS = 10;

    enum class SceneTransition : int { None = 0, Fade = 1, Animation = 2 };
    using SceneCallback = std::function<void()>;
    // Told whether the scene loaded; a failed load keeps the scene that was shown.
    using LoadCallback = std::function<void(bool loaded)>;

    struct SceneEvent {
        SceneEvent(Scenes sceneValue, SceneCallback sceneCallback, bool once);
        std::string scene;
        SceneCallback callback;
        bool callOnce;
    };

    static SceneLoader* instance();
    static Scenes CurrentScene();
    static Scenes PrevScene();

    // Applies a waiting flight, swaps Game for Game_newUI when switched on, runs the leave
    // callbacks, plays the transition and loads the scene by key.
    static void LoadScene(Scenes scene, SceneTransition transition, LoadCallback callback = {});
    // The current scene again: no flight applied, no swap, the scenes named stay as they are.
    static void ReloadScene(SceneTransition transition);
    static void LoadAddressableScene(const std::string& sceneName, LoadCallback callback = {});
    static void LoadSceneWithLoadingScene(Scenes scene, Scenes loadingScene, SceneTransition transition);
    static void OnSceneOpened(Scenes scene, SceneCallback callback, bool callOnce);
    static void OnSceneLeave(Scenes scene, SceneCallback callback, bool callOnce);
    // Emitted just before each scene load of LoadScene and ReloadScene.
    static engine::Sink<> OnSceneChanged();
    // The two transitions: the callback runs when the screen is covered (at once on a low-end
    // device).
    static void FadePanel(SceneCallback callback);
    static void FadeAnimation(SceneCallback callback);
    static void HideFadePanel();
    static void UpdateFlights();
    static void InitializeManagers();

    // The start-up's cloud-save check; the callback runs when it has finished.
    void StartCloudSave(SceneCallback callback);

    // Set with the scene.
    Scenes firstScene = Scenes::Game;
    // Init means none: the start-up's own loading sequence runs.
    Scenes loadingScene = Scenes::Init;
    engine::Handle<engine::SceneObject> background;
    engine::Handle<engine::SceneObject> cloudSavePopupTemplate;
    engine::Handle<engine::SceneObject> uiCanvasObj;
    engine::Handle<engine::SceneObject> logoCanvasObj;
    engine::Handle<engine::Animator> transitionAnimator;
    engine::Handle<engine::Image> fadePanel;

    Scenes prevScene = Scenes::Init;
    std::vector<SceneEvent> sceneOpenEvents;
    std::vector<SceneEvent> sceneLeaveEvents;
    bool isLsCloudSaveDone = false;
    // The skin data came in during start-up (the ball is dressed from it).
    bool isSkinDataLoaded = false;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    engine::Routine LoadingSequence();
    engine::Routine AppOpenAdWait();
    engine::Routine WaitAnimation(SceneCallback callback);
    engine::Routine LoadingSceneRoutine(std::string sceneName);
    void RunLeaveCallbacks(const std::string& sceneName);
    void OnActiveSceneChanged(engine::Scene previous, engine::Scene next);
    void SetFadeAlpha(float alpha);

    engine::Signal<> onSceneChanged;
    engine::ScopedConnection m_ActiveSceneChanged;
};

}  // namespace Orchard
