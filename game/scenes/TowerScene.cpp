#include "game/scenes/TowerScene.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerZone.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/meta/CollectableItem.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/LiveEventManager.h"
#include "game/scenes/GameScreens.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/template/AudioSettings.h"
#include "game/tower/CameraFollow.h"
#include "game/tower/ComboTimer.h"
#include "game/tower/GameController.h"
#include "game/tower/GradientBackground.h"
#include "game/tower/LevelController.h"
#include "game/tower/MouseDownZone.h"
#include "game/tower/PlatformAnimationManager.h"
#include "game/tower/PlayerController.h"
#include "game/tower/PlayerHitParticle.h"
#include "game/tower/PlayerModelController.h"
#include "game/tower/ShatterEffectControl.h"
#include "game/tower/TowerChallengeGame.h"
#include "game/tower/SkinModelCamera.h"
#include "game/tower/ProjectData.h"
#include "game/tower/TowerContent.h"

#include <cmath>

using ScreenWidgets::Stretched;

namespace {

engine::SceneObject* CanvasObject(const char* name, int sortingOrder) {
    engine::SceneObject* object = engine::SceneObject::create(name);
    object->addComponent<engine::RectTransform>();
    object->addComponent<engine::Canvas>()->setSortingOrder(sortingOrder);
    object->addComponent<engine::CanvasScaler>();
    return object;
}

// Created inactive, wired, then woken: components see their references when they are created.
template <class T>
T* Wired(engine::SceneObject* object) {
    object->setActive(false);
    return object->addComponent<T>();
}

}  // namespace

void TowerScene::EnsureRunObjects() {
    if (!PlatformAnimationManager::Instance)
        engine::SceneObject::create("PlatformAnimationManager")->addComponent<PlatformAnimationManager>();
    if (!PlayerModelController::Instance) PlayerModelController::Create();
}

void TowerScene::Build(ScreensGeneration screens) {
    EnsureRunObjects();
    TowerContent& content = TowerContent::Instance();
    // The clips the scene's audio controller plays, shared by the game's components.
    const std::shared_ptr<Orchard::AudioSettings>& audio = Orchard::AudioSettings::Shared();

    // The meta-game's managers the game reads.
    engine::SceneObject::create("DailyChallengeManager")->addComponent<DailyChallengeManager>()->SetGame(&TowerChallengeGame::Instance());
    engine::SceneObject* eventsObject = engine::SceneObject::create("LiveEventManager");
    auto* events = Wired<LiveEventManager>(eventsObject);
    // Both key games show the same key; the ball's model has no collect effect of its own.
    for (LiveEvent_GameType type : {LiveEvent_GameType::COLLECTKEYS, LiveEvent_GameType::TRIPLECOLORCOLLECTKEYS}) {
        EventAssetGroup group;
        group.Id = static_cast<int>(type);
        group.gameType = type;
        group.Name = engine::enumText(type);
        group.collectableModel = content.TemplateNow(TowerContent::EVENT_KEY_MODEL);
        events->eventAssets.push_back(group);
    }
    eventsObject->setActive(true);

    // The camera rig, eased after the ball, and the camera of the skin model.
    engine::SceneObject* rig = engine::SceneObject::create("CameraRig");
    rig->setTag("MainCamera");
    rig->transform().setPosition({0, 14, -9});
    auto* camera = rig->addComponent<engine::Camera>();
    camera->setFieldOfView(60);
    // Below the skin camera's depth behind the screens, so that one still draws after it.
    camera->setDepth(SkinModelCamera::BEHIND_DEPTH - 1);
    auto* follow = rig->addComponent<CameraFollow>();
    // The skin camera looks from the rig as the main camera does and draws the ball and its
    // effects alone, over the tower, so the ball stays in sight while it breaks through a ring.
    engine::SceneObject* skinCameraObject = engine::SceneObject::create("SkinModelCamera", rig);
    skinCameraObject->setActive(false);
    auto* skinCamera = skinCameraObject->addComponent<engine::Camera>();
    skinCamera->setFieldOfView(camera->fieldOfView());
    skinCamera->setClearFlags(engine::CameraClearFlags::Depth);
    skinCamera->setCullingMask(engine::LayerMask::of(PlayerModelController::MODEL_LAYER));
    // The main camera shows every other layer but the live-event cage's and the preview stage's,
    // which have cameras of their own.
    camera->setCullingMask(~(engine::LayerMask::of(PlayerModelController::MODEL_LAYER) |
                             engine::LayerMask::of(LiveEventSkinUnlockViewController::VIEW_LAYER) |
                             engine::LayerMask::of(ModelPreviewController::STAGE_LAYER)));
    skinCameraObject->addComponent<SkinModelCamera>()->skinCamera = skinCamera;
    skinCameraObject->setActive(true);

    // The background behind everything.
    engine::SceneObject* backgroundCanvas = CanvasObject("BackgroundCanvas", -100);
    // Drawn by the main camera at the far end of its view, so the tower stands in front of it.
    auto* backdrop = backgroundCanvas->getComponent<engine::Canvas>();
    backdrop->setRenderMode(engine::CanvasRenderMode::Camera);
    backdrop->setWorldCamera(camera);
    backdrop->setPlaneDistance(camera->farClipPlane() * 0.9f);
    engine::SceneObject* backgroundImage = Stretched("Background", backgroundCanvas);
    auto* raw = backgroundImage->addComponent<engine::RawImage>();
    raw->setRaycastTarget(false);
    engine::SceneObject* backgroundObject = engine::SceneObject::create("GradientBackground");
    auto* background = Wired<GradientBackground>(backgroundObject);
    background->backgroundImage = raw;
    backgroundObject->setActive(true);

    // The tower: the turning container of the rings, the pillar, and the collectables' pools.
    engine::SceneObject* towerObject = engine::SceneObject::create("LevelController");
    auto* tower = Wired<LevelController>(towerObject);
    engine::SceneObject* container = engine::SceneObject::create("Platforms", towerObject);
    engine::SceneObject* pillar = engine::SceneObject::create("Pillar", towerObject);
    // Scaled by the ring count and raised by it less one (LevelController::Init), it reaches from
    // below the bottom ring to about the top one.
    auto pillarMesh = engine::Mesh::cylinder(TowerContent::RING_INNER_RADIUS, 1.0f, 24, "Pillar");
    {
        std::vector<engine::Vector3> vertices = pillarMesh->vertices();
        for (auto& v : vertices) v = {v.x, v.y * 0.42f - 1.0f, v.z};
        pillarMesh->setVertices(std::move(vertices));
    }
    pillar->addComponent<engine::MeshFilter>()->setMesh(pillarMesh);
    pillar->addComponent<engine::MeshRenderer>()->setSharedMaterial(content.pillarMaterial);
    engine::SceneObject* collectables = engine::SceneObject::create("Collectables", towerObject);
    tower->projectData = content.projectData;
    tower->platformsContainer = container;
    tower->pillarTransform = pillar;
    tower->eventObjectPoolParent = collectables;
    tower->currencyModel = content.TemplateNow(TowerContent::CURRENCY_MODEL);
    towerObject->setActive(true);

    // The ball, in front of the pillar.
    engine::SceneObject* ballObject = engine::SceneObject::create("Player");
    ballObject->transform().setPosition({0, 0, TowerContent::BALL_Z});
    auto* ball = Wired<PlayerController>(ballObject);
    ball->projectData = content.projectData;
    ball->audioSettings = audio;
    ball->playerOffset = TowerContent::PLAYER_OFFSET;
    // What touches the keys when an event collects them by touch.
    engine::SceneObject* collector = engine::SceneObject::create("EventItemCollector", ballObject);
    auto* touch = collector->addComponent<engine::SphereCollider>();
    touch->setRadius(TowerContent::BALL_RADIUS);
    touch->setTrigger(true);
    collector->addComponent<CollectableItem>();
    ball->eventItemCollector = collector;
    ballObject->setActive(true);

    // The HUD's canvas: the combo gauge and the hub.
    engine::SceneObject* hudCanvas = CanvasObject("HudCanvas", 10);
    const ComboGaugeParts gauge = GameScreens::BuildComboGauge(hudCanvas);
    engine::SceneObject* comboObject = engine::SceneObject::create("ComboTimer");
    auto* combo = Wired<ComboTimer>(comboObject);
    combo->projectData = content.projectData;
    combo->comboUiObject = gauge.gauge;
    combo->fill = gauge.fill;
    combo->warningObject = gauge.warning;
    comboObject->setActive(true);

    // The screens: the hub with the menu and HUD, the end screens and the overlays.
    GameScreens::Build(hudCanvas, screens);

    // The one full-screen press zone, under the HUD's widgets.
    engine::SceneObject* zoneCanvas = CanvasObject("PressZoneCanvas", 0);
    engine::SceneObject* zone = Stretched("MouseDownZone", zoneCanvas);
    zone->addComponent<engine::PointerZone>();
    zone->addComponent<MouseDownZone>();

    // Effects.
    engine::SceneObject* shatterObject = engine::SceneObject::create("ShatterEffect");
    auto* shatter = Wired<ShatterEffectControl>(shatterObject);
    shatter->shatterRefKey = TowerContent::RING_SHATTER;
    // The ball can break a ring every fall time while a burst plays: this many play at once at
    // the most, so a quick fall makes no copies mid-level.
    shatter->initPoolSize = static_cast<int>(std::ceil(TowerContent::RING_SHATTER_LIFETIME / ProjectData{}.playerFallTime)) + 1;
    shatter->ringShatterMaterial = content.ringShatterMaterial;
    shatterObject->setActive(true);
    engine::SceneObject* hitObject = engine::SceneObject::create("HitParticle");
    auto* hit = Wired<PlayerHitParticle>(hitObject);
    hit->projectData = content.projectData;
    hit->audioSettings = audio;
    hit->hitParticleRefKey = TowerContent::HIT_PARTICLE;
    hit->objectContainer = engine::SceneObject::create("HitParticles", hitObject);
    hitObject->setActive(true);
    engine::SceneObject* winObject = engine::SceneObject::create("WinParticle");
    auto* win = winObject->addComponent<engine::ParticleSystem>();
    win->setSettings({.duration = 1.0f, .startLifetime = 1.0f, .rateOverTime = 0.0f, .bursts = {{0.0f, 40}}});

    // The game controller last: its first frame chooses and builds the level with all of the
    // above in place.
    engine::SceneObject* gameObject = engine::SceneObject::create("GameController");
    auto* game = Wired<GameController>(gameObject);
    game->cameraFollow = follow;
    game->gradientBackground = background;
    game->projectData = content.projectData;
    game->audioSettings = audio;
    game->levelDatabase = content.Database();
    game->defaultPlatformMaterial = content.defaultPlatformMaterial;
    game->defaultInstancedPlatformMaterial = content.defaultInstancedPlatformMaterial;
    game->obstaclePlatformMaterial = content.obstaclePlatformMaterial;
    game->diamondPlatformMaterial = content.diamondPlatformMaterial;
    game->boostPlatformMaterial = content.boostPlatformMaterial;
    game->winParticle = win;
    gameObject->setActive(true);
}
