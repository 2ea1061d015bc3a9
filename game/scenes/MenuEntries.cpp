#include "game/scenes/MenuEntries.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/DailyChallengePopup.h"
#include "game/meta/LiveEventManager.h"
#include "game/screens/GameMenu.h"
#include "game/widgets/RvButtonUI.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/screens/UIController.h"
#include "game/screens/WarningPanel.h"
#include "plugins/localization/LocalizationHelper.h"

#include <string>

using namespace ScreenWidgets;

namespace {

// The event's colour, as its own screens use it.
const Color kViolet{0.55f, 0.35f, 0.95f, 1};

std::string Tr(const char* key) { return Larkspan::LocalizationHelper::GetText(key); }

// The popup asks the scene's hub, whichever hub is live when it asks.
class HubChallengeScreens final : public IDailyChallengeScreens {
public:
    void ShowWarningPanel(const std::string& contentLocalizationKey) override {
        if (UIController* hub = UIController::instance()) hub->ShowWarningPanel(contentLocalizationKey, "", "", {}, "", {}, false);
    }
    void OnCloseDailyChallengePanel() override {
        if (UIController* hub = UIController::instance()) hub->OnCloseDailyChallengePanel();
    }
};
HubChallengeScreens s_HubScreens;

SceneObject* Anchored(engine::Button* button, Vector2 anchor, Vector2 position) {
    auto* rect = button->getComponent<engine::RectTransform>();
    rect->setAnchorMin(anchor);
    rect->setAnchorMax(anchor);
    rect->setAnchoredPosition(position);
    return &button->sceneObject();
}

// A round menu button at the side of the menu, beside the tower, with its caption under its mark.
engine::Button* SideButton(const std::string& name, SceneObject* parent, Vector2 anchor, Vector2 position, const std::string& mark,
                           const std::string& caption, Color color) {
    engine::Button* button = MakeButton(name, parent, {0, 0}, {170, 170}, "", color, nullptr, "");
    Anchored(button, anchor, position);
    Label("Mark", &button->sceneObject(), {0, 22}, {170, 100}, mark, 76, kWhite, true);
    Label("Caption", &button->sceneObject(), {0, -48}, {170, 60}, caption, 34, kWhite, true);
    return button;
}

// A bar that only shows a value: the finger goes through it.
engine::Slider* ProgressBar(SceneObject* parent, Vector2 position, Vector2 size) {
    SceneObject* object = Centred("ProgressBar", parent, position, size);
    ImageOn(object, {1, 1, 1, 0.25f}, engine::Sprite::Shape::RoundedRectangle, size.y * 0.5f)->setRaycastTarget(false);
    SceneObject* fill = Stretched("Fill", object);
    ImageOn(fill, kGold, engine::Sprite::Shape::RoundedRectangle, size.y * 0.5f)->setRaycastTarget(false);
    auto* slider = object->addComponent<engine::Slider>();
    slider->setFillRect(fill->getComponent<engine::RectTransform>());
    slider->setInteractable(false);
    slider->setValue(0);
    return slider;
}

// The challenge's countdown where the score stands in other games (a challenge hides the score),
// its progress under it; both wait hidden for the run.
void BuildChallengeHud(SceneObject* hubObject) {
    DailyChallengeManager* challenge = DailyChallengeManager::instance();
    if (!challenge) return;
    SceneObject* timer = Rect("ChallengeTimer", hubObject, kTop, {0, -300}, {700, 150});
    challenge->TimerText = TextOn(timer, "", 120, kGold, true);
    timer->setActive(false);
    SceneObject* progress = Rect("ChallengeProgress", hubObject, kTop, {0, -420}, {700, 100});
    challenge->ProgressText = TextOn(progress, "", kBody, kWhite, true);
    progress->setActive(false);
}

// The event task's progress in event games, where the level's progress stands in other games
// (an event game hides it): the task's skin, the bar and the count of keys.
void BuildEventHud(GameMenu& menu) {
    SceneObject* panel = Rect("LiveEventInGame", &menu.sceneObject(), kTop, {0, -120}, {900, 130});
    SceneObject* task = Centred("TaskSkin", panel, {-380, 0}, {120, 120});
    menu.liveEventTaskImage = ImageOn(task, kWhite, engine::Sprite::Shape::Ellipse);
    menu.liveEventTaskImage->setRaycastTarget(false);
    menu.liveEventProgressBar = ProgressBar(panel, {20, 0}, {560, 44});
    menu.liveEventProgressText = Label("Keys", panel, {380, 0}, {200, 100}, "0/0", kBody, kWhite, true);
    panel->setActive(false);
    menu.liveEventInGameUIPanel = panel;
}

}  // namespace

DailyChallengePopup* MenuEntries::BuildDailyChallengePopup(SceneObject* parent) {
    SceneObject* root = Stretched("DailyChallengePopup", parent);
    root->setActive(false);
    ImageOn(root, kCardDim);
    auto* group = root->addComponent<engine::CanvasGroup>();
    auto* popup = root->addComponent<DailyChallengePopup>();
    popup->canvasGroup = group;
    popup->SetScreens(&s_HubScreens);

    SceneObject* card = Centred("Card", root, {0, 0}, {960, 1300});
    ImageOn(card, kCard, engine::Sprite::Shape::RoundedRectangle, 48);
    // The close button keeps to the card's corner, clear of the title.
    Label("Title", card, {-40, 530}, {740, 120}, Tr("DailyChallenge_Title"), 76, kGold, true);
    engine::Button* close = MakeButton("Close", card, {405, 575}, {110, 110}, "X", kRed, nullptr, "");
    close->onClick().connect(popup, &DailyChallengePopup::OnCloseButtonCLick);

    // What the day's run asks: against the clock, or the colour challenge's own rule.
    SceneObject* defaultInfo = Centred("DefaultInfo", card, {0, 280}, {860, 320});
    WrappedLabel("Text", defaultInfo, {0, 0}, {860, 320}, Tr("DailyChallenge_DefaultInfo"), kCardBody, kWhite);
    popup->defaultInfoPanel = defaultInfo;
    SceneObject* colorInfo = Centred("ColorEventInfo", card, {0, 280}, {860, 320});
    WrappedLabel("Text", colorInfo, {0, 0}, {860, 320}, Tr("DailyChallenge_ColorInfo"), kCardBody, kWhite);
    colorInfo->setActive(false);
    popup->colorEventInfoPanel = colorInfo;

    popup->timeLabelText = Label("TimeLabel", card, {-200, 40}, {420, 90}, Tr("DailyChallenge_TimeLimit"), kCardSmall, kMuted);
    popup->timeLimitAmountText = Label("TimeLimit", card, {-200, -50}, {420, 110}, "", kBody, kWhite, true);
    Label("RewardLabel", card, {200, 40}, {420, 90}, Tr("DailyChallenge_Reward"), kCardSmall, kMuted);
    SceneObject* reward = Centred("Reward", card, {200, -50}, {420, 110});
    SceneObject* gem = Centred("GemIcon", reward, {-90, 0}, {60, 60});
    ImageOn(gem, kGold, engine::Sprite::Shape::RoundedRectangle, 8)->setRaycastTarget(false);
    gem->transform().setLocalEulerAngles({0, 0, 45});
    popup->rewardedAmountText = TextOn(Centred("Amount", reward, {40, 0}, {240, 110}), "", kBody, kGold, true);

    // The play button shows a video first: usable only while one (or its fallback) can show.
    engine::Button* play = MakeButton("Play", card, {0, -380}, {640, kButtonHeight}, "", kGreen, nullptr, "");
    Label("Label", &play->sceneObject(), {30, 0}, {500, kButtonHeight}, Tr("DailyChallenge_Play"), kBody, kWhite, true);
    SceneObject* mark = Centred("RvIcon", &play->sceneObject(), {-250, 0}, {70, 70});
    ImageOn(mark, {0, 0, 0, 0.35f}, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    TextOn(Stretched("Play", mark), "\u25B6", 36, kWhite);
    play->sceneObject().addComponent<RvButtonUI>()->targetButton = play;
    play->onClick().connect(popup, &DailyChallengePopup::OnPlayButtonClick);
    popup->acceptBtn = play;
    return popup;
}

void MenuEntries::Attach(UIController& hub, SceneObject* hubObject) {
    SceneObject* popup = &BuildDailyChallengePopup(hubObject)->sceneObject();
    // Under the warning panel and the toast, which answer its play button over it.
    if (WarningPanel* warning = hub.warningPanel.get()) popup->setSiblingIndex(warning->sceneObject().siblingIndex());
    hub.dailyChallengePanel = popup;
    BuildChallengeHud(hubObject);
    GameMenu* menu = hub.gameMenu.get();
    SceneObject* buttons = menu ? menu->menuObject.get() : nullptr;
    if (!buttons) return;

    // Beside the tower at mid height: the challenge on the left, the event on the right.
    engine::Button* challenge = SideButton("DailyChallenge", buttons, kLeft, {120, 300}, "\u2600", Tr("DailyChallenge_Button"), kGold);
    challenge->onClick().connect(menu, &GameMenu::OnChallengeButtonClick);
    SceneObject* dot = Centred("Notification", &challenge->sceneObject(), {62, 62}, {46, 46});
    ImageOn(dot, kRed, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    menu->dailyChallengeButton = &challenge->sceneObject();
    menu->dailyChallengeNotificationObj = dot;

    engine::Button* event = SideButton("LiveEventEntrance", buttons, {1, 0.5f}, {-120, 300}, "\u2726", Tr("LiveEvent_Button"), kViolet);
    event->onClick().connect(menu, &GameMenu::OnLiveEventEntranceButtonClicked);
    event->sceneObject().setActive(false);
    menu->LeSimpleButton = &event->sceneObject();

    BuildEventHud(*menu);
    if (LiveEventManager* events = LiveEventManager::instance()) events->gameMenu = menu;
}
