/*
 * Keeps one stage on which a skin's model stands, and a camera that draws it into a texture for
 * the screens. ChangeModel takes down the old model, poses the stage and asks for the new asset;
 * OnModelLoaded later puts a copy on the stage or hands the reference back. A load counter tells
 * the current answer from outdated ones, so that a reference is released by the answer or by
 * ReleaseModel, but not by both. ModelPreviewImage shows the texture and reports its coming and
 * going, which switches the camera on and off.
 */
#include "game/meta/ModelPreviewController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/ui/RawImage.h"
#include "framework/core/LsDebug.h"
#include "game/core/AddressableLoadManager.h"
#include "game/meta/ProgressionManager.h"

using Larkspan::LsDebug;

namespace {

engine::Handle<ModelPreviewController>& instanceSlot() {
    static engine::Handle<ModelPreviewController> instance;
    static engine::ResetOnTestReset reset{"ModelPreviewController instance", [] { instance.reset(); }};
    return instance;
}

}  // namespace

void ModelPreviewController::SetLayer(engine::SceneObject& object, int layer) {
    object.setLayer(layer);
    for (engine::SceneObject* child : object.children()) SetLayer(*child, layer);
}

ModelPreviewController* ModelPreviewController::instance() {
    engine::Handle<ModelPreviewController>& slot = instanceSlot();
    // A controller found by the search goes into the slot, perhaps before its own onCreate ran;
    // onCreate accepts that, since it turns away only a different controller.
    if (!slot) slot = engine::SceneObject::findObjectOfType<ModelPreviewController>();
    return slot.get();
}

ModelPreviewController* ModelPreviewController::Create() {
    engine::SceneObject* object = engine::SceneObject::create("ModelPreview");
    object->transform().setPosition(STAGE_POSITION);
    engine::SceneObject* stage = engine::SceneObject::create("PreviewParent", object);
    stage->setLayer(STAGE_LAYER);
    // In front of the side a model faces; it follows the stage's pose (PoseStage), so every
    // model stands in the middle of the picture, with room above for its idle jumps.
    engine::SceneObject* eye = engine::SceneObject::create("PreviewCamera", object);
    eye->transform().setLocalPosition(EYE_OFFSET);
    auto* camera = eye->addComponent<engine::Camera>();
    camera->setFieldOfView(30);
    camera->setClipPlanes(0.1f, 20);
    camera->setCullingMask(engine::LayerMask::of(STAGE_LAYER));
    // Alpha 0 leaves the picture transparent around the model.
    camera->setBackgroundColor({0, 0, 0, 0});
    camera->setTargetTexture(engine::Texture::createRenderTarget(PREVIEW_SIZE, PREVIEW_SIZE, "ModelPreview"));
    camera->setEnabled(false);
    auto* controller = object->addComponent<ModelPreviewController>();
    controller->previewParent = stage;
    controller->previewCamera = camera;
    return controller;
}

std::shared_ptr<engine::Texture> ModelPreviewController::PreviewTexture() const {
    const engine::Camera* camera = previewCamera.get();
    return camera ? camera->targetTexture() : nullptr;
}

void ModelPreviewController::ShowPreview(bool shown) {
    // With two pictures on screen the count is 2; closing one leaves 1 and the camera goes on
    // drawing. The lower bound of 0 keeps a surplus false from cancelling out the next viewer.
    m_Viewers = std::max(0, m_Viewers + (shown ? 1 : -1));
    if (engine::Camera* camera = previewCamera.get()) camera->setEnabled(m_Viewers > 0);
}

void ModelPreviewImage::onEnable() {
    auto* image = getComponent<engine::RawImage>();
    ModelPreviewController* controller = ModelPreviewController::instance();
    std::shared_ptr<engine::Texture> picture = controller ? controller->PreviewTexture() : nullptr;
    if (image) {
        image->setTexture(picture);
        // No stage: nothing shows rather than a white square.
        image->setColor(picture ? engine::Color::white() : engine::Color(0, 0, 0, 0));
    }
    if (!controller || !picture) return;
    controller->ShowPreview(true);
    // Remembered only after the viewer was counted, so onDisable takes back exactly what onEnable
    // added.
    m_Shown = controller;
}

void ModelPreviewImage::onDisable() {
    if (ModelPreviewController* controller = m_Shown.get()) controller->ShowPreview(false);
    m_Shown.reset();
}

void ModelPreviewController::onCreate() {
    engine::Handle<ModelPreviewController>& slot = instanceSlot();
    if (slot && slot.get() != this) {
        // A second controller removes its whole object and stays unregistered, which makes onStart
        // skip it and onDestroy leave the slot to the first one.
        engine::Object::destroy(&sceneObject());
        return;
    }
    slot = this;
    m_Registered = true;
    engine::Object::dontDestroyOnLoad(&sceneObject());
}

void ModelPreviewController::onStart() {
    if (!m_Registered || !previewParent) return;
    // PoseStage works from this saved pose and not from the current one; otherwise the raise of
    // 0.3 would add up with each non-humanoid model.
    originalParentPos = previewParent->transform().position();
    originalParentRotation = previewParent->transform().rotation();
}

void ModelPreviewController::onDestroy() {
    ReleaseModel();
    if (m_Registered && instanceSlot().get() == this) instanceSlot().reset();
}

void ModelPreviewController::ChangeModel(int id) {
    ProgressionManager* skins = ProgressionManager::Instance();
    const ProgressionSetting* setting = skins ? skins->GetProgressionSetting(id) : nullptr;
    if (!setting) {
        LsDebug::LogWarningFormat(TAG, "No skin to show for id {0}", id);
        return;
    }
    if (setting->NameKey == modelKey) return;
    ReleaseModel();
    modelKey = setting->NameKey;
    PoseStage(setting->isHumanoidCharacter);

    const int load = ++m_Load;
    // Set before the request: an answer that comes inside the call clears it, and setting it
    // afterwards would leave it true with no load running.
    m_LoadPending = true;
    // The handle lets the answer notice that the controller is gone and give the reference back
    // itself.
    engine::Handle<ModelPreviewController> self(this);
    const std::string key = modelKey;
    // The answer may come inside this call when the model is already loaded.
    AddressableLoadManager::Instance().LoadSceneObject(key, [self, id, key, load](engine::Handle<engine::SceneObject> asset) {
        if (ModelPreviewController* controller = self.get()) {
            controller->OnModelLoaded(id, key, load, asset.get());
        } else {
            AddressableLoadManager::Instance().ReleaseSceneObject(key);
        }
    });
}

void ModelPreviewController::OnModelLoaded(int id, const std::string& key, int load, engine::SceneObject* asset) {
    // An answer for a key left behind while it loaded: its reference goes back, nothing is shown.
    if (load != m_Load) {
        AddressableLoadManager::Instance().ReleaseSceneObject(key);
        return;
    }
    m_LoadPending = false;
    // A failed load or a lost stage returns from here with m_HoldsModel still false, so
    // ReleaseModel does not release the key a second time.
    if (!asset || !previewParent) {
        if (!previewParent) LsDebug::LogErrorFormat(TAG, "No stage for skin id:{0}", id);
        AddressableLoadManager::Instance().ReleaseSceneObject(key);
        return;
    }
    engine::SceneObject* model = engine::SceneObject::instantiate(*asset, previewParent.get());
    // The stage camera draws STAGE_LAYER alone, so a child left on another layer would be missing
    // from the picture.
    SetLayer(*model, previewParent->layer());
    model->transform().setPosition(previewParent->transform().position());
    model->transform().setRotation(previewParent->transform().rotation());
    model->setActive(true);
    previewModel = model;
    m_HoldsModel = true;
    if (auto* animator = model->getComponentInChildren<engine::Animator>(true)) {
        animator->setBool("Preview", true);
    } else {
        LsDebug::LogErrorFormat(TAG, "No animator! skin id:{0}", id);
    }
}

void ModelPreviewController::ReleaseModel() {
    if (modelKey.empty()) return;
    if (previewModel) engine::Object::destroy(previewModel.get());
    previewModel = nullptr;
    // If load 4 is running, the counter goes to 5, and the answer tagged 4 no longer matches and
    // releases its key in OnModelLoaded. Releasing here as well would give the same reference back
    // twice.
    if (m_LoadPending) {
        // The running load answers later and gives its reference back then.
        ++m_Load;
        m_LoadPending = false;
    } else if (m_HoldsModel) {
        AddressableLoadManager::Instance().ReleaseSceneObject(modelKey);
    }
    m_HoldsModel = false;
}

void ModelPreviewController::PoseStage(bool humanoid) {
    if (!previewParent) return;
    engine::Transform& stage = previewParent->transform();
    if (humanoid) {
        stage.setPosition(originalParentPos);
        stage.setRotation(originalParentRotation);
    } else {
        stage.setPosition(originalParentPos + engine::Vector3{0, NON_HUMANOID_RAISE, 0});
        // The stored quaternion's own x and z taken as degrees, as the stage was tuned with.
        stage.setLocalRotation(engine::Quaternion::euler(originalParentRotation.x, 0, originalParentRotation.z));
    }
    // With the stage at (1000, 0, 0) the camera stands at (1000, 0.06, -1); for a stage raised to
    // y 0.3 it stands at y 0.36, so the framing stays the same.
    if (engine::Camera* camera = previewCamera.get()) camera->transform().setPosition(stage.position() + EYE_OFFSET);
}
