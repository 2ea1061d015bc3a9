#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>

// The one 3D preview stage of the run, kept across scene loads: shows a skin's model under the
// stage transform, posed for humanoid or other models, with its animator in preview mode. A
// model is loaded only when the key changes, and each shown model holds one reference of its
// asset until the next one is asked for.
class ModelPreviewController : public engine::Component {
public:
    static constexpr const char* TAG = "ModelPreview";
    static constexpr bool kCopyable = false;
    // Other models stand this much higher on the stage.
    static constexpr float NON_HUMANOID_RAISE = 0.3f;
    // The layer of the stage and of every model it shows, apart from the game's own objects: the
    // skin worn on the ball and the same skin on the stage are told apart by it.
    static constexpr int STAGE_LAYER = 9;

    // The registered controller, else the first one in the loaded scenes; null without one.
    static ModelPreviewController* instance();
    // Where the stage stands: off to the side of the tower game, which never looks there.
    static constexpr engine::Vector3 STAGE_POSITION{1000, 0, 0};
    // Where the stage's camera stands from the model, looking at it along +z.
    static constexpr engine::Vector3 EYE_OFFSET{0, 0.06f, -1.0f};
    // The picture of the stage's camera, in pixels a side.
    static constexpr int PREVIEW_SIZE = 512;
    // A stage object with its controller, stage transform ("PreviewParent", on STAGE_LAYER) and
    // the camera that draws the stage alone into the preview picture, which the screens show.
    static ModelPreviewController* Create();
    // Puts an object and everything below it on one layer (a model shown by a camera of its own).
    static void SetLayer(engine::SceneObject& object, int layer);

    // Shows the skin (an unknown id shows the first built-in skin); the model already shown or
    // being loaded stays.
    void ChangeModel(int id);
    // Takes the model down and gives back its reference.
    void ReleaseModel();

    // Whether a load for the key asked last is still running.
    bool IsLoading() const { return m_LoadPending; }

    // The stage's picture (a render target), none without a preview camera.
    std::shared_ptr<engine::Texture> PreviewTexture() const;
    // A screen that shows the picture comes (true) or goes (false): the camera draws while one
    // is shown.
    void ShowPreview(bool shown);

    engine::Handle<engine::SceneObject> previewModel;
    // The key of the model shown or being loaded; kept after a release.
    std::string modelKey;
    engine::Handle<engine::SceneObject> previewParent;
    engine::Vector3 originalParentPos;
    engine::Quaternion originalParentRotation;
    engine::Handle<engine::Camera> previewCamera;

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void PoseStage(bool humanoid);
    void OnModelLoaded(int id, const std::string& key, int load, engine::SceneObject* asset);

    bool m_Registered = false;
    bool m_LoadPending = false;
    // A shown model's reference is held (a failed load gave its own back).
    bool m_HoldsModel = false;
    // Counts loads so that a late answer for a key left behind is only released.
    int m_Load = 0;
    int m_Viewers = 0;
};

// Shows the preview stage's picture in the raw image of its object while it is enabled (a skin
// store's preview area): the stage's camera draws only while such a picture is on a screen.
class ModelPreviewImage : public engine::Component {
protected:
    void onEnable() override;
    void onDisable() override;

private:
    engine::Handle<ModelPreviewController> m_Shown;
};
