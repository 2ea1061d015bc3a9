#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/widgets/RvButtonUI.h"

#include <memory>
#include <string>
#include <vector>

// One task of the event panel: the reward skin, locked, current or won.
class LiveEventTaskSlot : public engine::Component {
public:
    void InitSlot(int taskNum, std::shared_ptr<const engine::Sprite> nameSpaceSprite, const std::string& skinNameKey);
    // Pays (if not yet) and wears the task's skin.
    void OnUseBtnClick();
    void UpdateLocalization();

    engine::Handle<engine::Image> skinImage;
    engine::Handle<engine::Image> lockIcon;
    engine::Handle<engine::SceneObject> nameSpaceObj;
    engine::Handle<engine::Image> nameSpaceImage;
    engine::Handle<engine::Text> skinName;
    engine::Handle<engine::Image> unlockedIcon;
    int taskNum = 0;
    std::string skinNameKey;

protected:
    void onStart() override;
    void onDestroy() override;

private:
};

// The event's main screen: its dates, a slot a task, the current task's progress and a play
// button, free or behind a video.
class LiveEventPanel : public engine::Component, public IRvFallbackSourceProvider {
public:
    static constexpr float INTERACTABLE_DELAY = 0.5f;
    const std::string& RvFallbackSource() const override;
    static LiveEventPanel* Instance();

    void SetupUI();
    void UpdateButtons();
    void UpdateLocalization();
    void OnPlayButtonClick();
    void OnRvPlayButtonClick();
    void OnOkayButtonClick();
    void OnCloseButtonClick();
    void ShowDescription();
    void ShowProgress();
    // Debug: one key for the current task; the task test of every task; every done task's
    // reward; the next task (the first again after the last).
    void AddCollectedCount();
    void CheckTaskDone();
    void ClaimReward();
    void NextTask();

    engine::Handle<engine::Text> timeLeftText;
    engine::Handle<engine::CanvasGroup> canvasGroup;
    engine::Handle<engine::Button> playBtn;
    engine::Handle<engine::Button> okayBtn;
    engine::Handle<engine::Text> okayBtnText;
    engine::Handle<engine::SceneObject> freeGameDisplay;
    engine::Handle<engine::SceneObject> nofreeGameDisplay;
    engine::Handle<engine::Button> rvPlayBtn;
    std::vector<engine::Handle<LiveEventTaskSlot>> liveEventTaskSlots;
    engine::Handle<engine::Slider> progressSlider;
    engine::Handle<engine::Text> progressText;
    engine::Handle<engine::Text> descriptionText;
    // The debug buttons; shown only in a debug build, since they pay every reward.
    engine::Handle<engine::SceneObject> debugPanel;
    std::shared_ptr<const engine::Sprite> namespaceSprite;
    bool hasFreeGame = false;
    bool hasTaskRVWatched = false;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onDestroy() override;

private:
    void Hide();
};
