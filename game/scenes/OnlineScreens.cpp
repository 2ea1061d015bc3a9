/*
 * Builds the leaderboard, the name editor, the cross-promotion tile and the app update popup, and
 * wires them to the components that run them. The roots start inactive, and the components receive
 * handles to the parts they will change. Most buttons name their method as text and look for it on
 * a given object, so a renamed method must be renamed here too. Attach hangs the first three under
 * the hub and its menu; the update popup goes back to the caller as a template.
 */
#include "game/scenes/OnlineScreens.h"

#include "engine/core/SceneObject.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/AppUpdatePopup.h"
#include "game/screens/GameMenu.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/screens/UIController.h"
#include "game/tower/SkinModelCamera.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"
#include "online/leaderboard/LeaderboardPopup.h"
#include "online/profile/EditProfilePopup.h"

#include <array>

using namespace ScreenWidgets;
using Larkspan::LeaderboardCell;
using Larkspan::LeaderboardPopup;

namespace {

// The list takes 1110 of a page's 1300, which leaves 190 for the player's own row of 150 and some
// space around it.
constexpr float kPageWidth = 960;
constexpr float kPageHeight = 1300;
constexpr float kListHeight = 1110;
constexpr float kCellHeight = 150;

// Colours a copy of the sprite that Shape returns, so the source sprite keeps its own colour for
// its other users.
std::shared_ptr<const engine::Sprite> Tinted(engine::Sprite::Shape shape, Vector2 size, float radius, Color color) {
    auto sprite = std::make_shared<engine::Sprite>(*Shape(shape, size, radius));
    sprite->color = color;
    return sprite;
}

// A row of a list, or an own row pinned below one: rank (or its medal), picture, name, score.
LeaderboardCell* BuildCell(SceneObject* row, bool pinned) {
    auto* cell = row->addComponent<LeaderboardCell>();
    const Vector2 size{kPageWidth - 20, kCellHeight - 10};
    // The cell holds three backgrounds of one size, so changing a row's look is only a change of
    // sprite. A new cell starts with otherBG.
    cell->otherBG = Tinted(engine::Sprite::Shape::RoundedRectangle, size, 36, kRow);
    cell->myBG = Tinted(engine::Sprite::Shape::RoundedRectangle, size, 36, kBlue);
    cell->myBottomBG = Tinted(engine::Sprite::Shape::RoundedRectangle, size, 36, {0.10f, 0.45f, 0.30f, 1});
    const Color medals[] = {kGold, {0.80f, 0.82f, 0.88f, 1}, {0.80f, 0.52f, 0.30f, 1}};
    // The medals go in by index: 0 gold, 1 pale grey, 2 bronze. The bound of 3 must match the
    // colours above, and rankSprite needs that many slots.
    for (std::size_t i = 0; i < 3; ++i)
        cell->rankSprite[i] = Tinted(engine::Sprite::Shape::Ellipse, {90, 90}, 0, medals[i]);
    auto* bg = row->addComponent<engine::Image>();
    bg->setSprite(cell->otherBG);
    cell->bg = bg;
    // The medal and the rank text share the spot at -400 and both are built active; nothing here
    // chooses between them.
    engine::Image* medal = ImageOn(Centred("RankIcon", row, {-400, 0}, {90, 90}), kWhite);
    medal->setRaycastTarget(false);
    cell->rankIcon = medal;
    cell->playerRank = Label("Rank", row, {-400, 0}, {110, 100}, "-", kBody, kWhite, true);
    engine::Image* picture = ImageOn(Centred("PlayerIcon", row, {-270, 0}, {96, 96}), kWhite, engine::Sprite::Shape::Ellipse);
    picture->setRaycastTarget(false);
    cell->playerIcon = picture;
    cell->playerName = TextOn(Centred("Name", row, {0, 0}, {400, 100}), "", kBody, kWhite, false, engine::TextAnchor::MiddleLeft);
    cell->playerScore = Label("Score", row, {330, 0}, {200, 100}, "", kBody, kWhite, true);
    // Both flags follow pinned. In list rows editButton is left unset, since only a pinned row
    // gets the button.
    cell->isSelfBottomBox = pinned;
    cell->enableEditButton = pinned;
    if (pinned) {
        // The click goes to the row, not to the popup's root, because the cell with this method
        // sits on the row.
        engine::Button* edit = MakeButton("Edit", row, {425, 0}, {90, 90}, "\u270E", kBlue, row, "OnClickPlayerProfile");
        cell->editButton = &edit->sceneObject();
    }
    return cell;
}

// One page: the scrolling list over the player's own row.
SceneObject* BuildPage(const std::string& name, SceneObject* pages, int index, engine::Handle<engine::RecyclingListView>& list,
                       engine::Handle<LeaderboardCell>& mine) {
    // Pages stand side by side, 960 apart: index 0 at x 0, index 1 at 960, index 2 at 1920. The
    // left pivot makes that x the page's left edge.
    SceneObject* page = Rect(name, pages, kLeft, {kPageWidth * static_cast<float>(index), 0}, {kPageWidth, kPageHeight});
    page->getComponent<engine::RectTransform>()->setPivot(kLeft);
    page->addComponent<Larkspan::LeaderboardPage>();
    SceneObject* view = Rect("List", page, kTop, {0, 0}, {kPageWidth, kListHeight});
    // Draws nothing, but gives the view a graphic for touches to land on where no row lies.
    ImageOn(view, {0, 0, 0, 0});
    view->addComponent<engine::RectMask>();
    auto* scroll = view->addComponent<engine::ScrollRect>();
    // The list scrolls only up and down and the pager around it only sideways, so each keeps to
    // its own axis.
    scroll->setHorizontal(false);
    scroll->setMovementType(engine::ScrollRect::MovementType::Clamped);
    SceneObject* content = SceneObject::create("Content", view);
    scroll->setContent(content->addComponent<engine::RectTransform>());
    // The template hangs under the view, not under the scrolled content, and is switched off so
    // that it does not show as a row itself.
    SceneObject* row = Rect("Row", view, kTop, {0, 0}, {kPageWidth - 20, kCellHeight});
    BuildCell(row, false);
    row->setActive(false);
    auto* rows = view->addComponent<engine::RecyclingListView>();
    rows->setRowTemplate(row);
    // Must stay equal to the template's own height, or rows would overlap or leave gaps.
    rows->setRowHeight(kCellHeight);
    // list and mine are references to the popup's own handles, so these assignments are what
    // connect the page to the popup.
    list = rows;
    // A child of the page, not of the view: it stays put while the list scrolls and is not cut by
    // the list's mask.
    mine = BuildCell(Rect("MyRow", page, kBottom, {0, 10}, {kPageWidth - 20, kCellHeight}), true);
    return page;
}

}  // namespace

LeaderboardPopup* OnlineScreens::BuildLeaderboardPopup(SceneObject* parent) {
    SceneObject* root = Stretched("LeaderboardPanel", parent);
    root->setActive(false);
    ImageOn(root, kCardDim);
    auto* popup = root->addComponent<LeaderboardPopup>();
    SceneObject* card = Centred("Card", root, {0, 0}, {1000, 1760});
    ImageOn(card, kCard, engine::Sprite::Shape::RoundedRectangle, 48);
    Label("Title", card, {0, 790}, {700, 120}, "Leaderboard", kCardTitle, kWhite, true);
    MakeButton("Exit", card, {420, 790}, {120, 120}, "X", kRed, root, "OnExitButtonClick");

    // The three arrays run in step: entry i gives a tab's caption, its click method and the
    // popup's handle for its label. Keep their order the same as the pages built below.
    const char* tabs[] = {"Today", "Week", "All time"};
    const char* methods[] = {"OnClickToday", "OnClickWeek", "OnClickAllTime"};
    engine::Handle<engine::Text>* labels[] = {&popup->todayText, &popup->weekText, &popup->allTimeText};
    for (int i = 0; i < 3; ++i) {
        // Gives -320, 0 and 320; with tabs 300 wide that leaves gaps of 20.
        const float x = -320.0f + 320.0f * static_cast<float>(i);
        engine::Button* tab = MakeButton(std::string("Tab") + tabs[i], card, {x, 650}, {300, 120}, "", kRow, root, methods[i]);
        *labels[i] = TextOn(Stretched("Label", &tab->sceneObject()), tabs[i], kCardBody, kWhite, true);
    }
    // Starts under the first tab, at the same x as TabBarStart.
    SceneObject* bar = Centred("TabBar", card, {-320, 575}, {260, 12});
    ImageOn(bar, kGold);
    popup->tabBar = bar;
    // Two marks without an image, at the centres of the first and last tabs. Halfway between them
    // is 0, the middle tab's centre, so tabs that move must take these marks and the bar with
    // them.
    popup->tabBarStart = Centred("TabBarStart", card, {-320, 575}, {1, 1});
    popup->tabBarEnd = Centred("TabBarEnd", card, {320, 575}, {1, 1});
    popup->selectColor = kGold;

    SceneObject* pager = Centred("Pager", card, {0, -150}, {kPageWidth, kPageHeight});
    ImageOn(pager, {0, 0, 0, 0});
    // The strip of pages is three times the pager's width; the mask hides what lies outside the
    // one page in view.
    pager->addComponent<engine::RectMask>();
    auto* scroll = pager->addComponent<engine::ScrollRect>();
    scroll->setVertical(false);
    scroll->setMovementType(engine::ScrollRect::MovementType::Clamped);
    // 2880 wide in a window of 960, so the strip can travel 1920, and clamping stops it at the
    // first and last page. With anchor and pivot both on the left, position 0 shows the first
    // page.
    SceneObject* pages = Rect("Pages", pager, kLeft, {0, 0}, {kPageWidth * 3, kPageHeight});
    pages->getComponent<engine::RectTransform>()->setPivot(kLeft);
    scroll->setContent(pages->getComponent<engine::RectTransform>());
    popup->pageScrollView = scroll;
    BuildPage("TodayPage", pages, 0, popup->todayScrollView, popup->todayMyCell);
    BuildPage("WeekPage", pages, 1, popup->weekScrollView, popup->weekMyCell);
    BuildPage("AllTimePage", pages, 2, popup->allTimeScrollView, popup->allTimeMyCell);

    // Added to the card after the pager, so it draws over the pages. It takes no touches and stays
    // hidden until switched on.
    SceneObject* loading = Centred("Loading", card, {0, -100}, {140, 140});
    ImageOn(loading, kMuted, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    loading->setActive(false);
    popup->loading = loading;
    return popup;
}

Larkspan::EditProfilePopup* OnlineScreens::BuildEditProfilePopup(SceneObject* parent) {
    SceneObject* root = Stretched("EditProfilePopup", parent);
    root->setActive(false);
    ImageOn(root, kDim);
    auto* popup = root->addComponent<Larkspan::EditProfilePopup>();
    SceneObject* card = Centred("Card", root, {0, 0}, {900, 720});
    ImageOn(card, kPanel, engine::Sprite::Shape::RoundedRectangle, 48);
    Label("Title", card, {0, 250}, {800, 110}, "Your name", kTitle, kWhite, true);
    SceneObject* field = Centred("NameField", card, {0, 80}, {760, 140});
    ImageOn(field, {1, 1, 1, 0.9f}, engine::Sprite::Shape::RoundedRectangle, 30);
    auto* input = field->addComponent<engine::InputField>();
    // The typed text and the placeholder are two labels stretched over the same field, and the
    // input field is given both.
    engine::Text* shown = TextOn(Stretched("Text", field), "", kBody, {0.1f, 0.1f, 0.15f, 1});
    input->setTextComponent(shown);
    engine::Text* placeholder = TextOn(Stretched("Placeholder", field), "Type a name", kBody, kGrey);
    input->setPlaceholder(placeholder);
    // The caret is made from the typed text's label, so that label has to exist first.
    input->setCaret(FieldCaret(shown));
    popup->playerInputField = input;
    popup->playerInputText = shown;
    popup->placeHolder = placeholder;
    engine::Text* warning = Label("Warning", card, {0, -40}, {800, 70}, "Choose another name", kSmall, kRed);
    warning->sceneObject().setActive(false);
    // The popup keeps the warning's object, not its text, because the wording is fixed and only
    // its visibility changes.
    popup->illegalNameGobj = &warning->sceneObject();
    MakeButton("Save", card, {-200, -230}, {340, kButtonHeight}, "SAVE", kGreen, root, "OnSaveButtonClick");
    MakeButton("Cancel", card, {200, -230}, {340, kButtonHeight}, "CANCEL", kGrey, root, "OnCancelButtonClick");
    return popup;
}

Larkspan::CrosspromoVideoPanel* OnlineScreens::BuildCrossPromoTile(SceneObject* parent) {
    SceneObject* tile = Rect("CrossPromoTile", parent, kBottomRight, {-40, 380}, {300, 420});
    tile->setActive(false);
    auto* panel = tile->addComponent<Larkspan::CrosspromoVideoPanel>();
    panel->VidoeType = Larkspan::CrossPromoType::TitleScreen;
    panel->canvasGroup = tile->addComponent<engine::CanvasGroup>();
    engine::Image* frame = ImageOn(tile, kPanel, engine::Sprite::Shape::RoundedRectangle, 30);
    SceneObject* video = Centred("Video", tile, {0, 40}, {280, 300});
    // The video's black backing lets touches through to the tile's frame, so a tap on the picture
    // still counts as a tap on the tile.
    ImageOn(video, {0, 0, 0, 1})->setRaycastTarget(false);
    panel->videoPlayer = video->addComponent<engine::VideoPlayer>();
    panel->GameTitleText = Label("Title", tile, {0, -165}, {280, 70}, "", kSmall, kWhite, true);
    // The whole tile is the button. Its click is connected to the panel's method directly, so here
    // the compiler does check the name.
    auto* button = tile->addComponent<engine::Button>();
    button->setTargetGraphic(frame);
    button->onClick().connect(panel, &Larkspan::CrosspromoVideoPanel::OnCrossPromotionButtonClick);
    return panel;
}

// The required form offers only the update button. The optional one adds two ways out, Later and
// Close, which call different methods on the popup.
AppUpdatePopup* OnlineScreens::BuildAppUpdatePopupTemplate(SceneObject* parent, bool required) {
    SceneObject* root = Stretched(required ? "ForceUpdatePopup" : "OptionalUpdatePopup", parent);
    root->setActive(false);
    ImageOn(root, kDim);
    root->addComponent<SkinModelCover>();
    auto* popup = root->addComponent<AppUpdatePopup>();
    popup->canvasGroup = root->addComponent<engine::CanvasGroup>();
    SceneObject* card = Centred("Card", root, {0, 0}, {900, 760});
    ImageOn(card, kPanel, engine::Sprite::Shape::RoundedRectangle, 48);
    Label("Title", card, {0, 260}, {800, 110}, "New Version", kTitle, kWhite, true);
    WrappedLabel("Message", card, {0, 50}, {780, 260},
                 required ? "This version is no longer supported. Update now to keep playing!"
                          : "Update now to get access to new features!",
                 kBody, kMuted);
    if (required) {
        MakeButton("Update", card, {0, -240}, {500, kButtonHeight}, "UPDATE NOW", kGreen, root, "OnClickAccept");
        return popup;
    }
    MakeButton("Update", card, {-200, -240}, {340, kButtonHeight}, "UPDATE", kGreen, root, "OnClickAccept");
    MakeButton("Later", card, {200, -240}, {340, kButtonHeight}, "LATER", kGrey, root, "OnClickCancel");
    // Sits flush in the card's corner: 390 + 60 = 450 and 320 + 60 = 380, half the card's width
    // and height.
    MakeButton("Close", card, {390, 320}, {120, 120}, "X", kGrey, root, "OnClickClose");
    return popup;
}

void OnlineScreens::Attach(UIController& hub, SceneObject* hubObject) {
    hub.ledearBoardPanel = &BuildLeaderboardPopup(hubObject)->sceneObject();
    hub.EditProfilePopup = &BuildEditProfilePopup(hubObject)->sceneObject();
    GameMenu* menu = hub.gameMenu.get();
    // Without a menu, or without its object for the buttons, the two popups above are still handed
    // to the hub, but the tile and the leaderboard button are not built.
    SceneObject* buttons = menu ? menu->menuObject.get() : nullptr;
    if (!buttons) return;
    // As a child of the menu's buttons, the tile is hidden whenever they are.
    menu->crosspromo = BuildCrossPromoTile(buttons);
    // Beside the settings button in the menu's top corner, above the gems.
    engine::Button* button = MakeButton("Leaderboard", buttons, {0, 0}, {150, 150}, "\u2605", kRow, &menu->sceneObject(),
                                        "OnLeaderBoardButtonClick");
    auto* rect = button->getComponent<engine::RectTransform>();
    // Both anchors on one point keep the button's size fixed and tie it to the corner on any
    // canvas size. The position is measured from the anchors: 275 to the left and 110 down.
    rect->setAnchorMin(kTopRight);
    rect->setAnchorMax(kTopRight);
    rect->setAnchoredPosition({-275, -110});
}
