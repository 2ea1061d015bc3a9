#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/widgets/RvButtonUI.h"
#include "game/tower/LevelMode.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The end panel of an event game, in place of the win and game-over screens: the task's
// progress, a revive after a loss, a paid play-again, and the way back to the menu.
class LiveEventGameOverPanel : public engine::Component, public IRvFallbackSourceProvider {
public:
    static constexpr float FADE_SECONDS = 0.5f;
    const std::string& RvFallbackSource() const override;

    void Init(LevelMode levelMode, bool isWin);
    void Revive();
    void OnReplayButtonClick();
    void OnLiveEventWinScreenContinueButtonClick() { CloseWinScreen(); }
    void CloseWinScreen();
    void Reload();

    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Image> bgImage;
    std::shared_ptr<const engine::Sprite> winBg, loseBg;
    engine::Handle<engine::Text> bannerText;
    engine::Handle<engine::Slider> liveEventProgressSlider;
    engine::Handle<engine::Text> liveEventProgressText;
    engine::Handle<engine::Text> collectKeyText;
    engine::Handle<engine::Image> currentTaskImage;
    // By task index.
    std::vector<std::shared_ptr<const engine::Sprite>> winSprites, loseSprites;
    engine::Handle<engine::SceneObject> liveEventCongratBtn;
    engine::Handle<engine::SceneObject> liveEventReviveBtn;
    engine::Handle<engine::SceneObject> liveEventNoThanksBtn;

    LevelMode levelMode = LevelMode::LiveEvent;
    bool isTaskDone = false;
    bool isWin = false;
    bool isProcessingAds = false;
    int taskNum = 0;
    bool isClosing = false;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void SetInteractable(bool interactable);
};

// The cage that opens on a won skin's model.
class LiveEventSkinUnlockViewController : public engine::Component {
public:
    // The cage's unlock is given this long to reach its last state before the reveal goes on.
    static constexpr float CAGE_TIME_LIMIT = 5.0f;
    // The view's own layer and camera: the won skin is revealed over the claim panel, which
    // shows while the skin camera stands behind the screens, and over the game's cameras.
    static constexpr int VIEW_LAYER = 10;
    static constexpr float CAMERA_DEPTH = 2;
    // How far in front of its camera the model stands.
    static constexpr float STAGE_DISTANCE = 3.0f;

    static LiveEventSkinUnlockViewController* instance();

    void Init();
    // Shows the skin behind the cage and opens it; the callback runs once the cage is open (or
    // given up on).
    void PlayUnlockAnimation(int id, std::function<void()> callback);
    // Puts the skin's model under the preview parent; the callback runs when it stands, when it
    // stood already, and when it could not be loaded.
    void GenerateModel(int id, std::function<void()> callback);
    void ReleaseModel();

    engine::Handle<engine::SceneObject> previewModel;
    std::string modelKey;
    engine::Handle<engine::SceneObject> previewParent;
    engine::Handle<engine::Animator> cageAnimator;

protected:
    void onDestroy() override;

private:
    engine::Routine CageRoutine(std::function<void()> callback);
};

// Shows in the menu when a task is done but its skin not yet paid: pays it, reveals it in the
// cage view and offers to wear it.
class LiveEventAutoClaimRewardPanel : public engine::Component {
public:
    static constexpr float FADE_SECONDS = 0.5f;

    // Pays the first done, unpaid task (one a scene).
    void TryAutoClaimReward();
    void OnUseButtonClicked();
    void OnNoThanksButtonClicked();
    void OnCloseButtonClicked();
    void FadeAnim(bool on);
    void DisablePanelButtons();
    void EnablePanelButtons();

    engine::Handle<engine::Button> panelButton;
    engine::Handle<engine::Button> exitButton;
    engine::Handle<engine::Button> equipButton;
    engine::Handle<engine::Button> noThanksButton;
    engine::Handle<engine::SceneObject> mask;
    int autoClaimRewardTaskNum = 0;

private:
    void HideCageView();
};
