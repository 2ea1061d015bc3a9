/*
 * Starts the game up and moves it from scene to scene. Start-up repairs and upgrades the save,
 * settles the cloud save, refreshes the asset catalogue, starts the managers and then loads the
 * first scene. A scene load runs the leave callbacks, plays a transition, loads the scene by name
 * and reports the result, while open callbacks run when the engine announces the new active scene.
 * The static methods find the one live loader through a shared handle, and asynchronous callbacks
 * hold handles to it because it may be gone when they run.
 */
#include "game/template/SceneLoader.h"

// Index of this file
// [SECTION] statics
// [SECTION] start-up
// [SECTION] loading sequence
// [SECTION] scene loads
// [SECTION] transitions

#include "ads/manager/AdsManager.h"
#include "ads/manager/AppOpenAdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "analytics/logs/LsLogs.h"
#include "engine/assets/Assets.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/tween/Tween.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/FeatureSwitches.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/core/SaveDataUpgrader.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/LiveEventAssetLoader.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/CloudSaveSelectFilePopup.h"
#include "game/tower/PlayerModelController.h"
#include "online/account/LoginToLarkspan.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"
#include "online/cloudsave/GooglePlayLogin.h"
#include "online/server/GeoHelper.h"
#include "online/server/ServerTimeHelper.h"
#include "plugins/localization/LocalizationHelper.h"
#include "plugins/startup/TrellisPlugin.h"

#include <exception>
#include <utility>

namespace Orchard {

// [SECTION] statics

namespace {

// Kept apart from the component so that the current scene can be read when no loader exists. A
// test reset puts back an empty handle and Scenes::Init.
struct Statics {
    engine::Handle<SceneLoader> instance;
    Scenes currentScene = Scenes::Init;
};

Statics& statics() {
    static Statics s;
    static engine::ResetOnTestReset reset{"SceneLoader statics", [] { s = Statics(); }};
    return s;
}

// This text is both the key given to Assets::loadScene and the name compared with the engine's
// active scene. The enumerators therefore have to match the scene names, or loads and open
// callbacks miss.
std::string NameOf(Scenes scene) { return engine::enumText(scene); }

// Once per process, before the first scene and before the global context exists.
engine::StartupHook s_AfterAssembliesLoaded{engine::StartupPhase::AfterCodeLoaded, "SceneLoader", [] {
                                                // This pass runs before the single-save keys are
                                                // registered; onStart runs the check again once they
                                                // are.
                                                Larkspan::SaveDataHelper::Instance().CheckAndFixSaveData();
                                                Localytics::InitCustomDimensions();
                                            }};

// The lookup for operations that need a loader. It logs the operation's name and returns null when
// there is none, so callers must test the result.
SceneLoader* Require(const char* operation) {
    SceneLoader* loader = statics().instance.get();
    if (!loader) engine::Log::error(std::string("[SceneLoader] ") + operation + " without a scene loader");
    return loader;
}

}  // namespace

SceneLoader::SceneEvent::SceneEvent(Scenes sceneValue, SceneCallback sceneCallback, bool once)
    : scene(NameOf(sceneValue)), callback(std::move(sceneCallback)), callOnce(once) {}

SceneLoader* SceneLoader::instance() { return statics().instance.get(); }
Scenes SceneLoader::CurrentScene() { return statics().currentScene; }
Scenes SceneLoader::PrevScene() {
    SceneLoader* loader = instance();
    return loader ? loader->prevScene : Scenes::Init;
}

engine::Sink<> SceneLoader::OnSceneChanged() {
    // The audio controller connects to it when it is created, and the scene loader outlives it.
    static engine::Signal<> unbound;
    SceneLoader* loader = instance();
    return loader ? engine::Sink<>(loader->onSceneChanged) : engine::Sink<>(unbound);
}

void SceneLoader::OnSceneOpened(Scenes scene, SceneCallback callback, bool callOnce) {
    // Entries are kept in the order they are added, duplicates included. Without a loader the
    // callback is dropped after the error is logged.
    if (SceneLoader* loader = Require("OnSceneOpened")) loader->sceneOpenEvents.emplace_back(scene, std::move(callback), callOnce);
}

void SceneLoader::OnSceneLeave(Scenes scene, SceneCallback callback, bool callOnce) {
    if (SceneLoader* loader = Require("OnSceneLeave")) loader->sceneLeaveEvents.emplace_back(scene, std::move(callback), callOnce);
}

// [SECTION] start-up

void SceneLoader::onCreate() {
    statics().instance = engine::Handle<SceneLoader>(this);
    engine::Object::dontDestroyOnLoad(&sceneObject());
}

void SceneLoader::onDestroy() {
    // Only the registered loader clears the handle, so destroying another one leaves the live
    // registration in place.
    if (statics().instance.get() == this) statics().instance.reset();
}

void SceneLoader::onStart() {
    Larkspan::GeoHelper::Instance().GetCountryCode(nullptr, false);
    engine::Input::setMultiTouchEnabled(false);
    m_ActiveSceneChanged = engine::SceneManager::addActiveSceneChanged(
        [this](engine::Scene previous, engine::Scene next) { OnActiveSceneChanged(previous, next); });
    Larkspan::SaveDataHelper& store = Larkspan::SaveDataHelper::Instance();
    // The order matters from here: the keys are registered first, then the save is checked, then
    // upgraded. Login and cloud save come after, so they meet data already in the latest layout.
    store.InitSingleSaveKeys(PlayerPrefsProperties::SINGLE_SAVE_DATA_KEYS());
    store.CheckAndFixSaveData();
    SaveDataUpgrader& upgrader = SaveDataUpgrader::Instance();
    if (upgrader.NeedUpgradeData()) upgrader.UpgradeToLatestVersion();
    Larkspan::TrellisPlugin::InitAll();
    if (background) background->setActive(true);
    Larkspan::LsLogs::LsAppFinishLoadingLog(engine::SceneManager::activeScene().name(), "success");
    Larkspan::LoginToLarkspan::Instance().TryLogin();
    // LoadingSequence waits for this flag before it starts the managers.
    StartCloudSave([this] { isLsCloudSaveDone = true; });
    // Any loading scene other than Init takes the direct route to the first scene, and
    // LoadingSequence is not started.
    if (loadingScene != Scenes::Init) {
        LoadSceneWithLoadingScene(firstScene, loadingScene, SceneTransition::Fade);
        return;
    }
    startRoutine(LoadingSequence());
}

// Signs in first, then compares the saves. The first function passed to CheckCloudSave handles a
// conflict and must call resolve for the check to go on; the second runs when the check is over
// and passes the news to the caller.
void SceneLoader::StartCloudSave(SceneCallback callback) {
    engine::Handle<SceneLoader> self(this);
    Larkspan::GooglePlayLogin::Instance().Init([self, callback = std::move(callback)] {
        Larkspan::GoogleCloudSaveManager::Instance().CheckCloudSave(
            [self](const Larkspan::SaveData& cloudSaveData, engine::DateTime clientLastUpdateTime,
                   std::function<void()> resolve) {
                if (!self) return;
                // The popup lives on the UI canvas, so that canvas is shown and the logo hidden
                // before the popup is made.
                if (self->uiCanvasObj) self->uiCanvasObj->setActive(true);
                if (self->logoCanvasObj) self->logoCanvasObj->setActive(false);
                if (!self->cloudSavePopupTemplate || !self->uiCanvasObj) {
                    // Without its screen the player cannot choose: keep the device save.
                    Larkspan::LsDebug::LogError("SceneLoader: no save-conflict popup; the device save stays");
                    resolve();
                    return;
                }
                engine::SceneObject* popup =
                    engine::SceneObject::instantiate(*self->cloudSavePopupTemplate, self->uiCanvasObj.get());
                popup->setActive(true);
                if (auto* choice = popup->getComponent<CloudSaveSelectFilePopup>()) {
                    // The popup's answer is not needed here: resolve is called whichever save was
                    // picked.
                    choice->SetData(clientLastUpdateTime, cloudSaveData, [resolve](bool) { resolve(); });
                } else {
                    // A popup without the choice component could never answer, so the check is
                    // resolved at once and start-up does not hang on it.
                    resolve();
                }
            },
            [callback] {
                if (callback) callback();
            });
    });
}

// Called from LoadingSequence after the cloud save is settled. The skins' Init has to come before
// the LoadScriptables call later in that sequence.
void SceneLoader::InitializeManagers() {
    Larkspan::ServerTimeHelper::Instance().GetServerTime(nullptr);
    Larkspan::LocalizationHelper::LoadRemoteLocalizationAsset();
    if (ProgressionManager* skins = ProgressionManager::Instance()) skins->Init();
    Localytics::RegisterEvents();
    // The facade's frame-rate sampler, kept for the rest of the run.
    if (!Localytics::Instance()) engine::SceneObject::create("Localytics")->addComponent<Localytics>();
    GameCurrencyManager::Initialize();
}

// [SECTION] loading sequence

engine::Routine SceneLoader::LoadingSequence() {
    // One wait object serves all the pauses between the steps; each co_await on it lasts
    // FADE_SECONDS.
    engine::WaitSeconds halfSecond{FADE_SECONDS};
    co_await halfSecond;
    co_await engine::waitUntil([] { return engine::Assets::cacheReady(); });
    // Offline, the catalogue check and the cache cleaning are skipped and start-up goes on with
    // the content already on the device.
    if (engine::Internet::isReachable()) {
        auto check = engine::Assets::checkForCatalogueUpdates();
        co_await check;
        if (check.valid() && check.succeeded()) {
            // The list is copied out because the check's handle is released below. An empty list
            // means there is nothing to update.
            std::vector<std::string> catalogues = check.result();
            if (!catalogues.empty()) {
                auto update = engine::Assets::updateCatalogues(catalogues, true, true);
                co_await update;
            }
            check.release();
        }
        auto cleanup = engine::Assets::cleanBundleCache();
        co_await cleanup;
        if (cleanup.valid()) cleanup.release();
    }
    // The cloud save began in onStart and may finish before or after the catalogue work. Waiting
    // here means the managers do not start while the choice between two saves is still open.
    co_await engine::waitUntil([this] { return isLsCloudSaveDone; });
    InitializeManagers();
    co_await halfSecond;
    LiveEventAssetLoader::Instance().Init();
    co_await halfSecond;
    if (ProgressionManager* skins = ProgressionManager::Instance()) {
        engine::Handle<SceneLoader> self(this);
        // The sequence moves on without waiting for this callback, so the callback looks up the
        // loader, the model and the manager again and skips whichever is missing.
        skins->LoadScriptables([self] {
            if (self) self->isSkinDataLoaded = true;
            // Dress the ball in the worn skin.
            if (PlayerModelController* model = PlayerModelController::Instance)
                if (ProgressionManager* loaded = ProgressionManager::Instance())
                    model->ChangeModel(loaded->CurrentUsedSkinProgressionSetting());
        });
    }
    co_await halfSecond;
    co_await AppOpenAdWait();
    double busyFrom = engine::Time::realtimeSinceStartup();
    // The wait ends when the asset manager is idle or after BUSY_WAIT_SECONDS, whichever comes
    // first, so a stuck load cannot hold back the first scene.
    while (AddressableLoadManager::Instance().IsBusy() &&
           engine::Time::realtimeSinceStartup() - busyFrom < BUSY_WAIT_SECONDS)
        co_await engine::nextFrame();
    engine::Handle<SceneLoader> self(this);
    LoadScene(firstScene, SceneTransition::Fade, [self](bool loaded) {
        // The first app-open ad is considered only after a successful load, and one frame later.
        if (!loaded || !self) return;
        Larkspan::SceneObjectApi::DelayFrame(Larkspan::HostHandle(self.get()), 1,
                                             [] { AppOpenAdsManager::Instance().CheckIfShowFirstAd(); });
    });
}

// Gives an app-open ad a limited time to become available. It returns at once when these ads are
// off, on a first launch or when IsLED is true.
engine::Routine SceneLoader::AppOpenAdWait() {
    if (!AppOpenAdsManager::EnableAppOpenAds() || Larkspan::GlobalContext::IsFirstLaunch() || AdsManager::IsLED())
        co_return;
    int limit = AppOpenAdsManager::AppOpenAdMaxWaitSec();
    if (limit > MAX_APP_OPEN_AD_WAIT_SECONDS) {
        engine::Log::warning("[SceneLoader] AppOpenAdMaxWaitSec " + std::to_string(limit) + " is past " +
                             std::to_string(MAX_APP_OPEN_AD_WAIT_SECONDS) + " s; the wait ends there");
        limit = MAX_APP_OPEN_AD_WAIT_SECONDS;
    }
    engine::WaitSeconds oneSecond{1.0};
    for (int counter = 0;; ++counter) {
        // The test comes before the wait. A limit of 3 allows four tests and three one-second
        // waits; a limit of 0 or less tests once and does not wait.
        if (AppOpenAdsManager::Instance().IsAdAvailable() || counter >= limit) co_return;
        co_await oneSecond;
    }
}

// [SECTION] scene loads

void SceneLoader::UpdateFlights() {
    Larkspan::FlightHelper& flight = Larkspan::GlobalContext::Flight();
    if (!flight.HasNewDownloadedData()) return;
    try {
        flight.ApplyNewDownloadedData();
    } catch (const std::exception& e) {
        engine::Log::error(std::string("[SceneLoader] Applying the downloaded flight failed: ") + e.what());
    }
}

void SceneLoader::RunLeaveCallbacks(const std::string& sceneName) {
    // Last to first, so an entry removed behind the walk does not move the ones still ahead.
    for (std::size_t i = sceneLeaveEvents.size(); i-- > 0;) {
        // A callback may itself have removed entries, so the index is checked against the present
        // size before the entry is read.
        if (i >= sceneLeaveEvents.size() || sceneLeaveEvents[i].scene != sceneName) continue;
        // The callback is copied before the erase destroys its entry, and called last because it
        // may change the list. With three matching one-time entries, indexes 2, 1 and 0 are run
        // and removed in turn.
        SceneCallback callback = sceneLeaveEvents[i].callback;
        if (sceneLeaveEvents[i].callOnce) sceneLeaveEvents.erase(sceneLeaveEvents.begin() + static_cast<long>(i));
        if (callback) callback();
    }
}

// Runs the open callbacks with the same backward walk as RunLeaveCallbacks. The engine triggers
// it, so it follows the scene that really became active and not the one LoadScene has named.
void SceneLoader::OnActiveSceneChanged(engine::Scene, engine::Scene next) {
    std::string name = next.name();
    for (std::size_t i = sceneOpenEvents.size(); i-- > 0;) {
        if (i >= sceneOpenEvents.size() || sceneOpenEvents[i].scene != name) continue;
        SceneCallback callback = sceneOpenEvents[i].callback;
        if (sceneOpenEvents[i].callOnce) sceneOpenEvents.erase(sceneOpenEvents.begin() + static_cast<long>(i));
        if (callback) callback();
    }
}

// Order matters: flight data is applied, the target is settled, leave callbacks run while
// CurrentScene still names the old scene, and then the transition starts. The callback gets false
// when there is no loader or the load fails.
void SceneLoader::LoadScene(Scenes scene, SceneTransition transition, LoadCallback callback) {
    SceneLoader* loader = Require("LoadScene");
    if (!loader) {
        if (callback) callback(false);
        return;
    }
    UpdateFlights();
    // Read after the flight is applied, so a newly downloaded switch counts at once.
    if (scene == Scenes::Game && FeatureSwitches::EnableNewUi()) scene = Scenes::Game_newUI;
    Scenes leaving = statics().currentScene;
    loader->RunLeaveCallbacks(NameOf(leaving));
    std::string name = NameOf(scene);
    engine::Log::info("[SceneLoader] Loading scene: " + name);
    // Each BeginSceneLoad is matched by the EndSceneLoad in LoadAddressableScene's completion
    // handler, which runs on success and failure alike.
    AddressableLoadManager::Instance().BeginSceneLoad();
    Scenes previous = loader->prevScene;
    // A failed load leaves the old scene on screen, so the scenes named go back to it.
    LoadCallback done = [scene, leaving, previous, callback = std::move(callback)](bool loaded) {
        // The names are rolled back only if this scene is still the current one; if a later load
        // has named another scene, they stay. For Init to Game, a failure puts CurrentScene back
        // to Init and PrevScene back to its value before the call.
        if (!loaded && statics().currentScene == scene) {
            statics().currentScene = leaving;
            if (SceneLoader* self = instance()) self->prevScene = previous;
        }
        if (callback) callback(loaded);
    };
    engine::Handle<SceneLoader> self(loader);
    switch (transition) {
        case SceneTransition::Animation:
            // Here listeners hear of the change before the animation starts, while the Fade case
            // tells them once the panel is opaque.
            loader->onSceneChanged.emit();
            FadeAnimation([name, done] { LoadAddressableScene(name, done); });
            break;
        case SceneTransition::Fade:
            FadePanel([self, name, done] {
                // Stops the old scene's tweens while the panel covers the screen. FadePanel
                // creates its fade-out tween only after this callback returns, so that tween is
                // not among those killed.
                engine::Tweens::killAll();
                if (self) self->onSceneChanged.emit();
                LoadAddressableScene(name, done);
            });
            break;
        default:
            loader->onSceneChanged.emit();
            LoadAddressableScene(name, done);
            break;
    }
    // Named as soon as the transition has started, before the scene has loaded.
    if (SceneLoader* live = self.get()) live->prevScene = leaving;
    statics().currentScene = scene;
}

// Loads the current scene again. CurrentScene and PrevScene stay as they are, so no rollback is
// needed on failure, and listeners are told before the transition in every case.
void SceneLoader::ReloadScene(SceneTransition transition) {
    SceneLoader* loader = Require("ReloadScene");
    if (!loader) return;
    std::string name = NameOf(statics().currentScene);
    loader->RunLeaveCallbacks(name);
    engine::Log::info("[SceneLoader] Loading scene: " + name);
    AddressableLoadManager::Instance().BeginSceneLoad();
    loader->onSceneChanged.emit();
    auto load = [name] { LoadAddressableScene(name, nullptr); };
    switch (transition) {
        case SceneTransition::Animation: FadeAnimation(load); break;
        case SceneTransition::Fade: FadePanel(load); break;
        default: load(); break;
    }
}

// The shared last step of the scene loads. BeginSceneLoad must have been called before, since the
// completion handler calls EndSceneLoad.
void SceneLoader::LoadAddressableScene(const std::string& sceneName, LoadCallback callback) {
    engine::AssetHandle<engine::Scene> handle = engine::Assets::loadScene(sceneName, engine::LoadSceneMode::Single);
    // The handle goes with the scene when a later load replaces it.
    handle.onCompleted([sceneName, callback = std::move(callback)](engine::AssetHandle<engine::Scene> done) {
        AddressableLoadManager::Instance().EndSceneLoad();
        bool loaded = done.succeeded();
        if (!loaded) {
            engine::Log::error("[SceneLoader] Failed to load scene " + sceneName + ": " + done.error());
            // A failed load has no scene to own the handle, so it is released here, after its
            // error text has been read.
            done.release();
        }
        if (callback) callback(loaded);
    });
}

void SceneLoader::LoadSceneWithLoadingScene(Scenes scene, Scenes loadingScene, SceneTransition transition) {
    (void)loadingScene;
    (void)transition;
    SceneLoader* loader = Require("LoadSceneWithLoadingScene");
    if (!loader) return;
    // Leave callbacks run before the routine starts, while the old scene is still loaded.
    loader->RunLeaveCallbacks(NameOf(statics().currentScene));
    engine::Log::info("[SceneLoader] Loading scene: " + NameOf(scene));
    loader->startRoutine(loader->LoadingSceneRoutine(NameOf(scene)));
}

// The name is taken by value because a routine can outlive the call that made it, and a reference
// to the caller's temporary string would dangle.
engine::Routine SceneLoader::LoadingSceneRoutine(std::string sceneName) {
    AddressableLoadManager::Instance().BeginSceneLoad();
    LoadAddressableScene(sceneName, nullptr);
    co_await engine::waitSeconds(2.0);
}

// [SECTION] transitions

void SceneLoader::SetFadeAlpha(float alpha) {
    // Only the alpha changes, so the panel keeps the colour it was given.
    if (fadePanel) fadePanel->setColor(fadePanel->color().withAlpha(alpha));
}

// Fades the panel from clear to opaque, runs the callback under cover, then fades back and hides
// the panel. Each half takes FADE_SECONDS.
void SceneLoader::FadePanel(SceneCallback callback) {
    SceneLoader* loader = instance();
    if (AdsManager::IsLED() || !loader || !loader->fadePanel) {
        // With no fade to play the callback still runs, at once and inside this call, because it
        // carries the scene load.
        if (callback) callback();
        return;
    }
    engine::Handle<SceneLoader> self(loader);
    engine::Image* panel = loader->fadePanel.get();
    // The panel takes raycasts for as long as the transition lasts; HideFadePanel turns this off
    // again.
    panel->setRaycastTarget(true);
    loader->SetFadeAlpha(0);
    panel->sceneObject().setActive(true);
    // The tweens read and write through these two functions. Both look the panel up again on each
    // call, so a loader or panel destroyed mid-fade gives alpha 0 and ignored writes.
    auto get = [self] { return self && self->fadePanel ? self->fadePanel->color().a : 0.0f; };
    auto set = [self](float alpha) {
        if (self) self->SetFadeAlpha(alpha);
    };
    engine::Tweens::to(get, set, 1.0f, FADE_SECONDS).setTarget(panel).onComplete([self, get, set, callback] {
        if (callback) callback();
        // The callback may have destroyed the loader or its panel, so both are tested again before
        // the second half starts.
        if (!self || !self->fadePanel) return;
        engine::Tweens::to(get, set, 0.0f, FADE_SECONDS).setTarget(self->fadePanel.get()).onComplete([] {
            HideFadePanel();
        });
    });
}

// Ends a fade by undoing what FadePanel set up: alpha back to 0, no raycasts, object inactive.
void SceneLoader::HideFadePanel() {
    SceneLoader* loader = instance();
    if (!loader || !loader->fadePanel) return;
    loader->SetFadeAlpha(0);
    loader->fadePanel->setRaycastTarget(false);
    loader->fadePanel->sceneObject().setActive(false);
}

// The animator's counterpart of FadePanel: it triggers the fade-in and leaves the waiting to
// WaitAnimation. Without an animator, or when IsLED is true, the callback runs at once so the load
// still happens.
void SceneLoader::FadeAnimation(SceneCallback callback) {
    SceneLoader* loader = instance();
    if (AdsManager::IsLED() || !loader || !loader->transitionAnimator) {
        if (callback) callback();
        return;
    }
    loader->transitionAnimator->setTrigger(ANIMATION_FADE_IN);
    loader->startRoutine(loader->WaitAnimation(std::move(callback)));
}

// Runs the callback when the fade-in has played, then triggers the fade-out. The animator is
// tested again after each frame; if it disappears, the waits end and the callback still runs, so
// the scene load is not lost.
engine::Routine SceneLoader::WaitAnimation(SceneCallback callback) {
    // The trigger takes effect at the animator's next advance; until then the state that played
    // before (whose time may well be past 1) is not the fade-in's.
    std::string before = transitionAnimator ? transitionAnimator->currentStateInfo(0).name() : std::string();
    // Waits two frames at most for the state's name to change. The cap matters when the fade-in
    // was already the current state, since its name would then stay the same.
    for (int frames = 0; frames < 2 && transitionAnimator && transitionAnimator->currentStateInfo(0).name() == before;
         ++frames)
        co_await engine::nextFrame();
    // A normalizedTime of 1 means the state has played through once; 0.5 would be halfway.
    while (transitionAnimator && transitionAnimator->currentStateInfo(0).normalizedTime < 1.0f)
        co_await engine::nextFrame();
    if (callback) callback();
    if (transitionAnimator) transitionAnimator->setTrigger(ANIMATION_FADE_OUT);
}

}  // namespace Orchard
