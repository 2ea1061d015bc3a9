/*
 * Builds the game's screens in code. Build creates an inactive hub under the canvas, lets one
 * builder per screen hang its objects there, and switches the hub on once the wiring is done. A
 * builder makes its objects, stores them in the fields of the screen's component and binds buttons
 * to methods by name on the object that holds that component. Later siblings draw over earlier
 * ones, so the order of calls decides what covers what. Popups are made apart from the hub, as
 * templates it keeps.
 */
#include "game/scenes/GameScreens.h"

// Index of this file
// [SECTION] Building blocks: panels, gems, tap areas and marks
// [SECTION] Booster shop and the HUD's booster icons
// [SECTION] Menu and HUD (top and bottom edges, the tower stays clear)
// [SECTION] Losing screen
// [SECTION] Reward multiplier and win screen
// [SECTION] Skin-unlocker win screen and the unlock popup
// [SECTION] Overlays: warning, toast, share card, popups, transition
// [SECTION] The hub

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/meta/BoosterShop.h"
#include "game/meta/LevelProgressSkinUnlocker.h"
#include "game/meta/MissionPanel.h"
#include "game/scenes/MissionPanelScreen.h"
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreNew.h"
#include "game/scenes/SkinStoreScreens.h"
#include "game/widgets/AniamtionManager.h"
#include "game/widgets/ButtonBinding.h"
#include "game/widgets/ButtonSound.h"
#include "game/screens/Diamond.h"
#include "game/widgets/DynamicMatchScaler.h"
#include "game/screens/GameMenu.h"
#include "game/screens/GameOverScreen.h"
#include "game/screens/HintPanel.h"
#include "game/scenes/MenuEntries.h"
#include "game/widgets/ObjectAnimation.h"
#include "game/scenes/OnlineScreens.h"
#include "game/scenes/PeripheralScreens.h"
#include "game/screens/RateMePopup.h"
#include "game/screens/RefundPopup.h"
#include "game/screens/RewardMultiplier.h"
#include "game/widgets/RvButtonUI.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/screens/SharePanel.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/TransitionControl.h"
#include "game/screens/UnlockPopup.h"
#include "game/screens/UIController.h"
#include "game/screens/WarningPanel.h"
#include "game/screens/WinScreenBestTime.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "game/tower/SkinModelCamera.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/backkey/AndroidBackButton.h"

#include <string>
#include <vector>

using namespace ScreenWidgets;

namespace {

// [SECTION] Building blocks: panels, gems, tap areas and marks -----------------------------

// A label over its own soft shadow, as titles are drawn; returns the front text.
engine::Text* ShadowedLabel(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, const std::string& text,
                            int fontSize, Color color, engine::Text** shadow = nullptr) {
    // The shadow is created first so that the front text draws over it, 5 to the right and 6 up
    // from it. A caller that changes the text at run time asks for the shadow too and has to write
    // both; with a fixed title the shadow can be left alone.
    engine::Text* back = Label(name + "Shadow", parent, {position.x + 5, position.y - 6}, size, text, fontSize, kShadow, true);
    if (shadow) *shadow = back;
    return Label(name, parent, position, size, text, fontSize, color, true);
}

engine::Image* Panel(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size, Color color = kPanel) {
    return ImageOn(Centred(name, parent, position, size), color, engine::Sprite::Shape::RoundedRectangle, 48);
}

// A gem: a gold diamond, a square turned on its corner.
SceneObject* Gem(const std::string& name, SceneObject* parent, Vector2 position, float size) {
    // The size is the side of the square before it is turned, so the gem reaches about 1.41 times
    // as far across: a size of 60 takes roughly 85. Leave that much room beside a number.
    SceneObject* gem = Centred(name, parent, position, {size, size});
    ImageOn(gem, kGold, engine::Sprite::Shape::RoundedRectangle, size * 0.12f)->setRaycastTarget(false);
    gem->transform().setLocalEulerAngles({0, 0, 45});
    return gem;
}

// A clear button over the whole screen: the "tap anywhere" of end screens.
engine::Button* TapArea(const std::string& name, SceneObject* parent, SceneObject* target, const std::string& method) {
    SceneObject* object = Stretched(name, parent);
    // A stretched rectangle is its parent's size plus this delta. Over a zone of 960 by 760 it
    // becomes 4960 by 4760, which is 2000 past each edge.
    auto* rect = object->getComponent<engine::RectTransform>();
    // Stretched over a parent that may be smaller than the screen: reach past its edges.
    rect->setSizeDelta({4000, 4000});
    // The image is fully clear yet has to be there, as it is what a touch hits. With no transition
    // the button does not tint it, so a press leaves no trace on the screen.
    auto* image = ImageOn(object, {0, 0, 0, 0});
    auto* button = object->addComponent<engine::Button>();
    button->setTargetGraphic(image);
    button->setTransition(engine::Selectable::Transition::None);
    ButtonBinding::Bind(*button, *target, method);
    return button;
}

// The mark of a button that plays a video: a small white play triangle on a dark disc.
SceneObject* VideoMark(SceneObject* parent, Vector2 position) {
    // The mark is handed back so that a screen can keep it and switch it apart from its button;
    // the disc takes no touches, which leaves them to the button below.
    SceneObject* mark = Centred("RvIcon", parent, position, {70, 70});
    ImageOn(mark, {0, 0, 0, 0.35f}, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    TextOn(Stretched("Play", mark), "\u25B6", 36, kWhite);
    return mark;
}

engine::CanvasGroup* GroupOn(SceneObject* object) { return object->addComponent<engine::CanvasGroup>(); }

// The red dot of a button with something waiting behind it, near its top right corner.
SceneObject* RedDot(SceneObject* button, Vector2 position) {
    SceneObject* dot = Centred("RedDot", button, position, {46, 46});
    ImageOn(dot, kRed, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    // Starts hidden; the screen that keeps the dot turns it on when something waits.
    dot->setActive(false);
    return dot;
}

Larkspan::AndroidBackButton* BackKeyOn(SceneObject* object) {
    auto* back = object->addComponent<Larkspan::AndroidBackButton>();
    // The roots this goes on have no button of their own to click, so the automatic click is off
    // and the component is handed to the screen, which deals with the back key itself.
    back->isAutoCallButtonClickEvent = false;
    return back;
}

// [SECTION] Booster shop and the HUD's booster icons ------------------------------------------

// Each booster's colour and mark, in BoosterType order.
struct BoosterLook {
    // Serves as an object name in the shop, the info panel and the HUD row; it is not a text the
    // player reads.
    const char* name;
    const char* mark;
    const char* explanation;
    Color color;
};
// The position in this table is the booster's number everywhere: it indexes the shop's arrays,
// goes to the click methods as their argument and picks the HUD slot. Reordering the rows means
// reordering the slots in BuildBoosterIcons as well, and a fourth row needs the loops, which stop
// at 3, to be widened.
const BoosterLook kBoosters[] = {
    {"SpeedUp", "\u00BB", "Speed up: the tower turns and the ball falls faster.", {0.25f, 0.75f, 1.0f, 1}},
    {"LongerTurbo", "\u2736", "Longer turbo: every combo lasts longer.", {1.0f, 0.55f, 0.20f, 1}},
    {"Invicible", "\u2726", "Invincible: the game starts in combo mode for a few seconds.", {0.95f, 0.35f, 0.85f, 1}},
};

// Above the tap-to-play prompt and left of the promotion tile: three boosters, each a round icon
// (tap to choose it) over its stock, with its buy button and price below, and an info button at
// the top left.
BoosterShop* BuildBoosterShop(SceneObject* menuRoot) {
    SceneObject* root = Rect("BoosterShop", menuRoot, kBottom, {-150, 620}, {700, 330});
    auto* shop = root->addComponent<BoosterShop>();
    for (std::size_t i = 0; i < 3; ++i) {
        const BoosterLook& look = kBoosters[i];
        // The bound methods take their argument as text, so the index is turned into a string once
        // and serves both the icon and the Buy button of this cell.
        const std::string index = std::to_string(i);
        // The cells stand at x = -230, 0 and 230. At 220 wide they leave 10 between neighbours and
        // span 680 of the root's 700.
        SceneObject* cell = Centred(look.name, root, {-230.0f + 230.0f * static_cast<float>(i), 0}, {220, 330});
        // The mark of a chosen booster: a gold ring behind the icon.
        SceneObject* chosen = Centred("Selected", cell, {0, 60}, {200, 200});
        // A whole disc, of which just the rim is seen: it is 200 across, and the icon of 170 made
        // after it covers the middle, leaving 15 all round.
        ImageOn(chosen, kGold, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
        shop->activedImgs[i] = chosen;
        engine::Button* icon = MakeButton("Icon", cell, {0, 60}, {170, 170}, "", look.color, root, "OnBoosterIconClick", index);
        TextOn(Stretched("Mark", &icon->sceneObject()), look.mark, 90, kWhite, true);
        shop->boosterNumTexts[i] = Label("Stock", cell, {70, -10}, {120, 60}, "x0", kSmall, kWhite, true);
        engine::Button* buy = MakeButton("Buy", cell, {0, -115}, {210, 100}, "", kGreen, root, "OnBuyBoosterClick", index);
        Gem("GemIcon", &buy->sceneObject(), {-70, 0}, 36);
        shop->priceTexts[i] = TextOn(Centred("Price", &buy->sceneObject(), {25, 0}, {150, 100}), "0", kSmall, kWhite, true);
        shop->purchaseButtons[i] = buy;
    }
    MakeButton("Info", root, {-310, 205}, {80, 80}, "?", kBlue, root, "OnInfoBtnClick");

    // What the boosters do; its own button closes it.
    SceneObject* info = Stretched("InfoPanel", menuRoot);
    // The panel hangs from the menu root and not from the shop, so that the dim layer covers the
    // menu's full area instead of the shop's 700 by 330.
    ImageOn(info, kDim);
    SceneObject* box = &Panel("Box", info, {0, 0}, {940, 900})->sceneObject();
    Label("Title", box, {0, 330}, {860, 110}, "BOOSTERS", 80, kWhite, true);
    for (std::size_t i = 0; i < 3; ++i) {
        // The three explanations stand at y = 170, 10 and -150. The step of 160 is just more than
        // their height of 150, so a text that wraps within its box does not reach the next one.
        engine::Text* line = Label(kBoosters[i].name, box, {0, 170 - 160.0f * static_cast<float>(i)}, {840, 150},
                                   kBoosters[i].explanation, kSmall, kMuted);
        line->setHorizontalOverflow(engine::Text::HorizontalOverflow::Wrap);
    }
    engine::Button* close = MakeButton("Close", box, {0, -330}, {480, kButtonHeight}, "OK", kGreen, nullptr, "");
    // Closing needs no method on a component, so the button is made without a target and gets this
    // small function. It holds a handle instead of a raw pointer, so that a click after the panel
    // is gone finds null and does nothing.
    close->onClick().connect([panel = engine::Handle<SceneObject>(info)] {
        if (SceneObject* p = panel.get()) p->setActive(false);
    });
    info->setActive(false);
    shop->InfoPanel = info;
    return shop;
}

// The HUD's booster icons, top right under the gems; each shows while its booster runs.
BoosterIconController* BuildBoosterIcons(SceneObject* menuRoot) {
    SceneObject* root = Rect("BoosterIcons", menuRoot, kTopRight, {-40, -415}, {330, 100});
    // With the pivot on the right edge, the offset of -40 is the gap between the row and the right
    // side of the screen, whatever the row's width.
    root->getComponent<engine::RectTransform>()->setPivot({1, 0.5f});
    // Off while the component is added and its slots are filled, then on again, so that the
    // controller does not start with empty handles.
    root->setActive(false);
    auto* icons = root->addComponent<BoosterIconController>();
    // Pointers to the controller's own fields, in the order of kBoosters; the loop fills them by
    // index. A mismatch here would show one booster's icon while another runs.
    engine::Handle<SceneObject>* slots[] = {&icons->SpeedUp, &icons->turbo, &icons->invincible};
    for (std::size_t i = 0; i < 3; ++i) {
        SceneObject* icon = Centred(kBoosters[i].name, root, {-220.0f + 110.0f * static_cast<float>(i), 0}, {90, 90});
        ImageOn(icon, kWhite, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
        icon->getComponent<engine::Image>()->setColor(kBoosters[i].color);
        TextOn(Stretched("Mark", icon), kBoosters[i].mark, 50, kWhite, true);
        *slots[i] = icon;
    }
    icons->flashOutColor = kRed;
    root->setActive(true);
    return icons;
}

// [SECTION] Menu and HUD (top and bottom edges, the tower stays clear) ---------------------

GameMenu* BuildMenu(SceneObject* hubObject, UIController& hub) {
    // Two layers share this root. What belongs to the menu goes under "Menu" and leaves with it
    // when play starts; the HUD hangs from the root itself and stays. A new object has to be put
    // under the one whose lifetime it should share.
    SceneObject* menuRoot = Stretched("GameMenu", hubObject);
    auto* menu = menuRoot->addComponent<GameMenu>();
    menuRoot->addComponent<engine::Animator>()->setController(GameMenu::CreateController());
    menu->androidBackButton = BackKeyOn(menuRoot);

    // The menu's buttons and title, before the first touch.
    SceneObject* buttons = Stretched("Menu", menuRoot);
    menu->menuObject = buttons;
    // One group over the whole menu layer lets it fade as a unit, without touching the HUD beside
    // it.
    menu->menuCanvasGroup = GroupOn(buttons);

    SceneObject* title = Rect("Title", buttons, kTop, {0, -380}, {1000, 200});
    TextOn(title, "COILFALL", 140, kWhite, true);
    auto* pulse = title->addComponent<ObjectAnimation>();
    pulse->_enableScaleAnim = true;
    // The title swings 4 percent either side of its size: its width of 1000 goes between 1040 and
    // 960.
    pulse->_scaleRange = {1.04f, 0.96f};
    menu->gameTitleObject = title;

    // The level line is empty here and written later, so the menu needs the shadow as well as the
    // front text; otherwise the shadow would keep its old words.
    engine::Text* levelShadow = nullptr;
    SceneObject* levelLine = Rect("LevelLine", buttons, kTop, {0, -540}, {900, 100});
    menu->currLevelText = ShadowedLabel("LevelText", levelLine, {0, 0}, {900, 100}, "", kBody, kGold, &levelShadow);
    menu->levelTextShadow = levelShadow;

    // The list button (top left) opens and closes the row of extra buttons beside it.
    auto* listButton = MakeButton("MenuList", buttons, {0, 0}, {140, 140}, "\u2261", kBlue, menuRoot, "OnMenuListClick");
    // MakeButton places by the centre of the parent, so the anchors are moved to the corner and
    // the position is set again. A button of 140 centred at (110, -110) leaves 40 to the left and
    // top edges.
    auto* listRect = listButton->getComponent<engine::RectTransform>();
    listRect->setAnchorMin(kTopLeft);
    listRect->setAnchorMax(kTopLeft);
    listRect->setAnchoredPosition({110, -110});
    menu->mainBtnTrans = listRect;
    menu->mainBtnimage = listButton->getComponent<engine::Image>();
    // Both sprites have a round outline: a corner radius of 70 on a square of 140 makes a full
    // circle. The menu can swap them on the list button without its shape changing.
    menu->whiteSprite = Shape(engine::Sprite::Shape::Ellipse, {140, 140});
    menu->blueSprite = Shape(engine::Sprite::Shape::RoundedRectangle, {140, 140}, 70);

    // The row slides from its place beside the list button (local x 0) to behind it (x = -its
    // width), so it hangs from a holder at that place.
    SceneObject* holder = Rect("ButtonListHolder", buttons, kTopLeft, {200, -110}, {0, 0});
    SceneObject* list = Rect("ButtonList", holder, kCentre, {0, 0}, {200, 140});
    // The left edge is the pivot, so at x = 0 the row begins at the holder, and at minus its width
    // it ends there. A row of 380 at x = -380 has moved entirely to the holder's left.
    list->getComponent<engine::RectTransform>()->setPivot({0, 0.5f});
    menu->upperBtnSet = list->getComponent<engine::RectTransform>();
    auto* share = MakeButton("Share", list, {0, 0}, {170, 140}, "\u21EA", kGreen, menuRoot, "OnShareButtonClick");
    share->getComponent<engine::RectTransform>()->setAnchorMin({0, 0.5f});
    share->getComponent<engine::RectTransform>()->setAnchorMax({0, 0.5f});
    share->getComponent<engine::RectTransform>()->setAnchoredPosition({85, 0});
    auto* missions = MakeButton("Missions", list, {0, 0}, {170, 140}, "\u2713", kGold, menuRoot, "OnAchievementBtnClick");
    missions->getComponent<engine::RectTransform>()->setAnchorMin({0, 0.5f});
    missions->getComponent<engine::RectTransform>()->setAnchorMax({0, 0.5f});
    missions->getComponent<engine::RectTransform>()->setAnchoredPosition({275, 0});
    // Share covers 0 to 170 and missions 190 to 360, and 380 leaves the same gap of 20 at the end.
    // The width is also how far the row slides, so a further button needs a larger value here.
    list->getComponent<engine::RectTransform>()->setSizeDelta({380, 140});
    // A reward waits: on the missions button, and on the list button while the list is closed.
    menu->achievementRedDot = RedDot(&missions->sceneObject(), {65, 50});
    menu->menuRedDot = RedDot(&listButton->sceneObject(), {50, 50});

    // The worn skin, bottom right, is the way into the skin store; the tap-to-play prompt runs
    // along the bottom edge.
    SceneObject* skin = Rect("Skin", buttons, kBottomRight, {-150, 170}, {180, 180});
    // The skin's picture is itself the button's graphic, so the button is put together by hand.
    // The menu keeps the image to show the worn skin on it.
    auto* skinImage = ImageOn(skin, kWhite, engine::Sprite::Shape::Ellipse);
    menu->skinImage = skinImage;
    auto* skinButton = skin->addComponent<engine::Button>();
    skinButton->setTargetGraphic(skinImage);
    ButtonBinding::Bind(*skinButton, *menuRoot, "OnSkinButtonClick");

    // Under the menu's buttons, so that it goes with them when the game starts.
    SceneObject* tapToPlay = Rect("TapToPlay", buttons, kBottom, {0, 330}, {1000, 140});
    TextOn(tapToPlay, "HOLD TO SMASH", 76, kWhite, true);
    auto* blink = tapToPlay->addComponent<ObjectAnimation>();
    blink->_enableAlphaAnim = true;
    // The blinking works on a canvas group, which fades the whole prompt, so the group is added
    // here and handed over. The alpha goes between 1 and 0.35.
    blink->_canvasGroup = GroupOn(tapToPlay);
    blink->_alphaRange = {1.0f, 0.35f};
    blink->_alphaAnimTime = 1.6f;
    // Hidden at first; the menu decides through tapToPlayObject when the prompt appears.
    tapToPlay->setActive(false);
    menu->tapToPlayObject = tapToPlay;

    // The HUD along the top edge: level progress, score under it, the timer, gems top right.
    SceneObject* progress = Rect("LevelProgress", menuRoot, kTop, {0, -120}, {1000, 130});
    // Makes one level disc and returns its number text, which is the part the menu writes to. With
    // centres at -420 and 420 and a radius of 60, the discs end at -360 and 360; the track ends at
    // -340 and 340, so 20 stays free on both sides.
    auto disc = [&](const char* name, float x) {
        SceneObject* d = Centred(name, progress, {x, 0}, {120, 120});
        ImageOn(d, kBlue, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
        return TextOn(Stretched("Number", d), "", kSmall, kWhite, true);
    };
    menu->currentLevelText = disc("Current", -420);
    menu->nextLevelText = disc("Next", 420);
    Panel("Track", progress, {0, 0}, {680, 40}, {1, 1, 1, 0.25f})->setRaycastTarget(false);
    SceneObject* fillObject = Centred("Fill", progress, {0, 0}, {680, 40});
    auto* fill = ImageOn(fillObject, kGold);
    // Progress cuts the picture instead of resizing it: the bar keeps its 680 and a fill of 0.25
    // shows 170 of it. The track underneath has the same size and place, so the two stay aligned
    // at any value.
    fill->setType(engine::Image::Type::Filled);
    fill->setFillMethod(engine::Image::FillMethod::Horizontal);
    fill->setFillAmount(0);
    fill->setRaycastTarget(false);
    menu->levelProgressImage = fill;
    menu->levelProgress = progress;

    SceneObject* score = Rect("Score", menuRoot, kTop, {0, -300}, {800, 170});
    // The score text belongs to UIController and not to the menu, which is why this builder takes
    // the hub as well. The menu keeps the object around it, to show or hide the score.
    hub.scoreText = TextOn(Stretched("ScoreText", score), "0", 130, kWhite, true);
    menu->scoreObject = score;

    // Top left, under the level's disc: it stays up behind the end screens, so it keeps out of
    // the middle where they show their figures.
    SceneObject* timerCanvas = Rect("TimerCanvas", menuRoot, kTopLeft, {60, -250}, {300, 90});
    // Pivot and text alignment are both at the left, so the first digit stays 60 from the screen's
    // edge and a longer time grows to the right.
    timerCanvas->getComponent<engine::RectTransform>()->setPivot({0, 0.5f});
    menu->timer = TextOn(timerCanvas, "00.00", kSmall, kMuted, false, engine::TextAnchor::MiddleLeft);
    menu->TimerCanvas = timerCanvas;

    // Under the level's next disc and the menu's top-right buttons, however many digits it shows.
    SceneObject* gems = Rect("Diamond", menuRoot, kTopRight, {-40, -305}, {300, 90});
    // Measured from the right edge, so the counter keeps its distance of 40 from the side of the
    // screen.
    gems->getComponent<engine::RectTransform>()->setPivot({1, 0.5f});
    Gem("GemIcon", gems, {-110, 0}, 54);
    auto* counter = gems->addComponent<Diamond>();
    // The turned gem of 54 reaches from about -148 to -72, and this box begins at -60. The number
    // is aligned to its left side, so it stays beside the gem while digits are added on the right.
    SceneObject* amount = Centred("Amount", gems, {40, 0}, {200, 90});
    counter->currencyAmountText = TextOn(amount, "0", kBody, kGold, true, engine::TextAnchor::MiddleLeft);
    menu->diamond = gems;

    // The menu's booster-shop switch is on: the shop shows once enough levels are completed.
    menu->enableBoosterShop = true;
    menu->boosterShop = BuildBoosterShop(menuRoot);
    menu->boosterIconController = BuildBoosterIcons(menuRoot);

    // Just the sliding row is in this list; the list button, the title and the skin button are not
    // part of it.
    menu->firstLaunchHideMenuUIs = {list};
    return menu;
}

// [SECTION] Losing screen -------------------------------------------------------------------

GameOverScreen* BuildGameOver(SceneObject* hubObject) {
    // One screen with two faces in the same zone, the score block and the revive offer. They fill
    // the zone alike and have a canvas group each, so the screen can fade one out while the other
    // comes in.
    SceneObject* root = Stretched("GameOverScreen", hubObject);
    auto* screen = root->addComponent<GameOverScreen>();
    screen->canvasGroup = GroupOn(root);
    auto* animator = root->addComponent<engine::Animator>();
    animator->setController(GameOverScreen::CreateController());
    screen->animator = animator;
    screen->androidBackButton = BackKeyOn(root);

    // The content zone stands in the upper half; the lite card drops it to the bottom edge, where
    // it leaves the tower in view.
    SceneObject* zone = Rect("GameOverZone", root, kBottom, {0, 900}, {960, 760});
    // The zone's rectangle is kept because the screen moves the whole block, and with it both
    // faces.
    screen->gameOverZone = zone->getComponent<engine::RectTransform>();
    screen->gameOverZoneCanvasGroup = GroupOn(zone);

    SceneObject* scoreBlock = Stretched("Default", zone);
    screen->defaultObject = scoreBlock;
    screen->defaultCanvasGroup = GroupOn(scoreBlock);
    // Made first in the block, so the texts draw over it. It hangs from the score block and not
    // from the root: while that block is switched off for the revive offer, a tap beside the panel
    // cannot start the next game.
    TapArea("TapToRestart", scoreBlock, root, "StartNextGame");
    SceneObject* scoreDisplay = Centred("ScoreDisplay", scoreBlock, {0, 160}, {900, 260});
    Label("Caption", scoreDisplay, {0, 100}, {900, 70}, "SCORE", kSmall, kMuted);
    screen->scoreText = Label("ScoreText", scoreDisplay, {0, -20}, {900, 180}, "0", kFigure, kWhite, true);
    screen->scoreDisplayObject = scoreDisplay;
    SceneObject* best = Centred("BestScore", scoreBlock, {0, -80}, {900, 90});
    Label("Caption", best, {-120, 0}, {300, 90}, "BEST", kSmall, kMuted);
    screen->bestScoreText = Label("BestScoreText", best, {110, 0}, {300, 90}, "0", kBody, kGold, true);
    screen->bestScoreObject = best;
    SceneObject* crown = Centred("Crown", scoreBlock, {0, 340}, {160, 140});
    TextOn(crown, "\u265B", 130, kGold);
    screen->crownObject = crown;
    SceneObject* restart = Centred("TouchToRestart", scoreBlock, {0, -300}, {900, 90});
    TextOn(restart, "TAP TO RESTART", kBody, kWhite, true);
    screen->touchToRestartTextObject = restart;

    SceneObject* revive = Stretched("Revive", zone);
    screen->reviveObject = revive;
    screen->reviveCanvasGroup = GroupOn(revive);
    Panel("Backing", revive, {0, 0}, {960, 760});
    Label("Title", revive, {0, 280}, {900, 120}, "CONTINUE?", kTitle, kWhite, true);
    SceneObject* countdown = Centred("Countdown", revive, {0, 90}, {230, 230});
    ImageOn(countdown, {1, 1, 1, 0.12f}, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    screen->timerText = TextOn(Stretched("TimerText", countdown), "5", 140, kGold, true);
    auto* reviveButton = MakeButton("ReviveButton", revive, {0, -130}, {640, kButtonHeight}, "REVIVE", kGreen, root, "Revive");
    VideoMark(&reviveButton->sceneObject(), {-250, 0});
    // The screen keeps this wrapper for the revive button, unlike the two buttons below, which it
    // keeps as plain buttons. The wrapper is told which button it looks after.
    auto* rv = reviveButton->sceneObject().addComponent<RvButtonUI>();
    rv->targetButton = reviveButton;
    screen->reviveButton = rv;
    // The button's own label stays empty and its colour is clear, so that a muted text can be laid
    // over it; the way out looks quieter than the offer.
    auto* noThanks = MakeButton("NoThanks", revive, {0, -300}, {480, 120}, "", {0, 0, 0, 0}, root, "SkipRevive");
    TextOn(Stretched("Label", &noThanks->sceneObject()), "No thanks", kBody, kMuted);
    screen->noThanksButton = noThanks;
    // Another way to the same SkipRevive. At y = -220 it lies between the revive button at -130
    // and "No thanks" at -300 and would cover parts of both, so it starts hidden and stands in for
    // them.
    auto* tapToContinue = MakeButton("TapToContinue", revive, {0, -220}, {700, kButtonHeight}, "TAP TO CONTINUE", kBlue, root, "SkipRevive");
    tapToContinue->sceneObject().setActive(false);
    screen->tapToContinueButton = tapToContinue;

    // The hub above is still inactive while this runs, so nothing here has started yet. Switching
    // the root off as well keeps the screen hidden once the hub goes on.
    root->setActive(false);
    return screen;
}

// [SECTION] Reward multiplier and win screen ------------------------------------------------

RewardMultiplier* BuildMultiplier(SceneObject* parent, Vector2 position, SceneObject* closeTarget) {
    // Both win screens use this bar. closeTarget is the object whose component has CloseWinScreen,
    // as the way out belongs to the screen and not to the bar. The caller then sets the bar's
    // pointer back to its own screen.
    SceneObject* root = Centred("RewardMultiplier", parent, position, {960, 520});
    auto* bar = root->addComponent<RewardMultiplier>();
    bar->multiplier = root;

    SceneObject* gain = Centred("Gain", root, {0, 200}, {600, 110});
    Gem("GemIcon", gain, {-170, 0}, 60);
    bar->gemAmountText = TextOn(Centred("Amount", gain, {40, 0}, {360, 110}), "0", 100, kGold, true);
    bar->defaultGemAmountText = Label("Default", root, {330, 200}, {200, 70}, "0", kSmall, kMuted);

    // Seven equal segments, x2 at the ends and x5 in the middle.
    SceneObject* inner = Centred("InnerBar", root, {0, 40}, {900, 100});
    auto* row = inner->addComponent<engine::HorizontalLayoutGroup>();
    // The layout group places the segments but leaves their widths alone, so the equal shares
    // worked out below are what is drawn.
    row->setChildControlSize(false, false);
    row->setChildForceExpand(false, false);
    row->setChildAlignment(engine::TextAnchor::MiddleLeft);
    bar->innerBarRect = inner->getComponent<engine::RectTransform>();
    // Indexed by the same i as the weights, so there must be at least as many shades as weights:
    // with a longer weight list the loop would read past the end of this array.
    const Color shades[] = {kBlue, {0.35f, 0.65f, 1, 1}, {0.55f, 0.45f, 1, 1}, kGold, {0.55f, 0.45f, 1, 1}, {0.35f, 0.65f, 1, 1}, kBlue};
    const std::vector<int>& weights = RewardMultiplier::staticWeight();
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // The division is done in floating point. Seven segments get about 128.57 each and fill
        // the 900 exactly; whole numbers would give 128 and leave 4 bare at the end.
        SceneObject* segment = Centred("x" + std::to_string(weights[i]), inner, {0, 0}, {900.0f / weights.size(), 100});
        ImageOn(segment, shades[i])->setRaycastTarget(false);
        TextOn(Stretched("Label", segment), "x" + std::to_string(weights[i]), kSmall, kWhite, true);
        // Added from left to right, so a segment's position in this list is also that of its
        // factor in the weights.
        bar->multipliers.push_back(segment->getComponent<engine::RectTransform>());
    }
    // A sibling of the bar, not a child, or the layout group would line it up among the segments.
    // Both are centred on the root, so an x on one means the same on the other, and the arrow's
    // lower edge, 120 - 30 = 90, meets the bar's top, 40 + 50 = 90.
    SceneObject* arrow = Centred("Arrow", root, {0, 120}, {60, 60});
    TextOn(arrow, "\u25BC", 60, kWhite);
    bar->arrowRect = arrow->getComponent<engine::RectTransform>();

    auto* stop = MakeButton("StopButton", root, {0, -120}, {560, kButtonHeight}, "CLAIM", kGreen, root, "OnStopBtnClick");
    bar->rvIcons.push_back(VideoMark(&stop->sceneObject(), {-220, 0}));
    bar->stopBtn = stop;
    // Sits where the claim button is, at y = -120, and starts hidden, so it can take that button's
    // place before the video.
    SceneObject* hint = Centred("AdHint", root, {0, -120}, {900, 100});
    TextOn(hint, "The video starts in a moment", kBody, kWhite);
    hint->setActive(false);
    bar->AdHint = hint;
    // The wrapper lets the bar show or hide the way out as a group without reaching for the button
    // inside it.
    SceneObject* skip = Centred("Skip", root, {0, -260}, {600, 100});
    auto* skipButton = MakeButton("SkipButton", skip, {0, 0}, {600, 100}, "", {0, 0, 0, 0}, closeTarget, "CloseWinScreen");
    TextOn(Stretched("Label", &skipButton->sceneObject()), "No, thanks", kBody, kMuted);
    bar->skipMultiplierGroup = skip;

    root->setActive(false);
    return bar;
}

// The two labels at the bottom of a win screen that say a tap goes on, one of them shown.
template <class Screen>
void AddTouchTexts(Screen& screen, SceneObject* parent, float y) {
    // A template, since it relies on nothing but the two field names: any screen type with
    // normalTouchText and rewardTouchText will do. The labels share one place, so the screen has
    // to choose between them.
    SceneObject* touch = Centred("NormalTouchText", parent, {0, y}, {900, 90});
    TextOn(touch, "TAP TO CONTINUE", kBody, kWhite, true);
    screen.normalTouchText = touch;
    SceneObject* rewardTouch = Centred("RewardTouchText", parent, {0, y}, {900, 90});
    TextOn(rewardTouch, "TAP TO COLLECT", kBody, kWhite, true);
    screen.rewardTouchText = rewardTouch;
}

WinScreen_bestTime* BuildWinScreen(SceneObject* hubObject) {
    SceneObject* root = Stretched("WinScreen_bestTime", hubObject);
    auto* screen = root->addComponent<WinScreen_bestTime>();
    screen->canvasGroup = GroupOn(root);
    // Made before the content, so the buttons there lie above it and take their own taps; a tap
    // elsewhere falls through to this area and closes the screen.
    TapArea("TapToContinue", root, root, "CloseWinScreen");

    SceneObject* content = Stretched("Content", root);
    // This group covers the content without the tap area, so fading the figures leaves the area as
    // it is.
    screen->endScreenContentCanvasGroup = GroupOn(content);

    // The blocks below claim overlapping heights. This banner covers 510 to 670, the challenge
    // banner 310 to 610, the time block 70 to 490 and the currency breakdown 80 to 260. That is
    // why they are kept as separate objects: the screen switches on what suits the finished level.
    SceneObject* banner = Centred("LevelBanner", content, {0, 590}, {1000, 160});
    ShadowedLabel("Title", banner, {0, 0}, {1000, 160}, "LEVEL COMPLETE", kTitle, kGold);
    screen->levelProgressBanner = banner;

    // The challenge's banner and reward, shown for a finished daily challenge.
    SceneObject* challenge = Centred("ChallengeBanner", content, {0, 460}, {900, 300});
    screen->dailyChallengeProgressBannerCanvasGroup = GroupOn(challenge);
    Label("Caption", challenge, {0, 90}, {900, 90}, "DAILY CHALLENGE", kBody, kWhite, true);
    // The percentage changes at run time, so its shadow is kept and written along with it; the
    // fixed title above needs no such field.
    engine::Text* progressShadow = nullptr;
    screen->dailyChallengeProgressText = ShadowedLabel("Progress", challenge, {0, -40}, {900, 170}, "0%", kFigure, kGold, &progressShadow);
    screen->dailyChallengeProgressShadowText = progressShadow;
    screen->dailyChallengeProgressBanner = challenge;
    SceneObject* challengeReward = Centred("ChallengeReward", content, {0, 160}, {600, 130});
    Gem("GemIcon", challengeReward, {-150, 0}, 70);
    screen->dailyChallengeRewardAmountText = TextOn(Centred("Amount", challengeReward, {60, 0}, {360, 130}), "0", 110, kGold, true);
    // A child of the content and not of the banner, so the reward can appear at a moment of its
    // own.
    screen->dailyChallengeRewardGroup = challengeReward;
    auto* doubleButton = MakeButton("DoubleButton", content, {0, -60}, {520, kButtonHeight}, "x2", kGreen, root,
                                    "OnClickRewardMultiplier", "2");
    // A list on this screen, while the skin-unlocker screen keeps a single mark under the same
    // field name.
    screen->rvIcons.push_back(VideoMark(&doubleButton->sceneObject(), {-190, 0}));
    screen->doubleBtn = doubleButton;

    // The completion time, the best time and the crown of a new record.
    // Low enough that the HUD's level timer, which stays up, keeps clear of it.
    SceneObject* timeCanvas = Centred("CompleteTimeCanvas", content, {0, 280}, {900, 420});
    screen->completeTimeCanvasGroup = GroupOn(timeCanvas);
    SceneObject* timeGroup = Centred("CompleteTimeGroup", timeCanvas, {0, 60}, {900, 220});
    Label("Caption", timeGroup, {0, 70}, {900, 70}, "TIME", kSmall, kMuted);
    // Positions are relative to the parent, so they add up: the time stands at 280 + 60 - 30 = 310
    // in the content. Moving the canvas takes the time, the best time and the crown with it.
    screen->completionTimeText = Label("Time", timeGroup, {0, -30}, {900, 150}, "0.00s", 120, kWhite, true);
    screen->completeTimeGroup = timeGroup;
    SceneObject* bestGroup = Centred("BestTimeGroup", timeCanvas, {0, -120}, {900, 90});
    Label("Caption", bestGroup, {-130, 0}, {300, 90}, "BEST", kSmall, kMuted);
    screen->bestTimeText = Label("BestTime", bestGroup, {110, 0}, {360, 90}, "0.00s", kBody, kGold, true);
    screen->bestTimeGroup = bestGroup;
    // Beside the figure: a new record.
    SceneObject* crown = Centred("Crown", timeCanvas, {-330, 40}, {160, 140});
    TextOn(crown, "\u265B", 120, kGold);
    screen->crownObj = crown;
    screen->completeTimeCanvas = timeCanvas;

    // A currency level's breakdown: the level's reward and the gems picked up.
    SceneObject* breakdown = Centred("CurrencyRewardCanvas", content, {0, 170}, {800, 180});
    screen->currencyRewardCanvasGroup = GroupOn(breakdown);
    Label("LevelCaption", breakdown, {-150, 45}, {420, 80}, "Level reward", kSmall, kMuted);
    screen->levelRewardAmountText = Label("LevelReward", breakdown, {250, 45}, {200, 80}, "0", kBody, kGold, true);
    Label("CollectCaption", breakdown, {-150, -45}, {420, 80}, "Gems found", kSmall, kMuted);
    screen->collectAmountText = Label("Collected", breakdown, {250, -45}, {200, 80}, "0", kBody, kGold, true);
    screen->CurrencyRewardCanvas = breakdown;

    SceneObject* currency = Centred("Currency", content, {0, 10}, {600, 130});
    Gem("GemIcon", currency, {-150, 0}, 70);
    screen->currencyText = TextOn(Centred("Amount", currency, {60, 0}, {360, 130}), "0", 110, kGold, true);
    screen->currencyObject = currency;

    // The root is passed as the close target because WinScreen_bestTime sits there. Its pointer
    // back is set next, and the bar's field for the other win screen stays unset.
    RewardMultiplier* bar = BuildMultiplier(content, {0, -330}, root);
    bar->winScreen_bestTime = screen;
    screen->rewardMultiplier = &bar->sceneObject();

    // Below the bar's way out, clear of it.
    auto* share = MakeButton("ShareButton", content, {0, -770}, {420, 130}, "SHARE", kBlue, root, "OnShareButtonClick");
    // The bar's way out is centred at -330 - 260 = -590 and ends at -640. This button begins at
    // -770 + 65 = -705, so a tap meant for one does not land on the other.
    screen->shareButton = &share->sceneObject();
    // At -560 these labels lie across the bar's way out, which covers -640 to -540, so they suit
    // the moments when the bar is not up.
    AddTouchTexts(*screen, content, -560);

    root->setActive(false);
    return screen;
}

// [SECTION] Skin-unlocker win screen and the unlock popup ------------------------------------

// The skin-progress bar: the next skin's icon filling up with its percentage, the video that
// speeds it up, and in its place, once every level-count skin is owned, a discounted gem skin.
LevelProgressSkinUnlocker* BuildSkinProgress(SceneObject* parent, WinScreen_skinUnlocker* screen) {
    SceneObject* root = Centred("SkinUnlocker", parent, {0, 120}, {900, 620});
    root->setActive(false);
    auto* bar = root->addComponent<LevelProgressSkinUnlocker>();
    bar->canvasGroup = GroupOn(root);
    bar->skinNameText = Label("SkinName", root, {0, 260}, {860, 100}, "", kBody, kWhite, true);
    SceneObject* iconFrame = Centred("SkinIcon", root, {0, 60}, {280, 280});
    // The dark copy comes first and has the same size as the icon above it. As the icon fills, the
    // part not yet reached lets this silhouette show: at a fill of 0.4, four tenths of the height
    // is in colour and the rest is dark.
    auto* shadow = ImageOn(Stretched("Shadow", iconFrame), {0, 0, 0, 0.45f}, engine::Sprite::Shape::Ellipse);
    shadow->setRaycastTarget(false);
    bar->skinShadow = shadow;
    auto* icon = ImageOn(Stretched("Icon", iconFrame), kWhite, engine::Sprite::Shape::Ellipse);
    icon->setType(engine::Image::Type::Filled);
    icon->setFillMethod(engine::Image::FillMethod::Vertical);
    icon->setRaycastTarget(false);
    bar->skinIcon = icon;
    bar->progressText = Label("Progress", root, {0, -130}, {400, 100}, "0%", kTitle, kGold, true);

    // No method is bound by name here; the bar gets the button itself through speedUpButton and
    // has to attach the click on its own. The offer button below works the same way.
    auto* speedUp = MakeButton("SpeedUp", root, {0, -250}, {520, 130}, "", kGreen, nullptr, "");
    bar->rvIcons.push_back(VideoMark(&speedUp->sceneObject(), {-200, 0}));
    bar->speedUpAmountText = TextOn(Stretched("Amount", &speedUp->sceneObject()), "+0%", kBody, kWhite, true);
    bar->speedUpButton = speedUp;

    auto* offer = MakeButton("SkinOffer", root, {0, -220}, {640, 200}, "", kBlue, nullptr, "");
    SceneObject* offerObject = &offer->sceneObject();
    // Both video marks go into one list, the speed-up's first and then the offer's, so the bar can
    // treat them alike whichever button is showing.
    bar->rvIcons.push_back(VideoMark(offerObject, {-270, 50}));
    bar->discountAmountText = Label("Discount", offerObject, {0, 55}, {600, 70}, "", kSmall, kGold, true);
    bar->originPriceText = Label("OriginPrice", offerObject, {-150, -40}, {280, 80}, "", kSmall, kMuted);
    Gem("GemIcon", offerObject, {60, -40}, 44);
    bar->salePriceText = Label("SalePrice", offerObject, {180, -40}, {200, 80}, "", kBody, kWhite, true);
    bar->skinOfferButton = offer;
    // Bar and screen know each other: the bar gets its screen here, and the caller stores the
    // returned bar in the screen's skinUnlocker.
    bar->winScreen = screen;
    return bar;
}

WinScreen_skinUnlocker* BuildSkinUnlockerWinScreen(SceneObject* hubObject) {
    SceneObject* root = Stretched("WinScreen_skinUnlocker", hubObject);
    // Switched off before components are added, so this screen stays hidden from the start and
    // needs no switch at the end.
    root->setActive(false);
    auto* screen = root->addComponent<WinScreen_skinUnlocker>();
    screen->canvasGroup = GroupOn(root);
    TapArea("TapToContinue", root, root, "CloseWinScreen");

    SceneObject* banner = Centred("LevelBanner", root, {0, 640}, {1000, 160});
    // The level text is empty here and filled in later, so its shadow is kept as well, unlike the
    // fixed title of the other win screen.
    engine::Text* levelShadow = nullptr;
    screen->levelText = ShadowedLabel("Level", banner, {0, 0}, {1000, 160}, "", kTitle, kGold, &levelShadow);
    screen->levelTextShadow = levelShadow;
    screen->levelProgressBanner = banner;

    // Covers 450 to 750 and so the level banner's whole 560 to 720; the two are alternatives, one
    // for a daily challenge and one for an ordinary level.
    SceneObject* challenge = Centred("ChallengeBanner", root, {0, 600}, {900, 300});
    Label("Caption", challenge, {0, 90}, {900, 90}, "DAILY CHALLENGE", kBody, kWhite, true);
    engine::Text* progressShadow = nullptr;
    screen->dailyChallengeProgressText = ShadowedLabel("Progress", challenge, {0, -40}, {900, 170}, "0%", kFigure, kGold, &progressShadow);
    screen->dailyChallengeProgressShadowText = progressShadow;
    screen->dailyChallengeGemAmountText = Label("ChallengeGems", challenge, {0, -150}, {400, 100}, "0", kBody, kGold, true);
    screen->dailyChallengeProgressBanner = challenge;

    // The balance, counting up as gems come in.
    SceneObject* balance = Centred("Balance", root, {0, 470}, {500, 110});
    Gem("GemIcon", balance, {-130, 0}, 60);
    screen->gemAmountText = TextOn(Centred("Amount", balance, {50, 0}, {300, 110}), "0", 90, kGold, true);

    screen->skinUnlocker = BuildSkinProgress(root, screen);

    // Placed so that its parts fall between -710 and -190. The double button at -300 and the gem
    // button at -450 lie inside that stretch and start hidden, so they serve as the choices for
    // when the bar is not shown.
    RewardMultiplier* bar = BuildMultiplier(root, {0, -450}, root);
    bar->winScreen_skinUnlocker = screen;
    screen->rewardMultiplier = bar;
    auto* doubleButton = MakeButton("DoubleButton", root, {0, -300}, {520, kButtonHeight}, "x2", kGreen, root,
                                    "OnClickRewardMultiplier", "2");
    // One handle instead of a list, as this screen has one video mark of its own; the bar and the
    // skin progress keep theirs themselves.
    screen->rvIcons = VideoMark(&doubleButton->sceneObject(), {-190, 0});
    doubleButton->sceneObject().setActive(false);
    screen->doubleBtn = doubleButton;
    // Without a video: collect the level's gems and go on.
    auto* getGems = MakeButton("GetGems", root, {0, -450}, {560, kButtonHeight}, "", kGreen, root, "CloseWinScreen");
    Gem("GemIcon", &getGems->sceneObject(), {-120, 0}, 50);
    screen->GetGemText = TextOn(Centred("Amount", &getGems->sceneObject(), {40, 0}, {300, kButtonHeight}), "0", kBody, kWhite, true);
    getGems->sceneObject().setActive(false);
    screen->GetGemButton = &getGems->sceneObject();

    AddTouchTexts(*screen, root, -640);
    return screen;
}

// The popup of a skin just unlocked, over the stores and the win screens: its name and the
// button that wears it.
UnlockPopup* BuildUnlockPopup(SceneObject* hubObject) {
    // The root stays on and carries the component, while the child "Popup" is what gets shown and
    // hidden. The component can thus be called at any time, and the root has no image that would
    // catch touches in between.
    SceneObject* root = Stretched("UnlockPopup", hubObject);
    auto* popup = root->addComponent<UnlockPopup>();
    SceneObject* shown = Stretched("Popup", root);
    ImageOn(shown, kDim);
    // On the child and not on the root, so that the skin model is covered just while the popup is
    // up.
    shown->addComponent<SkinModelCover>();
    SceneObject* box = &Panel("Box", shown, {0, 0}, {900, 760})->sceneObject();
    Label("Title", box, {0, 260}, {840, 110}, "NEW SKIN!", 80, kGold, true);
    popup->unlockPopupNameText = Label("SkinName", box, {0, 60}, {840, 120}, "", kTitle, kWhite, true);
    // Bound to the root, where UnlockPopup sits, although the button itself is deep inside the
    // part that is switched off.
    MakeButton("Use", box, {0, -230}, {520, kButtonHeight}, "WEAR IT", kGreen, root, "OnClickUseButton");
    shown->setActive(false);
    popup->unlockPopup = shown;
    return popup;
}

// [SECTION] Overlays: warning, toast, share card, popups, transition -----------------------

WarningPanel* BuildWarningPanel(SceneObject* hubObject) {
    SceneObject* root = Stretched("WarningPanel", hubObject);
    // The dim layer also takes the touches that miss the box, so the screen behind cannot be used
    // while a question is open.
    ImageOn(root, kDim);
    auto* panel = root->addComponent<WarningPanel>();
    SceneObject* box = &Panel("Box", root, {0, 0}, {920, 760})->sceneObject();
    panel->titleText = Label("Title", box, {0, 270}, {860, 110}, "", 80, kWhite, true);
    panel->contentText = Label("Content", box, {0, 60}, {820, 260}, "", kBody, kMuted);
    panel->contentText->setHorizontalOverflow(engine::Text::HorizontalOverflow::Wrap);
    // OK spans -260 to 260 and so lies across No, which ends at -10, and Yes, which begins at 10.
    // The panel shows either OK alone or the pair. OK and Yes run the same method, so accepting
    // takes one path in both forms.
    panel->okButton = MakeButton("OkButton", box, {0, -250}, {520, kButtonHeight}, "", kGreen, root, "OnOkBtnClicked");
    panel->yesButton = MakeButton("YesButton", box, {200, -250}, {380, kButtonHeight}, "", kGreen, root, "OnOkBtnClicked");
    panel->noButton = MakeButton("NoButton", box, {-200, -250}, {380, kButtonHeight}, "", kRed, root, "OnRejectButtonClick");
    // One label serves the OK and the yes button alike.
    panel->yesText = TextOn(Stretched("YesText", &panel->yesButton->sceneObject()), "", kBody, kWhite, true);
    // This caption is fixed: the panel has fields for the yes and the no text, and this label goes
    // into neither.
    TextOn(Stretched("OkText", &panel->okButton->sceneObject()), "OK", kBody, kWhite, true);
    panel->noText = TextOn(Stretched("NoText", &panel->noButton->sceneObject()), "", kBody, kWhite, true);
    panel->yesButton->sceneObject().setActive(false);
    root->setActive(false);
    return panel;
}

ToastMessagePanel* BuildToast(SceneObject* hubObject) {
    SceneObject* root = Rect("ToastMessagePanel", hubObject, kBottom, {0, 520}, {940, 150});
    auto* toast = root->addComponent<ToastMessagePanel>();
    toast->canvasGroup = GroupOn(root);
    // A toast appears over a running screen, so touches have to pass through it. The group sees to
    // this for the text as well, not just for the background. The corner radius of 75 is half the
    // height, which gives the ends their round shape.
    toast->canvasGroup->setBlocksRaycasts(false);
    ImageOn(root, {0.02f, 0.03f, 0.08f, 0.85f}, engine::Sprite::Shape::RoundedRectangle, 75)->setRaycastTarget(false);
    toast->contentText = TextOn(Stretched("Text", root), "", kBody, kWhite);
    root->setActive(false);
    return toast;
}

SharePanel* BuildShareCard(SceneObject* hubObject) {
    SceneObject* root = Stretched("SharePanel", hubObject);
    // Covers the screen behind the card and keeps touches from reaching it.
    ImageOn(root, kDim);
    auto* card = root->addComponent<SharePanel>();
    SceneObject* box = &Panel("Card", root, {0, 60}, {860, 1100})->sceneObject();
    card->playerNameText = Label("PlayerName", box, {0, 420}, {800, 100}, "", 70, kWhite, true);
    card->shareTypeText = Label("ShareType", box, {0, 300}, {800, 80}, "", kSmall, kMuted);
    card->valueText = Label("Value", box, {0, 160}, {800, 180}, "", kFigure, kGold, true);
    SceneObject* skin = Centred("Skin", box, {0, -150}, {300, 300});
    card->skinImg = ImageOn(skin, kWhite, engine::Sprite::Shape::Ellipse);
    card->skinImg->setRaycastTarget(false);
    // A child of the root and not of the card, below the card's lower edge at 60 - 550 = -490, so
    // it is not part of what the card shows.
    MakeButton("Close", root, {0, -640}, {480, kButtonHeight}, "CLOSE", kBlue, root, "OnCloseClick");
    root->setActive(false);
    return card;
}

// A popup template: a dim screen, a box, a title and a message; the buttons are the caller's.
SceneObject* PopupTemplate(const std::string& name, const std::string& title, const std::string& message, SceneObject*& box) {
    // The root is returned for the component and as the target of the buttons; the box comes back
    // through the reference, as the parent to put those buttons in.
    SceneObject* root = Stretch(engine::createSceneTemplate(name));
    ImageOn(root, kDim);
    // The refund popup looks this group up again on the root, so it has to stay on the root
    // itself.
    root->addComponent<engine::CanvasGroup>();
    // None of these posts a popup event: the ball goes behind them by their cover.
    root->addComponent<SkinModelCover>();
    box = &Panel("Box", root, {0, 0}, {900, 800})->sceneObject();
    Label("Title", box, {0, 290}, {840, 110}, title, 80, kWhite, true);
    // The name popup passes an empty message, because its input field takes this place; without
    // the check an empty label would lie there.
    if (!message.empty()) {
        engine::Text* text = Label("Message", box, {0, 80}, {800, 240}, message, kBody, kMuted);
        text->setHorizontalOverflow(engine::Text::HorizontalOverflow::Wrap);
    }
    return root;
}

// Carries the five templates from BuildTemplates to Build, which stores them in the hub. The
// pointers are borrowed, and nothing is freed through them.
struct Templates {
    SceneObject* hint = nullptr;
    SceneObject* rateMe = nullptr;
    SceneObject* thankYou = nullptr;
    SceneObject* forceName = nullptr;
    SceneObject* refund = nullptr;
};

Templates BuildTemplates() {
    Templates t;
    // One variable serves the popups in turn: each PopupTemplate call overwrites it. The buttons
    // and fields of a popup must therefore be added before the next call, or they end up in the
    // wrong box.
    SceneObject* box = nullptr;

    // Not made with PopupTemplate: a hint neither dims the screen nor covers the model, and it
    // lets touches through, so play can go on beneath it.
    t.hint = engine::createSceneTemplate("HintPanel");
    {
        auto* rect = t.hint->addComponent<engine::RectTransform>();
        rect->setAnchorMin(kCentre);
        rect->setAnchorMax(kCentre);
        rect->setSizeDelta({900, 200});
        rect->setAnchoredPosition({0, 520});
        ImageOn(t.hint, kPanel, engine::Sprite::Shape::RoundedRectangle, 60)->setRaycastTarget(false);
        t.hint->addComponent<engine::CanvasGroup>()->setBlocksRaycasts(false);
        auto* hint = t.hint->addComponent<HintPanel>();
        hint->contentText = TextOn(Stretched("Text", t.hint), "", kBody, kWhite);
    }

    t.rateMe = PopupTemplate("RateMePopup", "Enjoying the game?", "Tell others with a rating in the store.", box);
    t.rateMe->addComponent<RateMePopup>();
    MakeButton("Rate", box, {0, -120}, {600, kButtonHeight}, "RATE", kGreen, t.rateMe, "OnClickAcceptButton");
    // Bound to the template's root, where RateMePopup sits, as are the other popups' buttons to
    // theirs.
    MakeButton("NotNow", box, {0, -300}, {600, 120}, "NOT NOW", {0.3f, 0.32f, 0.45f, 1}, t.rateMe, "OnClickRejectButton");

    t.thankYou = PopupTemplate("ThankYouPopup", "Thank you!", "Your rating helps the game grow.", box);
    t.thankYou->addComponent<ThankYouPopup>();
    MakeButton("Ok", box, {0, -240}, {520, kButtonHeight}, "OK", kGreen, t.thankYou, "OnClickAcceptButton");

    t.forceName = PopupTemplate("ForceChangeNamePopup", "Your name", "", box);
    {
        auto* popup = t.forceName->addComponent<Larkspan::ForceChangeNamePopup>();
        SceneObject* field = Centred("NameField", box, {0, 90}, {760, 140});
        ImageOn(field, {1, 1, 1, 0.9f}, engine::Sprite::Shape::RoundedRectangle, 30);
        auto* input = field->addComponent<engine::InputField>();
        // The field writes what is typed into this text, and the caret is made from it as well, so
        // it has to exist before both are set. The popup gets the field and the text separately.
        engine::Text* shown = TextOn(Stretched("Text", field), "", kBody, {0.1f, 0.1f, 0.15f, 1});
        input->setTextComponent(shown);
        input->setCaret(FieldCaret(shown));
        popup->playerInputField = input;
        popup->playerInputText = shown;
        engine::Text* warning = Label("Warning", box, {0, -30}, {760, 70}, "Choose another name", kSmall, kRed);
        // Hidden until a name is refused; the popup keeps the object, not the text, because the
        // wording does not change.
        warning->sceneObject().setActive(false);
        popup->illegalNameGobj = &warning->sceneObject();
        MakeButton("Save", box, {0, -180}, {520, kButtonHeight}, "SAVE", kGreen, t.forceName, "OnSaveButtonClick");
        MakeButton("Close", box, {0, -330}, {520, 110}, "LATER", {0.3f, 0.32f, 0.45f, 1}, t.forceName, "OnClickClose");
    }

    t.refund = PopupTemplate("RefundPopup", "Boosters refunded", "Your boosters were turned into gems.", box);
    {
        auto* refund = t.refund->addComponent<RefundPopup>();
        refund->canvasGroup = t.refund->getComponent<engine::CanvasGroup>();
        Gem("GemIcon", box, {-170, -90}, 70);
        refund->amountText = Label("Amount", box, {60, -90}, {400, 120}, "", 90, kGold, true);
        // The method is found by its name as text, so the spelling, with the capital L in "CLick",
        // must match the name it is registered under. The compiler does not check this.
        MakeButton("Close", box, {0, -290}, {520, kButtonHeight}, "OK", kGreen, t.refund, "OnCloseButtonCLick");
    }
    return t;
}

TransitionControl* BuildTransition(SceneObject* hubObject) {
    SceneObject* root = Stretched("TransitionControl", hubObject);
    auto* wipe = ImageOn(root, {0.04f, 0.05f, 0.12f, 1});
    wipe->setType(engine::Image::Type::Filled);
    wipe->setFillMethod(engine::Image::FillMethod::Vertical);
    // The wipe grows down from the top edge: a fill of 0 leaves the screen clear, 0.5 covers the
    // upper half and 1 covers it completely.
    wipe->setFillOrigin(static_cast<int>(engine::Image::OriginVertical::Top));
    wipe->setFillAmount(0);
    root->addComponent<SkinModelCover>();
    auto* control = root->addComponent<TransitionControl>();
    control->canvasGroup = GroupOn(root);
    auto* animator = root->addComponent<engine::Animator>();
    animator->setController(TransitionControl::CreateController());
    // Unscaled time keeps the wipe moving even when the game's time is slowed or stopped;
    // otherwise it could halt halfway with the screen covered.
    animator->setUpdateMode(engine::AnimatorUpdateMode::UnscaledTime);
    control->animator = animator;
    root->setActive(false);
    return control;
}

// [SECTION] The hub ---------------------------------------------------------------------------

}  // namespace

ComboGaugeParts GameScreens::BuildComboGauge(SceneObject* canvasObject) {
    // Left of the tower, which stands in the middle third, and below the HUD's top edge.
    const Vector2 bar{44, 720};
    // The offset of 70 runs from the canvas's left edge to the gauge's centre. At 44 + 40 = 84
    // wide, the gauge begins at 70 - 42 = 28 from that edge.
    SceneObject* gauge = Rect("ComboGauge", canvasObject, kLeft, {70, -80}, {bar.x + 40, bar.y + 40});
    gauge->getComponent<engine::RectTransform>()->setPivot(kCentre);
    // Made before the track and 28 larger in both directions, so a red rim of 14 shows all round
    // it. The radius is half its own width, which keeps the rim even at the rounded ends.
    SceneObject* warning = Centred("ComboWarning", gauge, {0, 0}, {bar.x + 28, bar.y + 28});
    ImageOn(warning, {kRed.r, kRed.g, kRed.b, 0.75f}, engine::Sprite::Shape::RoundedRectangle, (bar.x + 28) * 0.5f)->setRaycastTarget(false);
    warning->setActive(false);
    SceneObject* track = Centred("Track", gauge, {0, 0}, bar);
    ImageOn(track, {0, 0, 0.05f, 0.45f}, engine::Sprite::Shape::RoundedRectangle, bar.x * 0.5f)->setRaycastTarget(false);
    auto* fill = ImageOn(Centred("Fill", gauge, {0, 0}, bar), kWhite, engine::Sprite::Shape::RoundedRectangle, bar.x * 0.5f);
    fill->setType(engine::Image::Type::Filled);
    fill->setFillMethod(engine::Image::FillMethod::Vertical);
    // Fills from the bottom up: at 0.5 the lower 360 of the 720 are lit. The rectangle itself
    // keeps its size, so it stays on the track.
    fill->setFillOrigin(static_cast<int>(engine::Image::OriginVertical::Bottom));
    fill->setFillAmount(0);
    fill->setRaycastTarget(false);
    gauge->setActive(false);
    // The parts go back to the caller in place of a component: it gets the gauge to show, the fill
    // to set and the warning to flash. The gauge hangs from the given canvas and not from the hub.
    return {gauge, fill, warning};
}

UIController* GameScreens::Build(SceneObject* canvasObject, ScreensGeneration generation) {
    // Sizes and positions in these builders are in units of a screen of 1080 by 1920. The canvas
    // must already have its CanvasScaler, as the result is used without a check.
    canvasObject->getComponent<engine::CanvasScaler>()->setReferenceResolution({1080, 1920});
    // A scaler already on the canvas is used again, so a canvas that comes with one does not end
    // up with two.
    DynamicMatchScaler* matcher = canvasObject->getComponent<DynamicMatchScaler>();
    if (!matcher) matcher = canvasObject->addComponent<DynamicMatchScaler>();

    SceneObject* hubObject = Stretched("UIController", canvasObject);
    // Off before the first component is added. The screens below can then be filled in any order,
    // and none of them starts while its fields are still empty.
    hubObject->setActive(false);
    auto* hub = hubObject->addComponent<UIController>();
    hubObject->addComponent<AniamtionManager>();
    hub->dynamicMatchScaler = matcher;

    hub->gameMenu = BuildMenu(hubObject, *hub);

    SceneObject* warningLine = Rect("WarningText", hubObject, kTop, {0, -560}, {1000, 110});
    // Two texts of the same size and colour lie on each other, one on the line itself and one on
    // its child "Flash". The hub keeps both, so it can animate the upper one while the lower stays
    // put.
    hub->warningTextParent = TextOn(warningLine, "", 72, kRed, true);
    hub->warningText = TextOn(Stretched("Flash", warningLine), "", 72, kRed, true);
    warningLine->setActive(false);

    // Placed after the menu and before the end screens, so it dims the menu and the HUD but not
    // the panels created from here on.
    SceneObject* dim = Stretched("PopupTransparentLayer", hubObject);
    ImageOn(dim, kDim);
    dim->setActive(false);
    hub->popupTransparentLayer = dim;

    hub->gameOverScreen = BuildGameOver(hubObject);
    hub->winScreen_bestTime = BuildWinScreen(hubObject);
    hub->warningPanel = BuildWarningPanel(hubObject);
    hub->sharePanel = BuildShareCard(hubObject);
    hub->toastMessagePanel = BuildToast(hubObject);
    hub->AchievementPanel = &MissionPanelScreen::Build(hubObject)->sceneObject();
    // Held by the base type, because the lines after the choice do the same for either store.
    SkinStoreBase* store = nullptr;
    if (generation == ScreensGeneration::Second) {
        // Built for the second generation alone; in the first this field stays empty, so code that
        // uses it has to test it, as the link to the unlock popup below does.
        hub->winScreen_skinUnlocker = BuildSkinUnlockerWinScreen(hubObject);
        store = SkinStoreScreens::BuildSkinStoreNew(hubObject);
    } else {
        store = SkinStoreScreens::BuildSkinStore(hubObject);
    }
    hub->skinStorePanel = &store->sceneObject();
    // Over the store and the win screens, which both announce an unlocked skin with it.
    UnlockPopup* unlockPopup = BuildUnlockPopup(hubObject);
    store->unlockPopup = unlockPopup;
    if (WinScreen_skinUnlocker* screen = hub->winScreen_skinUnlocker.get()) screen->skinUnlocker->unlockPopup = unlockPopup;

    // The templates stand outside the hub, so this step has no bearing on what covers what; the
    // hub just keeps them to copy later.
    const Templates templates = BuildTemplates();
    hub->hintPanelTemplate = templates.hint;
    hub->rateMePopupTemplate = templates.rateMe;
    hub->thankYouPopupTemplate = templates.thankYou;
    hub->forceChangeNamePopupTemplate = templates.forceName;
    hub->refundPopupTemplate = templates.refund;

    // These three add to the hub from other builders. They come after the hub's own panels are set
    // and before it is switched on, so they can rely on the fields above, and their additions
    // start together with the rest.
    PeripheralScreens::Attach(*hub, hubObject);
    OnlineScreens::Attach(*hub, hubObject);
    MenuEntries::Attach(*hub, hubObject);

    // Last, so that it covers everything while it plays.
    hub->transitionControl = BuildTransition(hubObject);

    // The moment the screens come to life: the parts left switched on start now, with their fields
    // already filled. Wiring added after this line would come too late for their first calls.
    hubObject->setActive(true);
    return hub;
}
