#include "game/scenes/GameScenes.h"

#include "ads/manager/AdsManager.h"
#include "analytics/lifecycle/ApplicationUserDetect.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/LsFeatures.h"
#include "game/meta/DailyMissionManager.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/SkinContent.h"
#include "game/screens/AppUpdatePopup.h"
#include "game/screens/CloudSaveSelectFilePopup.h"
#include "game/scenes/OnlineScreens.h"
#include "game/template/AudioController.h"
#include "game/scenes/BootScenes.h"
#include "game/template/SceneLoader.h"
#include "game/tower/SkinModelCamera.h"
#include "game/tower/TowerContent.h"
#include "game/scenes/TowerScene.h"

namespace Orchard {

namespace {

// A UI object that fills its parent's rectangle.
engine::SceneObject* Stretched(const char* name, engine::SceneObject* parent) {
    engine::SceneObject* object = engine::SceneObject::create(name, parent);
    auto* rect = object->addComponent<engine::RectTransform>();
    rect->setAnchorMin({0, 0});
    rect->setAnchorMax({1, 1});
    rect->setSizeDelta({0, 0});
    return object;
}

engine::SceneObject* CanvasObject(const char* name, engine::SceneObject* parent, int sortingOrder) {
    engine::SceneObject* object = Stretched(name, parent);
    object->addComponent<engine::Canvas>()->setSortingOrder(sortingOrder);
    return object;
}

engine::Text* Label(const char* name, engine::SceneObject* parent) {
    return Stretched(name, parent)->addComponent<engine::Text>();
}

// A button covering the given part of its parent, with its label.
engine::Button* ChoiceButton(const char* name, const char* label, engine::SceneObject* parent, engine::Vector2 anchorMin,
                             engine::Vector2 anchorMax) {
    engine::SceneObject* object = Stretched(name, parent);
    auto* rect = object->getComponent<engine::RectTransform>();
    rect->setAnchorMin(anchorMin);
    rect->setAnchorMax(anchorMax);
    object->addComponent<engine::Image>();
    Label("Label", object)->setText(label);
    return object->addComponent<engine::Button>();
}

// FadeIn covers the screen and FadeOut uncovers it; both come from any state on their trigger.
std::shared_ptr<engine::AnimatorController> TransitionController() {
    auto controller = engine::AnimatorController::create("Transition");
    controller->addParameter(SceneLoader::ANIMATION_FADE_IN, engine::AnimatorParameterType::Trigger);
    controller->addParameter(SceneLoader::ANIMATION_FADE_OUT, engine::AnimatorParameterType::Trigger);
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    controller->addState({.name = "FadeIn", .length = SceneLoader::FADE_SECONDS});
    controller->addState({.name = "FadeOut", .length = SceneLoader::FADE_SECONDS});
    controller->addTransition({.to = "FadeIn", .conditions = {{SceneLoader::ANIMATION_FADE_IN}}});
    controller->addTransition({.to = "FadeOut", .conditions = {{SceneLoader::ANIMATION_FADE_OUT}}});
    controller->addTransition({.from = "FadeOut", .to = "Idle", .hasExitTime = true});
    return controller;
}

// The maker's start-up features run once per run, from here. Their update offers go under the
// canvas "UI" the popup looks for; it outlives scene loads, as the features do, so that an offer
// that comes in while the game scene loads stays up over it.
void BuildFeatures() {
    engine::SceneObject* ui = CanvasObject("UI", nullptr, 900);
    ui->addComponent<engine::CanvasScaler>();
    engine::Object::dontDestroyOnLoad(ui);
    engine::SceneObject* object = engine::SceneObject::create("LsFeatures");
    object->setActive(false);
    engine::Object::dontDestroyOnLoad(object);
    auto* features = object->addComponent<LsFeatures>();
    features->optionalUpdatePrefab = OnlineScreens::BuildAppUpdatePopupTemplate(object, false);
    features->forceUpdatePrefab = OnlineScreens::BuildAppUpdatePopupTemplate(object, true);
    object->setActive(true);
}

void BuildBootstrap() { engine::SceneObject::create("LoadInitScene")->addComponent<LoadInitScene>(); }

void BuildInit() {
    // The level database loads with the start-up screen, well before the game scene needs it;
    // the ball's skin model and the flying pieces' animator live for the run.
    TowerContent::Instance().LoadLevelDatabase();
    TowerScene::EnsureRunObjects();
    engine::SceneObject* initialiser = engine::SceneObject::create("Initialiser");
    initialiser->setActive(false);
    initialiser->addComponent<Initialiser>();
    initialiser->setActive(true);

    // Services that live for the run.
    engine::SceneObject::create("ProgressionManager")->addComponent<ProgressionManager>();
    engine::SceneObject::create("DailyMissionManager")->addComponent<DailyMissionManager>();
    ModelPreviewController::Create();
    engine::SceneObject::create("AdsManager")->addComponent<AdsManager>();
    engine::SceneObject::create("ApplicationUserDetect")->addComponent<ApplicationUserDetect>();
    BuildFeatures();

    // The boot screen.
    engine::SceneObject* screen = engine::SceneObject::create("InitSceneUI");
    auto* ui = screen->addComponent<InitSceneUI>();
    engine::SceneObject* logoCanvas = CanvasObject("LogoCanvas", screen, 0);
    Label("Logo", logoCanvas)->setText("Larkspan");
    engine::SceneObject* uiCanvas = CanvasObject("UICanvas", screen, 10);
    uiCanvas->setActive(false);
    engine::SceneObject* background = Stretched("Background", logoCanvas);
    background->addComponent<engine::Image>()->setColor(engine::Color::black());
    background->setActive(false);
    ui->background = background;

    // The save-conflict popup, copied under the UI canvas when a conflict comes up.
    engine::SceneObject* popupTemplate = Stretched("CloudSaveSelectFilePopup", nullptr);
    popupTemplate->setActive(false);
    popupTemplate->addComponent<SkinModelCover>();
    auto* popup = popupTemplate->addComponent<CloudSaveSelectFilePopup>();
    popup->deviceTimeText = Label("DeviceTime", popupTemplate);
    popup->cloudTimeText = Label("CloudTime", popupTemplate);
    popup->deviceSkinText = Label("DeviceSkins", popupTemplate);
    popup->cloudSkinText = Label("CloudSkins", popupTemplate);
    popup->deviceButton = ChoiceButton("DeviceButton", "Device", popupTemplate, {0.1f, 0.1f}, {0.45f, 0.2f});
    popup->cloudButton = ChoiceButton("CloudButton", "Cloud", popupTemplate, {0.55f, 0.1f}, {0.9f, 0.2f});
    popup->closeButton = ChoiceButton("CloseButton", "Close", popupTemplate, {0.8f, 0.85f}, {0.95f, 0.95f});

    // The scene loader and its transitions live on one persistent object, so a fade-out plays on
    // while the next scene loads.
    engine::SceneObject* loaderObject = engine::SceneObject::create("SceneLoader");
    loaderObject->setActive(false);
    auto* loader = loaderObject->addComponent<SceneLoader>();
    engine::SceneObject* transitionCanvas = CanvasObject("TransitionCanvas", loaderObject, 1000);
    engine::SceneObject* fade = Stretched("FadePanel", transitionCanvas);
    auto* fadeImage = fade->addComponent<engine::Image>();
    fadeImage->setColor(engine::Color::black().withAlpha(0));
    fadeImage->setRaycastTarget(false);
    // The ball stays behind the fade, from its first frame to its last, in the new scene too.
    fade->addComponent<SkinModelCover>();
    fade->setActive(false);
    auto* animator = transitionCanvas->addComponent<engine::Animator>();
    animator->setController(TransitionController());
    loader->firstScene = Scenes::Game;
    loader->loadingScene = Scenes::Init;
    loader->background = background;
    loader->cloudSavePopupTemplate = popupTemplate;
    loader->uiCanvasObj = uiCanvas;
    loader->logoCanvasObj = logoCanvas;
    loader->transitionAnimator = animator;
    loader->fadePanel = fadeImage;
    loaderObject->setActive(true);
}

}  // namespace

void GameScenes::BuildGameScene(const std::string& sceneName) {
    engine::SceneObject::create(sceneName);
    engine::SceneObject* audio = engine::SceneObject::create("AudioController");
    audio->setActive(false);
    audio->addComponent<AudioController>()->audioSettings = AudioSettings::Shared();
    audio->setActive(true);
    TowerScene::Build(sceneName == engine::enumText(Scenes::Game_newUI) ? ScreensGeneration::Second : ScreensGeneration::First);
}

void GameScenes::Register() {
    // The game is a static library: a registration object in a file the app names nowhere else
    // is left out by the linker, and every bought skin would fail to load.
    SkinContent::RegisterModelBuilder();
    engine::SceneRegistry::add(BOOTSTRAP, BuildBootstrap);
    engine::SceneRegistry::add(engine::enumText(Scenes::Init), BuildInit);
    for (Scenes game : {Scenes::Game, Scenes::Game_newUI}) {
        std::string name = engine::enumText(game);
        engine::SceneRegistry::add(name, [name] { BuildGameScene(name); });
    }
}

}  // namespace Orchard
