// The live-event screens as templates, laid out in code for the 1080 x 1920 canvas: the panel,
// the popup, the banner, the end panel, the reward-claim panel and the cage view. The catalogue
// names an event's screens "<event>_<TYPE>" with one of these builders.

#include "game/scenes/LiveEventScreenLayouts.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/LiveEventPanel.h"
#include "game/meta/LiveEventPopup.h"
#include "game/meta/ModelPreviewController.h"
#include "game/widgets/ButtonBinding.h"
#include "game/widgets/RvButtonUI.h"
#include "game/widgets/ScreenWidgets.h"

#include <string>

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;

using ScreenWidgets::kCard;
using ScreenWidgets::kCardDim;
using ScreenWidgets::kGold;
using ScreenWidgets::kGreen;
using ScreenWidgets::kRed;
using ScreenWidgets::kWhite;
using ScreenWidgets::kButtonHeight;
using ScreenWidgets::Centred;
using ScreenWidgets::Stretch;
// The event's own colours: violet for what costs a video, grey for what is still locked.
const Color kViolet{0.55f, 0.35f, 0.95f, 1};
const Color kLocked{0.5f, 0.5f, 0.5f, 1};

constexpr int kTitle = ScreenWidgets::kCardTitle;
constexpr int kBody = ScreenWidgets::kCardBody;
constexpr int kSmall = ScreenWidgets::kCardSmall;

// A colour or a rounded shape of the object's size that lets taps through.
engine::Image* Paint(SceneObject* object, Color color, engine::Sprite::Shape shape = engine::Sprite::Shape::RoundedRectangle) {
    // The corner radius of 40 applies to rounded rectangles alone; ellipses and plain rectangles
    // get 0.
    engine::Image* image = ScreenWidgets::ImageOn(object, color, shape, shape == engine::Sprite::Shape::RoundedRectangle ? 40.0f : 0.0f);
    // Decoration must not take a tap meant for a button beneath it. Callers whose image has to
    // catch taps, such as the dim, the card and the banner's strip, switch this back on through
    // the returned pointer.
    image->setRaycastTarget(false);
    return image;
}

// The label starts empty. Most callers store the returned pointer in a field of the screen's
// component, which supplies the text later; fixed titles set theirs on the spot.
engine::Text* Words(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, int fontSize, Color color = kWhite) {
    return ScreenWidgets::WrappedLabel(name, parent, position, size, "", fontSize, color);
}

// A button whose click calls `method` on the screen's own components; `label` gets its caption.
engine::Button* Press(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& caption, Color color,
                      SceneObject& screen, const std::string& method, engine::Text** label = nullptr) {
    // The click is bound by name, so `method` has to be registered in s_Methods for a component
    // that sits on `screen`; the compiler cannot catch a misspelt one. An empty caption is passed
    // as a single space, as for Okay and Go, whose labels are handed to the component through
    // `label`.
    engine::Button* button = ScreenWidgets::MakeButton(name, parent, position, size, caption.empty() ? " " : caption, color, &screen, method);
    if (label) *label = button->sceneObject().getComponentInChildren<engine::Text>(true);
    return button;
}

// A play button behind a rewarded video: usable only while a video (or its fallback) can show.
engine::Button* VideoPress(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& caption,
                           SceneObject& screen, const std::string& method) {
    engine::Button* button = Press(name, parent, position, size, caption, kViolet, screen, method);
    button->sceneObject().addComponent<RvButtonUI>()->targetButton = button;
    return button;
}

// A dark track with a gold fill stretched over it; the slider's value sizes the fill. There is no
// handle and both images let taps through, so the bar shows progress and cannot be dragged. Range
// and value are left to the component that receives the slider.
engine::Slider* Bar(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size) {
    SceneObject* object = Centred(name, parent, position, size);
    Paint(object, {0, 0, 0, 0.4f});
    SceneObject* fill = ScreenWidgets::Stretched("Fill", object);
    Paint(fill, kGold);
    auto* slider = object->addComponent<engine::Slider>();
    slider->setFillRect(fill->getComponent<engine::RectTransform>());
    return slider;
}

// A full-screen dim with a card in the middle.
SceneObject* Card(SceneObject& root, Vector2 size) {
    // The dim is painted on the root itself, not on a child. BuildClaimReward relies on that: the
    // button it adds to the root can then be pressed anywhere on the dim. Contents belong under
    // the returned card, whose centre is the origin for their positions.
    Stretch(&root);
    // The dim takes every tap meant for the menu behind it.
    Paint(&root, kCardDim, engine::Sprite::Shape::Rectangle)->setRaycastTarget(true);
    SceneObject* card = Centred("Card", &root, {0, 0}, size);
    Paint(card, kCard)->setRaycastTarget(true);
    return card;
}

// Makes a sprite alone, with no object in the scene. The builders store these in the component's
// fields as alternative looks for an image that already exists, such as winBg and loseBg for the
// end panel's card.
std::shared_ptr<const engine::Sprite> Backdrop(const char* name, Color color) {
    return engine::Sprite::makeShape(name, engine::Sprite::Shape::RoundedRectangle, {100, 100}, color);
}

// The skin's place in a slot or a banner, and its lock.
void SkinWithLock(SceneObject* parent, Vector2 position, float size, engine::Image** skin, engine::Image** lock) {
    // Both out-pointers are written without a test, so neither may be null. The lock is a child of
    // the skin and hides along with it. Its offsets scale with the size: at 220 it is 88 wide and
    // centred at (66, -66), so it reaches 66 + 44 = 110, exactly the lower right corner of the
    // skin's square.
    SceneObject* place = Centred("Skin", parent, position, {size, size});
    *skin = Paint(place, kLocked, engine::Sprite::Shape::Ellipse);
    SceneObject* padlock = Centred("Lock", place, {size * 0.3f, -size * 0.3f}, {size * 0.4f, size * 0.4f});
    *lock = Paint(padlock, kGold);
}

// Lays out the event panel and hands each part that changes to LiveEventPanel through its fields.
// A field left unset here is not filled in anywhere else in the builder, so a part that is removed
// needs its use in the panel checked too.
void BuildPanel(SceneObject& root) {
    auto* panel = root.addComponent<LiveEventPanel>();
    SceneObject* card = Card(root, {980, 1500});
    panel->canvasGroup = root.addComponent<engine::CanvasGroup>();
    Words("Title", card, {0, 640}, {900, 120}, kTitle, kGold)->setText("Live Event");
    panel->timeLeftText = Words("Dates", card, {0, 540}, {900, 70}, kSmall);
    for (int i = 0; i < 3; ++i) {
        // The slots are centred at -300, 0 and 300. At 260 wide they leave gaps of 40 and span
        // -430 to 430, inside the card's -490 to 490.
        SceneObject* slotObject = Centred("Slot" + std::to_string(i), card, {-300.0f + 300.0f * static_cast<float>(i), 250}, {260, 420});
        auto* slot = slotObject->addComponent<LiveEventTaskSlot>();
        engine::Image *skin = nullptr, *lock = nullptr;
        SkinWithLock(slotObject, {0, 60}, 220, &skin, &lock);
        slot->skinImage = skin;
        slot->lockIcon = lock;
        SceneObject* plate = Centred("NamePlate", slotObject, {0, -130}, {250, 80});
        slot->nameSpaceObj = plate;
        slot->nameSpaceImage = Paint(plate, kViolet);
        slot->skinName = Words("Name", plate, {0, 0}, {250, 80}, kSmall);
        slot->unlockedIcon = Paint(Centred("Won", slotObject, {0, 190}, {90, 90}), kGreen, engine::Sprite::Shape::Ellipse);
        // An invisible image over the whole slot, made last so that it lies above the skin, the
        // plate and the mark. It needs its raycasts switched on, since with zero alpha it has no
        // other purpose than to catch the tap.
        SceneObject* useArea = Centred("Use", slotObject, {0, 0}, {260, 420});
        engine::Image* area = Paint(useArea, {0, 0, 0, 0}, engine::Sprite::Shape::Rectangle);
        area->setRaycastTarget(true);
        auto* use = useArea->addComponent<engine::Button>();
        use->setTargetGraphic(area);
        // Bound to the slot's object and not to the root, because OnUseBtnClick belongs to
        // LiveEventTaskSlot; each slot therefore answers for itself.
        ButtonBinding::Bind(*use, *slotObject, "OnUseBtnClick");
        panel->liveEventTaskSlots.push_back(slot);
    }
    panel->descriptionText = Words("Description", card, {0, -120}, {900, 200}, kBody);
    panel->progressSlider = Bar("Progress", card, {0, -90}, {800, 60});
    panel->progressText = Words("ProgressText", card, {0, -180}, {800, 80}, kBody);
    // The free game, the video game and the Okay button share one place at -480, so the panel has
    // to show one of them at a time. The first two sit in holders of their own, which lets the
    // panel switch each whole choice through one object.
    SceneObject* free = Centred("FreeGame", card, {0, -480}, {700, kButtonHeight});
    panel->freeGameDisplay = free;
    panel->playBtn = Press("Play", free, {0, 0}, {700, kButtonHeight}, "PLAY", kGreen, root, "OnPlayButtonClick");
    SceneObject* paid = Centred("VideoGame", card, {0, -480}, {700, kButtonHeight});
    panel->nofreeGameDisplay = paid;
    panel->rvPlayBtn = VideoPress("PlayWithVideo", paid, {0, 0}, {700, kButtonHeight}, "\u25B6 PLAY", root, "OnRvPlayButtonClick");
    engine::Text* okay = nullptr;
    panel->okayBtn = Press("Okay", card, {0, -480}, {700, kButtonHeight}, "", kGreen, root, "OnOkayButtonClick", &okay);
    panel->okayBtnText = okay;
    Press("Close", card, {400, 660}, {120, 120}, "X", kRed, root, "OnCloseButtonClick");
    SceneObject* debug = Centred("Debug", card, {0, -650}, {940, 90});
    panel->debugPanel = debug;
    // The first column serves both as the object's name and as the method to call, so renaming an
    // entry means renaming its row in s_Methods. The centres run from -352.5 to 352.5 in steps of
    // 235, which leaves 15 between buttons of 220 and fits the row's 940.
    const char* debugButtons[][2] = {{"AddCollectedCount", "+1 KEY"}, {"CheckTaskDone", "CHECK"}, {"ClaimReward", "CLAIM"}, {"NextTask", "NEXT"}};
    for (int i = 0; i < 4; ++i)
        Press(debugButtons[i][0], debug, {-352.5f + 235.0f * static_cast<float>(i), 0}, {220, 90}, debugButtons[i][1], kLocked, root,
              debugButtons[i][0]);
    panel->namespaceSprite = Backdrop("NamePlate", kViolet);
}

// One layout serves an event that is yet to start and one that is running: the component gets a
// sprite for each, together with the date, description and button labels, which start without
// text.
void BuildPopup(SceneObject& root) {
    auto* popup = root.addComponent<LiveEventPopup>();
    SceneObject* card = Card(root, {900, 1100});
    popup->canvasGroup = root.addComponent<engine::CanvasGroup>();
    popup->dateText = Words("Dates", card, {0, 430}, {800, 70}, kSmall);
    popup->cahracterImage = Paint(Centred("Character", card, {0, 150}, {420, 420}), kWhite, engine::Sprite::Shape::Ellipse);
    popup->descriptionText = Words("Description", card, {0, -170}, {800, 160}, kBody);
    engine::Text* label = nullptr;
    // A single button with a single handler for both states of the popup; its caption is left
    // blank here and its label goes to buttonText.
    Press("Go", card, {0, -400}, {600, kButtonHeight}, "", kGreen, root, "OnBtnClicked", &label);
    popup->buttonText = label;
    Press("Close", card, {370, 470}, {120, 120}, "X", kRed, root, "OnCloseBtnClicked");
    popup->preEventSprite = Backdrop("PreEvent", kViolet);
    popup->ongoingEventSprite = Backdrop("OngoingEvent", kGold);
}

// Worked out on the 1080 canvas: the banner's centre is at 540 - 150 = 390, so with a width of 680
// it covers 50 to 730, short of the tile at 740. Upwards it covers 477 to 477 + 136 = 613, between
// the prompt's 470 and the shop's 620. A change to any of these numbers has to keep within those
// limits.
constexpr float kBannerHeight = 136, kBannerBottom = 477, kBannerShift = -150;

void BuildBanner(SceneObject& root) {
    auto* banner = root.addComponent<LiveEventBanner>();
    // The menu's free band over the prompt (up to 470), left of the promotion tile (from 740) and
    // under the booster shop (from 620), in the shop's column: kept from the bottom edge as they
    // are, so it stays clear of them, of the worn skin and of the level select on every screen.
    const Vector2 size{680, kBannerHeight};
    SceneObject* strip = Centred("Strip", &root, {0, 0}, size);
    auto* rect = root.addComponent<engine::RectTransform>();
    // Anchors and pivot all sit at the bottom centre, so the anchored position measures from the
    // screen's bottom edge to the banner's own bottom edge. A taller screen adds its room above
    // the banner and leaves its distance from the prompt alone.
    rect->setAnchorMin({0.5f, 0});
    rect->setAnchorMax({0.5f, 0});
    rect->setPivot({0.5f, 0});
    rect->setSizeDelta(size);
    rect->setAnchoredPosition({kBannerShift, kBannerBottom});
    banner->canvasGroup = root.addComponent<engine::CanvasGroup>();
    // The whole strip is a button that does the same as the small Info button. Play and Info are
    // made later as its children, so they lie on top and take the taps that land on them.
    banner->bannerButton = strip->addComponent<engine::Button>();
    engine::Image* stripImage = Paint(strip, kCard);
    stripImage->setRaycastTarget(true);
    banner->bannerButton->setTargetGraphic(stripImage);
    ButtonBinding::Bind(*banner->bannerButton, root, "OnInfoButtonClick");
    for (int k = 0; k < 3; ++k) {
        engine::Image *skin = nullptr, *lock = nullptr;
        // Everything must fit the strip's -340 to 340. The skins are centred at -280, -160 and -40
        // and end at 15, Play covers 50 to 270, and Info covers 270 to 340, flush with the right
        // edge.
        SkinWithLock(strip, {-280.0f + 120.0f * static_cast<float>(k), 0}, 110, &skin, &lock);
        banner->skinImages.push_back(skin);
        banner->lockImages.push_back(lock);
    }
    // The free and the video button share one place and one handler, so the banner has to show one
    // at a time, and OnPlayButtonClick is not told by the binding which was pressed.
    banner->playButton = Press("Play", strip, {160, 0}, {220, 110}, "PLAY", kGreen, root, "OnPlayButtonClick");
    banner->playButtonwithRV = VideoPress("PlayWithVideo", strip, {160, 0}, {220, 110}, "\u25B6 PLAY", root, "OnPlayButtonClick");
    banner->infoButton = Press("Info", strip, {305, 33}, {70, 70}, "i", kViolet, root, "OnInfoButtonClick");
}

// One panel for both outcomes: the component receives a winning and a losing version of the
// backdrop and of the task pictures, and the texts and buttons are laid out once for both.
void BuildGameOver(SceneObject& root) {
    auto* panel = root.addComponent<LiveEventGameOverPanel>();
    SceneObject* card = Card(root, {980, 1400});
    panel->canvasGroup = root.addComponent<engine::CanvasGroup>();
    // This is the image that Card painted on the card, so a sprite set on bgImage changes the card
    // itself.
    panel->bgImage = card->getComponent<engine::Image>();
    panel->winBg = Backdrop("WinBackground", kCard);
    panel->loseBg = Backdrop("LoseBackground", {0.18f, 0.08f, 0.12f, 0.97f});
    panel->bannerText = Words("Banner", card, {0, 580}, {900, 120}, kTitle, kGold);
    panel->currentTaskImage = Paint(Centred("Task", card, {0, 250}, {420, 420}), kWhite, engine::Sprite::Shape::Ellipse);
    // Both lists get one entry per task, three as in the panel and the banner, so the same task
    // index is valid in either. The entries look alike from task to task and differ only between
    // won and open.
    for (int t = 0; t < 3; ++t) {
        panel->winSprites.push_back(Backdrop("TaskWon", kGold));
        panel->loseSprites.push_back(Backdrop("TaskOpen", kLocked));
    }
    panel->collectKeyText = Words("CollectKeys", card, {0, -40}, {900, 90}, kBody);
    panel->liveEventProgressSlider = Bar("Progress", card, {0, -150}, {800, 60});
    panel->liveEventProgressText = Words("ProgressText", card, {0, -230}, {800, 80}, kBody);
    Press("Continue", card, {0, -330}, {700, kButtonHeight}, "CONTINUE", kGreen, root, "OnLiveEventWinScreenContinueButtonClick");
    // The field keeps the button's object, not the Button, so that the whole thing, caption
    // included, can be shown or hidden.
    panel->liveEventReviveBtn = &VideoPress("Revive", card, {0, -500}, {700, kButtonHeight}, "\u25B6 REVIVE", root, "Revive")->sceneObject();
    VideoPress("PlayAgain", card, {0, -640}, {700, 110}, "\u25B6 PLAY AGAIN", root, "OnReplayButtonClick");
    // Editor leftovers of the panel: never shown by it.
    panel->liveEventCongratBtn = Centred("Congratulations", card, {0, -330}, {700, kButtonHeight});
    // Like the one before it, an object without image or button: it draws nothing and takes no
    // taps, but the field has something to point to.
    panel->liveEventNoThanksBtn = Centred("NoThanks", card, {0, -640}, {700, 110});
    panel->liveEventNoThanksBtn->setActive(false);
}

void BuildClaimReward(SceneObject& root) {
    auto* panel = root.addComponent<LiveEventAutoClaimRewardPanel>();
    SceneObject* card = Card(root, {980, 1300});
    // With the button on the root, a tap on the dim runs the same OnCloseButtonClicked as the X
    // does.
    panel->panelButton = root.addComponent<engine::Button>();
    ButtonBinding::Bind(*panel->panelButton, root, "OnCloseButtonClicked");
    Words("Title", card, {0, 540}, {900, 120}, kTitle, kGold)->setText("New skin!");
    panel->exitButton = Press("Close", card, {400, 560}, {120, 120}, "X", kRed, root, "OnCloseButtonClicked");
    panel->equipButton = Press("Equip", card, {0, -380}, {700, kButtonHeight}, "EQUIP", kGreen, root, "OnUseButtonClicked");
    panel->noThanksButton = Press("NoThanks", card, {0, -560}, {700, 120}, "No thanks", kLocked, root, "OnNoThanksButtonClicked");
    // Made last, so this black sheet lies over the card and its buttons. Neither its image nor its
    // CanvasGroup takes raycasts, so taps still reach the buttons below whatever its opacity. The
    // panel gets it through `mask`.
    SceneObject* mask = ScreenWidgets::Stretched("Mask", &root);
    Paint(mask, {0, 0, 0, 1}, engine::Sprite::Shape::Rectangle)->setRaycastTarget(false);
    mask->addComponent<engine::CanvasGroup>()->setBlocksRaycasts(false);
    panel->mask = mask;
}

// Idle loops until the cageUnlock trigger is set, then the unlock state plays through its 1.2 and
// passes to the looping done state by exit time, without a condition. No transition leads back, so
// an opened cage stays open for the life of its animator. The states have lengths but no clips
// here.
std::shared_ptr<engine::AnimatorController> CageController() {
    auto controller = engine::AnimatorController::create("Cage");
    controller->addParameter("cageUnlock", engine::AnimatorParameterType::Trigger);
    controller->addState({.name = "cage3_idle", .length = 1, .loop = true});
    controller->addState({.name = "cage3_unlock", .length = 1.2f});
    controller->addState({.name = "cage3_unlock_done", .length = 1, .loop = true});
    controller->addTransition({.from = "cage3_idle", .to = "cage3_unlock", .conditions = {{"cageUnlock"}}});
    controller->addTransition({.from = "cage3_unlock", .to = "cage3_unlock_done", .hasExitTime = true, .exitTime = 1.0f});
    return controller;
}

// The stage before the view's own camera, which draws the view's layer alone and over the screens.
void BuildSkinUnlockView(SceneObject& root) {
    auto* view = root.addComponent<LiveEventSkinUnlockViewController>();
    SceneObject* eye = SceneObject::create("CageCamera", &root);
    auto* camera = eye->addComponent<engine::Camera>();
    // Clearing depth alone keeps the picture already drawn, so the model appears over the screens
    // instead of on a blank background.
    camera->setClearFlags(engine::CameraClearFlags::Depth);
    camera->setCullingMask(engine::LayerMask::of(LiveEventSkinUnlockViewController::VIEW_LAYER));
    camera->setDepth(LiveEventSkinUnlockViewController::CAMERA_DEPTH);
    // The field of view and STAGE_DISTANCE together set how large the model looks, so a change to
    // one usually calls for a change to the other.
    camera->setFieldOfView(30);
    SceneObject* stage = SceneObject::create("PreviewParent", &root);
    // A little above the middle: the claim panel leaves that room between its title and buttons.
    stage->transform().setLocalPosition({0, 0.08f, LiveEventSkinUnlockViewController::STAGE_DISTANCE});
    view->previewParent = stage;
    SceneObject* cage = SceneObject::create("Cage", &root);
    auto* animator = cage->addComponent<engine::Animator>();
    animator->setController(CageController());
    view->cageAnimator = animator;
    // Runs after the camera, stage and cage have been made. A model hung under the stage later is
    // not covered by this call and needs the view's layer as well, because the camera's mask
    // admits no other.
    ModelPreviewController::SetLayer(root, LiveEventSkinUnlockViewController::VIEW_LAYER);
}

// Runs during static initialisation and ties each method name used by the buttons above to a
// member function. Names are registered per component type, so the panel and the banner can both
// have an OnPlayButtonClick. A new button needs its row here, spelt exactly as in its Press or
// Bind call.
const bool s_Methods = [] {
    using engine::ComponentTypes;
    ComponentTypes::method<LiveEventPanel>("OnPlayButtonClick", &LiveEventPanel::OnPlayButtonClick);
    ComponentTypes::method<LiveEventPanel>("OnRvPlayButtonClick", &LiveEventPanel::OnRvPlayButtonClick);
    ComponentTypes::method<LiveEventPanel>("OnOkayButtonClick", &LiveEventPanel::OnOkayButtonClick);
    ComponentTypes::method<LiveEventPanel>("OnCloseButtonClick", &LiveEventPanel::OnCloseButtonClick);
    ComponentTypes::method<LiveEventPanel>("AddCollectedCount", &LiveEventPanel::AddCollectedCount);
    ComponentTypes::method<LiveEventPanel>("CheckTaskDone", &LiveEventPanel::CheckTaskDone);
    ComponentTypes::method<LiveEventPanel>("ClaimReward", &LiveEventPanel::ClaimReward);
    ComponentTypes::method<LiveEventPanel>("NextTask", &LiveEventPanel::NextTask);
    ComponentTypes::method<LiveEventTaskSlot>("OnUseBtnClick", &LiveEventTaskSlot::OnUseBtnClick);
    ComponentTypes::method<LiveEventPopup>("OnBtnClicked", &LiveEventPopup::OnBtnClicked);
    ComponentTypes::method<LiveEventPopup>("OnCloseBtnClicked", &LiveEventPopup::OnCloseBtnClicked);
    ComponentTypes::method<LiveEventBanner>("OnInfoButtonClick", &LiveEventBanner::OnInfoButtonClick);
    ComponentTypes::method<LiveEventBanner>("OnPlayButtonClick", &LiveEventBanner::OnPlayButtonClick);
    ComponentTypes::method<LiveEventGameOverPanel>("OnLiveEventWinScreenContinueButtonClick",
                                                   &LiveEventGameOverPanel::OnLiveEventWinScreenContinueButtonClick);
    ComponentTypes::method<LiveEventGameOverPanel>("Revive", &LiveEventGameOverPanel::Revive);
    ComponentTypes::method<LiveEventGameOverPanel>("OnReplayButtonClick", &LiveEventGameOverPanel::OnReplayButtonClick);
    ComponentTypes::method<LiveEventAutoClaimRewardPanel>("OnUseButtonClicked", &LiveEventAutoClaimRewardPanel::OnUseButtonClicked);
    ComponentTypes::method<LiveEventAutoClaimRewardPanel>("OnNoThanksButtonClicked",
                                                          &LiveEventAutoClaimRewardPanel::OnNoThanksButtonClicked);
    ComponentTypes::method<LiveEventAutoClaimRewardPanel>("OnCloseButtonClicked", &LiveEventAutoClaimRewardPanel::OnCloseButtonClicked);
    return true;
}();

// These objects pair a template's id with its builder during static initialisation. They pass the
// functions on by pointer; a screen is built when its template is asked for.
const engine::TemplateRegistration s_Panel{LiveEventScreenLayouts::PANEL, BuildPanel};
const engine::TemplateRegistration s_Popup{LiveEventScreenLayouts::POP_UP, BuildPopup};
const engine::TemplateRegistration s_Banner{LiveEventScreenLayouts::BANNER, BuildBanner};
const engine::TemplateRegistration s_GameOver{LiveEventScreenLayouts::GAME_OVER, BuildGameOver};
const engine::TemplateRegistration s_ClaimReward{LiveEventScreenLayouts::CLAIM_REWARD, BuildClaimReward};
const engine::TemplateRegistration s_SkinUnlockView{LiveEventScreenLayouts::SKIN_UNLOCK_VIEW, BuildSkinUnlockView};

}  // namespace

// The work is done by the static objects above, not by this body. Calling it makes other code
// refer to this file, so a linker that drops unreferenced members of a static library keeps it,
// and the registrations with it.
void LiveEventScreenLayouts::Register() { (void)s_Methods; }

// Returns one line per type, such as "Foo_PANEL" for an event named Foo, as a fragment for a
// larger JSON object. Each line ends with a comma, the last included, so another entry has to
// follow it. The name is inserted unescaped and must not contain quotes or backslashes. The skin
// unlock view is not listed, as it does not go by event.
std::string LiveEventScreenLayouts::CatalogueEntries(const std::string& eventName) {
    Register();
    std::string entries;
    for (const char* type : {"POP_UP", "PANEL", "BANNER", "GAME_OVER", "CLAIM_REWARD"})
        entries += "\"" + eventName + "_" + type + "\": {\"kind\": \"template\", \"builder\": \"" + BuilderOf(type) + "\"},\n";
    return entries;
}

// The last return serves "CLAIM_REWARD" and also any text that is not recognised, so a new type
// needs its own test here as well as a place in the list in CatalogueEntries; without the test it
// would open the claim panel.
const char* LiveEventScreenLayouts::BuilderOf(const std::string& type) {
    if (type == "POP_UP") return POP_UP;
    if (type == "PANEL") return PANEL;
    if (type == "BANNER") return BANNER;
    if (type == "GAME_OVER") return GAME_OVER;
    return CLAIM_REWARD;
}
