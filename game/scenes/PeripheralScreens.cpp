/*
 * Builds the settings, level select and debug screens object by object, and wires each widget to
 * the component that runs its screen. The small builders make boxes, captions, buttons and
 * dialogs; the screen builders place them on a card, store handles to the parts in the component's
 * fields and connect the clicks. Attach drives it all: it builds the settings for the hub and,
 * when the hub has a menu, the level select, the debug template and the menu buttons that open
 * them. Ordinary screens connect clicks to a component pointer, while the debug template binds
 * them by method name. Positions are offsets from the parent's centre with y upwards, and later
 * siblings are drawn over earlier ones, so the order of creation matters.
 */
#include "game/scenes/PeripheralScreens.h"

// Index of this file
// [SECTION] Building blocks
// [SECTION] Settings screen
// [SECTION] Level select
// [SECTION] Debug panel
// [SECTION] The menu's buttons

#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/InputField.h"
#include "game/widgets/ButtonBinding.h"
#include "game/screens/DebugController.h"
#include "game/screens/GameMenu.h"
#include "game/widgets/GridPlacement.h"
#include "game/screens/LevelSelectPanel.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/screens/SettingsPanel.h"
#include "game/screens/UIController.h"
#include "game/template/ShareController.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace ScreenWidgets;

namespace {

// [SECTION] Building blocks ------------------------------------------------------------------

// The cards, rows and their buttons are square-cornered boxes.
engine::Image* Fill(SceneObject* object, Color color, engine::Sprite::Shape shape = engine::Sprite::Shape::RoundedRectangle) {
    return ImageOn(object, color, shape);
}

// A box with a centred caption that takes the taps.
engine::Button* TextButton(const std::string& name, SceneObject* parent, Vector2 position, Vector2 size,
                           const std::string& caption, Color color) {
    // The caption spans the whole box, so it stays centred whatever the size. The button component
    // is returned rather than the object, so a caller can connect the click at once and reach the
    // object through sceneObject().
    SceneObject* object = Centred(name, parent, position, size);
    Fill(object, color);
    WrappedLabel("Text", object, {0, 0}, size, caption, kCardBody, kWhite);
    return object->addComponent<engine::Button>();
}

// A full-screen panel that dims the game and takes every tap, with a card in the middle.
SceneObject* Dialog(const std::string& name, SceneObject* parent, Vector2 cardSize, SceneObject** card) {
    // The root carries the dim and is what callers hide and add the panel's component to; the card
    // comes back through the pointer, which must not be null. The root is left active here, so a
    // dialog that should start closed has to be switched off by its caller.
    SceneObject* root = Stretched(name, parent);
    Fill(root, kCardDim, engine::Sprite::Shape::Rectangle);
    *card = Centred("Card", root, {0, 0}, cardSize);
    Fill(*card, kCard);
    return root;
}

// [SECTION] Settings screen ------------------------------------------------------------------

// A switch drawn in code: a capsule of the colour with a white knob at its right end when on and
// at its left end when off, so the knob moves as the row is switched.
std::shared_ptr<const engine::Sprite> ToggleSprite(const char* name, Color color, bool on) {
    // The size matches the 170 x 90 toggle image in ToggleRow, so one texture pixel covers one
    // reference unit. The radius is 45 and the knob's is 36, which leaves a rim of 9 around the
    // knob.
    constexpr int kWidth = 170, kHeight = 90;
    constexpr float kRadius = kHeight * 0.5f, kKnob = kRadius - 9;
    auto texture = engine::Texture::create(kWidth, kHeight, name);
    // The knob is centred on the middle of one of the capsule's round ends: x = 125 when on, x =
    // 45 when off.
    const float knobX = on ? kWidth - kRadius : kRadius;
    // How much of a pixel a shape covers: its edge blended over a pixel's width.
    auto cover = [](float outside) { return std::clamp(0.5f - outside, 0.0f, 1.0f); };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Sampling at pixel centres keeps the shape symmetrical: the first and last columns
            // lie at 0.5 and 169.5, equally far from the two ends.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The capsule: distance from its middle line, less its half height.
            const float along = std::clamp(px, kRadius, kWidth - kRadius);
            // Between x = 45 and 125 the nearest point of the middle line is straight above or
            // below, which gives flat edges; beyond that the distance runs to the line's end,
            // which gives the round caps. For the corner pixel it is hypot(44.5, 44.5) - 45, about
            // 17.9, so the cover is 0 and the pixel is clear.
            const float track = cover(std::hypot(px - along, py - kRadius) - kRadius);
            const float knob = cover(std::hypot(px - knobX, py - kRadius) - kKnob);
            Color c = color;
            // The knob's cover blends the colour towards white, and the capsule's cover becomes
            // the alpha. The alpha of the colour passed in is not used. The knob lies wholly
            // inside the capsule, so its own edge blends into the track and not into transparency.
            c = {c.r + (1 - c.r) * knob, c.g + (1 - c.g) * knob, c.b + (1 - c.b) * knob, track};
            texture->setPixel(x, y, c);
        }
    // Applied once after all the pixels are written, before the sprite is made from the texture.
    texture->apply();
    return engine::Sprite::fromTexture(name, texture);
}

// One on/off row: the name on the left, the switch on the right; the whole row is the button.
SettingToggleGroupControl* ToggleRow(const std::string& name, SceneObject* parent, float y, const std::string& caption) {
    // Across the 800 wide row the icon spans -375 to -285, the name -270 to 150 and the switch 215
    // to 385, so a wider caption box would run into the switch.
    SceneObject* row = Centred(name, parent, {0, y}, {800, kRowHeight});
    Fill(row, kRow);
    auto* control = row->addComponent<SettingToggleGroupControl>();
    engine::Image* icon = Fill(Centred("Icon", row, {-330, 0}, {90, 90}), kWhite, engine::Sprite::Shape::Ellipse);
    // The icon and the switch let taps through, so that a tap on either lands on the row, which
    // holds the button.
    icon->setRaycastTarget(false);
    engine::Text* label = WrappedLabel("Name", row, {-60, 0}, {420, kRowHeight}, caption, kCardBody, kWhite);
    engine::Image* toggle = Centred("Toggle", row, {300, 0}, {170, 90})->addComponent<engine::Image>();
    toggle->setRaycastTarget(false);
    control->toggleIcon = engine::Handle<engine::Image>(icon);
    control->nameText = engine::Handle<engine::Text>(label);
    control->toggleBtnImage = engine::Handle<engine::Image>(toggle);
    // The image is given no sprite here; the control receives both states and has the image's
    // handle to show one of them. Each call draws its own pair of sprites.
    control->onSprite = ToggleSprite("ToggleOn", kGreen, true);
    control->offSprite = ToggleSprite("ToggleOff", kGrey, false);
    row->addComponent<engine::Button>();
    return control;
}

// Finds the button that ToggleRow put on the same object as the control. The handle is followed
// without a check, so it must already be filled in when this is called.
engine::Button* RowButton(const engine::Handle<SettingToggleGroupControl>& row) {
    return row->sceneObject().getComponent<engine::Button>();
}

// Builds the confirmation dialog for erasing the save, with a live and a greyed confirm button and
// a countdown text for the panel to drive. The caller gets the panel component, whose object is
// the dialog's hidden root.
DeleteDataPanel* BuildDeleteDataPanel(SceneObject* parent) {
    SceneObject* card = nullptr;
    SceneObject* root = Dialog("DeleteDataPanel", parent, {900, 900}, &card);
    // Switched off before the panel component is added, so the component does not wake while its
    // fields are still empty.
    root->setActive(false);
    WrappedLabel("Title", card, {0, 330}, {800, 120}, "Reset data", kCardTitle, kWhite);
    WrappedLabel("Warning", card, {0, 150}, {800, 200}, "Every level, gem and skin on this device will be lost.", kCardBody, kMuted);
    auto* panel = root->addComponent<DeleteDataPanel>();
    panel->timerText = engine::Handle<engine::Text>(WrappedLabel("Timer", card, {0, -30}, {300, 140}, "5", kCardTitle, kRed));
    engine::Button* confirm = TextButton("Confirm", card, {0, -210}, {600, kRowHeight}, "Delete", kRed);
    confirm->onClick().connect(panel, &DeleteDataPanel::OnConfirmClick);
    SceneObject* greyed = Centred("ConfirmDisabled", card, {0, -210}, {600, kRowHeight});
    Fill(greyed, kGrey);
    WrappedLabel("Text", greyed, {0, 0}, {600, kRowHeight}, "Delete", kCardBody, kMuted);
    panel->enableBtn = engine::Handle<SceneObject>(&confirm->sceneObject());
    panel->disableBtn = engine::Handle<SceneObject>(greyed);
    TextButton("Close", card, {0, -370}, {600, 120}, "Cancel", kRow)->onClick().connect(panel, &DeleteDataPanel::OnCloseBtnClick);
    return panel;
}

// Builds one cell for each available language on a card whose height follows the length of the
// list. Each cell keeps its own key and handles its own click; the panel keeps the cells in list
// order.
LanguagePanel* BuildLanguagePanel(SceneObject* parent) {
    const std::vector<std::string>& languages = Larkspan::LocalizationHelper::AvailableLanguageList();
    // The 300 is the room for the title and the close button, and each language adds a row and a
    // tenth. The card is at least 600 and at most 1700 tall, which keeps it within the 1920 of the
    // screen.
    const float height = std::max(600.0f, 300 + kRowHeight * 1.1f * static_cast<float>(languages.size()));
    SceneObject* card = nullptr;
    SceneObject* root = Dialog("LanguagePanel", parent, {900, std::min(height, 1700.0f)}, &card);
    root->setActive(false);
    auto* panel = root->addComponent<LanguagePanel>();
    // The card's upper edge, measured from its centre, so it must use the same limit as the card's
    // size above. A 600 tall card gives top = 300, which puts the title at 210, the first row at
    // 70 and the close button at -200.
    const float top = std::min(height, 1700.0f) / 2;
    WrappedLabel("Title", card, {0, top - 90}, {800, 120}, "Language", kCardTitle, kWhite);
    float y = top - 230;
    for (const std::string& language : languages) {
        SceneObject* cellObject = Centred(language, card, {0, y}, {760, kRowHeight});
        auto* cell = cellObject->addComponent<LanguageCell>();
        // The same string serves as object name, key and caption. Translating or reformatting the
        // caption must not touch the key.
        cell->languageKey = language;
        // The cell's own unselected colour is used for the first fill, so the box starts out in
        // the state the cell would give it when not chosen.
        cell->bg = engine::Handle<engine::Image>(Fill(cellObject, cell->unSelectedBgColor));
        cell->languageText = engine::Handle<engine::Text>(WrappedLabel("Text", cellObject, {-40, 0}, {600, kRowHeight}, language, kCardBody, kWhite));
            engine::Image* icon = Fill(Centred("Selected", cellObject, {320, 0}, {70, 70}), kGreen, engine::Sprite::Shape::Ellipse);
        icon->setRaycastTarget(false);
        cell->selectedIcon = engine::Handle<engine::Image>(icon);
        // The click goes to the cell and not to the panel, so the handler needs no argument to
        // know which language was tapped.
        cellObject->addComponent<engine::Button>()->onClick().connect(cell, &LanguageCell::OnClickSelect);
        panel->languageCells.push_back(engine::Handle<LanguageCell>(cell));
        y -= kRowHeight * 1.1f;
    }
    TextButton("Close", card, {0, -top + 100}, {600, 120}, "Close", kRow)->onClick().connect(panel, &LanguagePanel::OnClickCloseButton);
    return panel;
}

// [SECTION] Level select ---------------------------------------------------------------------

// The level button every page copies: a coloured tile with its number and a lock.
SceneObject* LevelButtonTemplate() {
    // Made as a template and not under the grid, so it is a pattern to copy and not itself one of
    // the level buttons. The number stays empty because it differs from copy to copy.
    SceneObject* tile = engine::createSceneTemplate("LevelButton");
    auto* rect = tile->addComponent<engine::RectTransform>();
    rect->setSizeDelta({260, 150});
    auto* button = tile->addComponent<LevelSelectButton>();
    button->bgImg = engine::Handle<engine::Image>(Fill(tile, kRow));
    button->numText = engine::Handle<engine::Text>(WrappedLabel("Number", tile, {0, 0}, {260, 150}, "", kCardBody, kWhite));
    // The lock sits inside the tile's upper right corner: its edges reach 115 and 65, against the
    // tile's half size of 130 x 75. It ignores taps so that the whole tile remains one button.
    SceneObject* lock = Centred("Lock", tile, {90, 40}, {50, 50});
    Fill(lock, kMuted, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    button->LockIcon = engine::Handle<SceneObject>(lock);
    button->button = engine::Handle<engine::Button>(tile->addComponent<engine::Button>());
    return tile;
}

// Builds the card for one chosen level and fills in the panel's fields for it, so the panel must
// exist first. The root is not switched off here: at the start it is hidden only because its
// parent, the level select, is inactive.
SceneObject* BuildLevelInfo(SceneObject* parent, LevelSelectPanel* panel) {
    SceneObject* card = nullptr;
    SceneObject* root = Dialog("LevelInfoPanel", parent, {900, 1300}, &card);
    panel->levelInfoPanel = engine::Handle<SceneObject>(root);
    panel->levelText = engine::Handle<engine::Text>(WrappedLabel("Level", card, {0, 530}, {800, 120}, "", kCardTitle, kWhite));
    WrappedLabel("RingsCaption", card, {-200, 390}, {380, 80}, "Rings", kCardSmall, kMuted);
    panel->stackNum = engine::Handle<engine::Text>(WrappedLabel("Rings", card, {-200, 320}, {380, 90}, "", kCardBody, kWhite));
    WrappedLabel("AverageCaption", card, {200, 390}, {380, 80}, "Estimated", kCardSmall, kMuted);
    panel->averageTime = engine::Handle<engine::Text>(WrappedLabel("Average", card, {200, 320}, {380, 90}, "", kCardBody, kWhite));
    WrappedLabel("BestCaption", card, {0, 220}, {800, 80}, "Your best", kCardSmall, kMuted);
    panel->bestTime = engine::Handle<engine::Text>(WrappedLabel("Best", card, {0, 150}, {800, 90}, "", kCardBody, kWhite));

    // The leaderboard, the offline hint and the loading mark share the same part of the card. The
    // panel gets a separate handle to each, so that it can show them independently.
    SceneObject* board = Centred("Leaderboard", card, {0, -110}, {800, 380});
    panel->leaderboardCanvas = engine::Handle<SceneObject>(board);
    WrappedLabel("Caption", board, {0, 150}, {800, 80}, "Fastest", kCardSmall, kMuted);
    for (int place = 0; place < LevelSelectPanel::LEADERBOARD_ROWS; ++place) {
        // Rows go down by 100 from 60: places 1, 2 and 3 stand at 60, -40 and -140. The third ends
        // at -185, just inside the board's lower edge at -190, so a larger LEADERBOARD_ROWS needs
        // a taller board or a smaller step.
        const float y = 60 - 100.0f * static_cast<float>(place);
        WrappedLabel("Place" + std::to_string(place + 1), board, {-250, y}, {200, 90}, std::to_string(place + 1) + ".", kCardBody, kMuted);
        // Pushed in order of place, so index 0 is the fastest time; the place label beside it
        // shows the index plus one.
        panel->timeDisplayText.push_back(
            engine::Handle<engine::Text>(WrappedLabel("Time" + std::to_string(place + 1), board, {100, y}, {500, 90}, "", kCardBody, kWhite)));
    }
    SceneObject* offline = Centred("NoInternet", card, {0, -110}, {800, 200});
    WrappedLabel("Text", offline, {0, 0}, {800, 200}, "Connect to the internet to see the fastest times.", kCardSmall, kMuted);
    panel->noInternatHint = engine::Handle<SceneObject>(offline);
    SceneObject* loading = Centred("Loading", card, {0, -60}, {120, 120});
    Fill(loading, kMuted, engine::Sprite::Shape::Ellipse)->setRaycastTarget(false);
    panel->loadingObj = engine::Handle<SceneObject>(loading);

    TextButton("Enter", card, {0, -420}, {600, kRowHeight}, "Play", kGreen)
        ->onClick().connect(panel, &LevelSelectPanel::OnEnterLevelClick);
    TextButton("Back", card, {0, -570}, {600, 120}, "Back", kRow)->onClick().connect(panel, &LevelSelectPanel::OnClickCloseBtn);
    return root;
}


// [SECTION] Debug panel ----------------------------------------------------------------------

// A small button whose click calls the panel's handler by name, so that copies of the template
// call their own copy of the panel.
engine::Button* DebugButton(SceneObject* parent, SceneObject* panel, const std::string& caption, const std::string& method,
                            const std::string& argument = {}) {
    // Only a bare rect is added, with no position or size, because the parent's GridPlacement lays
    // the buttons out. A parent without one would leave them unplaced.
    SceneObject* object = SceneObject::create(caption, parent);
    object->addComponent<engine::RectTransform>();
    Fill(object, kRow);
    WrappedLabel("Text", object, {0, 0}, {320, 110}, caption, kCardSmall, kWhite);
    auto* button = object->addComponent<engine::Button>();
    // The method is a plain string, so the compiler does not notice when a handler of the panel is
    // renamed; the names passed in have to be changed along with it.
    ButtonBinding::Bind(*button, *panel, method, argument);
    return button;
}

// Builds a white input box whose typed text and hint occupy the same area. Both are handed to the
// field, which needs them as separate texts to tell the player's input from the hint.
engine::InputField* DebugField(const std::string& name, SceneObject* parent, Vector2 position, const std::string& hint) {
    SceneObject* object = Centred(name, parent, position, {320, 110});
    Fill(object, kWhite);
    auto* field = object->addComponent<engine::InputField>();
    engine::Text* text = WrappedLabel("Text", object, {0, 0}, {300, 110}, "", kCardSmall, kCard);
    engine::Text* placeholder = WrappedLabel("Placeholder", object, {0, 0}, {300, 110}, hint, kCardSmall, kGrey);
    field->setTextComponent(text);
    field->setPlaceholder(placeholder);
    return field;
}

// [SECTION] The menu's buttons --------------------------------------------------------------

// A round menu button at a corner of the menu, clear of the gems (top right, under the settings)
// and of the worn skin (bottom right).
engine::Button* CornerButton(const std::string& name, SceneObject* parent, Vector2 anchor, Vector2 position,
                             const std::string& caption, Color color) {
    engine::Button* button = TextButton(name, parent, {0, 0}, {150, 150}, caption, color);
    // Both anchors are moved to the same point, so the button keeps its 150 x 150 size instead of
    // stretching, and the position becomes an offset from that corner. With its pivot in the
    // middle, an offset of -110 from the right edge leaves a margin of 110 - 75 = 35.
    auto* rect = button->getComponent<engine::RectTransform>();
    rect->setAnchorMin(anchor);
    rect->setAnchorMax(anchor);
    rect->setAnchoredPosition(position);
    return button;
}

// The menu's ways into these screens; they go with the menu's buttons when the game starts.
void AddMenuButtons(GameMenu& menu) {
    SceneObject* buttons = menu.menuObject.get();
    // Without a menu object no buttons are made, and the menu's debugButton handle stays as it
    // was.
    if (!buttons) return;
    CornerButton("Setting", buttons, {1, 1}, {-110, -110}, "\u2699", kRow)->onClick().connect(&menu, &GameMenu::OnSettingButtonClick);
    CornerButton("LevelSelect", buttons, {0, 0}, {130, 170}, "\u2630", kRow)
        ->onClick()
        .connect(&menu, &GameMenu::OnLevelSelectButtonClick);
    // Under the list button, clear of its row, of the title and of the buttons on the right.
    engine::Button* debug = CornerButton("Debug", buttons, {0, 1}, {110, -275}, "D", kRed);
    debug->onClick().connect(&menu, &GameMenu::OnDebugButtonClick);
    // The menu shows it in debug builds only.
    menu.debugButton = engine::Handle<SceneObject>(&debug->sceneObject());
}

}  // namespace

// Builds the whole settings screen hidden, then its two dialogs on top. The toggle rows are made
// first and their handles stored, since the click connections look the buttons up through those
// handles.
SettingsPanel* PeripheralScreens::BuildSettingsPanel(SceneObject* canvasObject) {
    SceneObject* card = nullptr;
    SceneObject* root = Dialog("SettingPanel", canvasObject, {960, 1760}, &card);
    root->setActive(false);
    // The group sits on the root and not on the card, so it takes in the dim, the card and both
    // dialogs below.
    auto* group = root->addComponent<engine::CanvasGroup>();
    auto* panel = root->addComponent<SettingsPanel>();
    panel->canvasGroup = engine::Handle<engine::CanvasGroup>(group);
    WrappedLabel("Title", card, {0, 780}, {800, 120}, "Settings", kCardTitle, kWhite);

    panel->soundStateToggle = engine::Handle<SettingToggleGroupControl>(ToggleRow("Sound", card, 600, "Sound"));
    panel->musicStateToggle = engine::Handle<SettingToggleGroupControl>(ToggleRow("Music", card, 430, "Music"));
    panel->vibrationStateToggle = engine::Handle<SettingToggleGroupControl>(ToggleRow("Vibration", card, 260, "Vibration"));
    // The cloud row has an object of its own around the toggle, with the toggle at 0 inside it, so
    // the row still stands at 90 on the card. The panel can hide this object and take the whole
    // row away without touching the toggle.
    SceneObject* cloudRow = Centred("CloudSave", card, {0, 90}, {800, kRowHeight});
    panel->lsCloudSaveVisibleObj = engine::Handle<SceneObject>(cloudRow);
    panel->lsCloudSaveStateToggle = engine::Handle<SettingToggleGroupControl>(ToggleRow("CloudSaveToggle", cloudRow, 0, "Cloud save"));
    panel->simplifyUiToggle = engine::Handle<SettingToggleGroupControl>(ToggleRow("SimplifyUi", card, -80, "Simple screens"));
    RowButton(panel->soundStateToggle)->onClick().connect(panel, &SettingsPanel::OnSoundToggleClick);
    RowButton(panel->musicStateToggle)->onClick().connect(panel, &SettingsPanel::OnMusicToggleClick);
    RowButton(panel->vibrationStateToggle)->onClick().connect(panel, &SettingsPanel::OnVibrationToggleClick);
    RowButton(panel->lsCloudSaveStateToggle)->onClick().connect(panel, &SettingsPanel::OnLsCloudSaveToggleClick);
    RowButton(panel->simplifyUiToggle)->onClick().connect(panel, &SettingsPanel::OnSimplifyUiToggleClick);

    TextButton("Language", card, {-205, -110}, {390, kRowHeight}, "Language", kRow)
        ->onClick().connect(panel, &SettingsPanel::OnClickLangugaeButton);
    TextButton("Support", card, {205, -110}, {390, kRowHeight}, "Support", kRow)
        ->onClick().connect(panel, &SettingsPanel::OnCustomerButtonClick);
    engine::Button* moreGames = TextButton("MoreGames", card, {-205, -290}, {390, kRowHeight}, "More games", kRow);
    moreGames->onClick().connect(panel, &SettingsPanel::OnMoreGamesButtonClick);
    // The object is handed over as well as the click, so that the panel can show or hide this
    // button.
    panel->moreGamesObj = engine::Handle<SceneObject>(&moreGames->sceneObject());
    TextButton("ResetData", card, {205, -290}, {390, kRowHeight}, "Reset data", kRed)
        ->onClick().connect(panel, &SettingsPanel::OnResetDataClick);
    TextButton("Close", card, {0, -520}, {600, kRowHeight}, "Close", kGreen)
        ->onClick().connect(panel, &SettingsPanel::OnCloseSettingPanel);
    panel->versionCode = engine::Handle<engine::Text>(WrappedLabel("Version", card, {0, -780}, {900, 80}, "", kCardSmall, kMuted));

    // The dialogs are children of the full-screen root and not of the card, so their dim covers
    // the whole screen. They are made last so that they are drawn, and take taps, above the
    // settings.
    panel->ResetDataPanel = engine::Handle<SceneObject>(&BuildDeleteDataPanel(root)->sceneObject());
    panel->languagePanel = engine::Handle<LanguagePanel>(BuildLanguagePanel(root));
    return panel;
}

// Builds the pages' frame, the paging buttons and the level information dialog. No level buttons
// are made here: the panel gets the grid and the template, from which the buttons of a page are
// copied.
LevelSelectPanel* PeripheralScreens::BuildLevelSelectPanel(SceneObject* canvasObject) {
    SceneObject* card = nullptr;
    SceneObject* root = Dialog("LevelSelectPanel", canvasObject, {1000, 1600}, &card);
    root->setActive(false);
    auto* panel = root->addComponent<LevelSelectPanel>();
    WrappedLabel("Title", card, {0, 690}, {900, 120}, "Levels", kCardTitle, kWhite);
    SceneObject* grid = Centred("Levels", card, {0, 80}, {900, 1080});
    grid->addComponent<GridPlacement>();
    panel->contentParent = engine::Handle<SceneObject>(grid);
    panel->levelBtnTemplate = engine::Handle<SceneObject>(LevelButtonTemplate());
    // The three bottom buttons share a line: previous spans -450 to -150, close -120 to 120 and
    // next 150 to 450, with gaps of 30. The panel also holds the objects of the two arrows, so it
    // can hide them separately.
    engine::Button* previous = TextButton("Previous", card, {-300, -560}, {300, kRowHeight}, "<", kRow);
    previous->onClick().connect(panel, &LevelSelectPanel::OnPreViousPageClick);
    panel->previousPageBtn = engine::Handle<SceneObject>(&previous->sceneObject());
    engine::Button* next = TextButton("Next", card, {300, -560}, {300, kRowHeight}, ">", kRow);
    next->onClick().connect(panel, &LevelSelectPanel::OnNextPageClick);
    panel->nextPageBtn = engine::Handle<SceneObject>(&next->sceneObject());
    // The information card's back button is connected to this same handler, so a change to it
    // affects both buttons.
    TextButton("Close", card, {0, -560}, {240, kRowHeight}, "Close", kRow)->onClick().connect(panel, &LevelSelectPanel::OnClickCloseBtn);
    // Above the pages, so its dim covers them.
    BuildLevelInfo(root, panel);
    return panel;
}

// Builds a template with no parent, meant to be copied. Every click in it is bound by name to the
// root, because a direct connection would tie the copies to the template's own controller.
SceneObject* PeripheralScreens::BuildDebugPanelTemplate() {
    SceneObject* root = Stretch(engine::createSceneTemplate("DebugPanel"));
    Fill(root, kCardDim, engine::Sprite::Shape::Rectangle);
    auto* panel = root->addComponent<DebugController>();
    panel->udidText = engine::Handle<engine::Text>(WrappedLabel("Udid", root, {0, 860}, {1000, 80}, "", kCardSmall, kWhite));
    // Three fields of 320 stand 345 apart, which leaves gaps of 25 and keeps the outer edges at
    // 505, inside the screen's half width of 540.
    panel->levelInputField = engine::Handle<engine::InputField>(DebugField("LevelField", root, {-345, 740}, "level"));
    panel->currencyInputField = engine::Handle<engine::InputField>(DebugField("CurrencyField", root, {0, 740}, "gems"));
    panel->skinInputField = engine::Handle<engine::InputField>(DebugField("SkinField", root, {345, 740}, "skin id"));

    SceneObject* grid = Centred("Actions", root, {0, -60}, {1040, 1400});
    auto* placement = grid->addComponent<GridPlacement>();
    // Three columns take 3 x 330 + 2 x 15 = 1020 of the grid's 1040. The twenty actions fill seven
    // rows, 7 x 110 + 6 x 18 = 878 tall, so the 1400 tall area has room for more.
    placement->columns = 3;
    placement->cellSize = {330, 110};
    placement->spacing = {15, 18};
    struct Action {
        const char* caption;
        const char* method;
    };
    // Each entry pairs a caption with the name of a DebugController handler, and the buttons are
    // made in this order. To add an action, write the handler, make it reachable by name and add a
    // line here.
    const Action actions[] = {
        {"Set level", "OnClickSetLevel"},         {"Set gems", "OnClickSetCurrency"},
        {"Ready skin", "OnClickReadySkin"},       {"Ready all skins", "OnClickReadyAllSkin"},
        {"Refresh", "OnClickRefresh"},            {"Clear save", "OnClickClearSave"},
        {"Share id", "OnShareUdidButtonClick"},   {"Language", "OnLanguageButtonClick"},
        {"Rate me", "OnClickShowRateMe"},         {"Gem level", "OnClickTestDiamondLevel"},
        {"Test event", "OnClickTestFirebase"},    {"Force crash", "OnClickForceToCrash"},
        {"Force error", "OnClickForceError"},     {"No ad toast", "OnClickTestAdNetworks"},
        {"Camera angle", "OnClickTestCameraAngle"}, {"Unclaim all", "OnSetAllAchievementUnclaimedClick"},
        {"Old save", "OnDowngradeVersion"},       {"Reset challenge", "OnResetDailyChallengeClick"},
        {"Invincible", "OnSetPlayerInvincibleClick"}, {"Refresh missions", "OnRefreshDailyQuestClick"},
    };
    for (const Action& action : actions) DebugButton(grid, root, action.caption, action.method);

    // The language list covers the same area as the actions and is created after them, so it hides
    // them while it is open. It spans 640 down to -760, which leaves the fields above and the
    // close button below within reach.
    SceneObject* languages = Centred("Languages", root, {0, -60}, {1040, 1400});
    Fill(languages, kCard);
    auto* languageGrid = languages->addComponent<GridPlacement>();
    languageGrid->cellSize = {330, 110};
    for (const std::string& language : Larkspan::LocalizationHelper::AvailableLanguageList())
        DebugButton(languages, root, language, "OnLanguageChangeClick", language);
    // Starts closed, so that the actions show first; the panel opens it through the handle stored
    // below.
    languages->setActive(false);
    panel->languagePanel = engine::Handle<SceneObject>(languages);
    // The panel covers the menu's debug button, so it carries its own way out.
    ButtonBinding::Bind(*TextButton("Close", root, {0, -850}, {330, 110}, "Close", kGreen), *root, "Hide");
    return root;
}

// Needs the hub's gameMenu to be set beforehand. Without a menu only the settings screen and the
// share service are made; the level select and the debug template are skipped, as the menu is what
// holds them.
void PeripheralScreens::Attach(UIController& hub, SceneObject* hubObject) {
    SettingsPanel* settings = BuildSettingsPanel(hubObject);
    hub.settingPanel = engine::Handle<SceneObject>(&settings->sceneObject());
    if (GameMenu* menu = hub.gameMenu.get()) {
        menu->levelSelectPanel = engine::Handle<SceneObject>(&BuildLevelSelectPanel(hubObject)->sceneObject());
        menu->debugPanelTemplate = engine::Handle<SceneObject>(BuildDebugPanelTemplate());
        AddMenuButtons(*menu);
    }
    SceneObject* share = SceneObject::create("ShareController", hubObject);
    // The object is kept inactive while the component is added and given its data, so that the
    // component finds shareData already set when it wakes on activation. Adding it to an active
    // object would let it wake before the assignment.
    share->setActive(false);
    share->addComponent<Orchard::ShareController>()->shareData = Orchard::ShareSettings::Shared();
    share->setActive(true);
}
