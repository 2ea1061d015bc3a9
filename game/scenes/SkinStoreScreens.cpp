#include "game/scenes/SkinStoreScreens.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/widgets/ButtonBinding.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/meta/SkinStore.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/SkinStoreNew.h"

#include <string>

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using ScreenWidgets::BoxOn;
using ScreenWidgets::CardButton;
using ScreenWidgets::Centred;
using ScreenWidgets::Mark;
using ScreenWidgets::Stretched;
using ScreenWidgets::WrappedLabel;

// Opaque: the store covers the menu whole, or its glyphs show through.
const Color kBackdrop{0.05f, 0.07f, 0.16f, 1};
const Color kPanel{0.10f, 0.13f, 0.28f, 1};
const Color kCell{0.16f, 0.20f, 0.38f, 1};
using ScreenWidgets::kBlue;
using ScreenWidgets::kGold;
using ScreenWidgets::kGreen;
using ScreenWidgets::kMuted;
using ScreenWidgets::kWhite;
const Color kGrey{0.30f, 0.32f, 0.45f, 1};
const Color kDark{0, 0, 0, 0.5f};

// Three cells of 300 with gaps of 40 stand in the middle of the grid, which leaves room at its
// sides for a selected cell drawn a tenth larger.
constexpr float kCellSize = 300;
constexpr float kCellGap = 40;
constexpr float kGridWidth = 1040;
using ScreenWidgets::kButtonHeight;

// The screen's frame: backdrop, title, gem balance, close button, the grid's scroll view and
// the two templates of a row and a cell.
struct Frame {
    SceneObject* root = nullptr;
    SceneObject* info = nullptr;
    SceneObject* content = nullptr;
    SceneObject* rowTemplate = nullptr;
    SceneObject* cellTemplate = nullptr;
    engine::Text* currency = nullptr;
};

Frame BuildFrame(const std::string& name, SceneObject* parent) {
    Frame f;
    f.root = Stretched(name, parent);
    // Closed until the menu opens it; its components wake then.
    f.root->setActive(false);
    BoxOn(f.root, kBackdrop)->setRaycastTarget(true);
    WrappedLabel("Title", f.root, {0, 840}, {700, 120}, "SKINS", 90, kWhite)->setFontStyle(engine::Text::FontStyle::Bold);
    SceneObject* wallet = Centred("Wallet", f.root, {360, 840}, {300, 100});
    Mark("Gem", wallet, {-110, 0}, {60, 60}, kGold)->transform().setLocalEulerAngles({0, 0, 45});
    f.currency = WrappedLabel("Amount", wallet, {40, 0}, {220, 100}, "", 64, kGold);
    f.info = &BoxOn(Centred("Info", f.root, {0, 330}, {1000, 880}), kPanel, engine::Sprite::Shape::RoundedRectangle)->sceneObject();

    // The grid scrolls inside the lower part of the screen, cut to its view: a drag anywhere on
    // it (between the cells too) or the wheel over it moves the rows, as tall as they stand.
    SceneObject* view = Centred("Grid", f.root, {0, -520}, {kGridWidth, 780});
    BoxOn(view, {0, 0, 0, 0})->setRaycastTarget(true);
    view->addComponent<engine::RectMask>();
    auto* scroll = view->addComponent<engine::ScrollRect>();
    scroll->setHorizontal(false);
    scroll->setMovementType(engine::ScrollRect::MovementType::Elastic);
    scroll->setScrollSensitivity(kCellSize / 2);
    SceneObject* content = SceneObject::create("Content", view);
    auto* contentRect = content->addComponent<engine::RectTransform>();
    contentRect->setAnchorMin({0, 1});
    contentRect->setAnchorMax({1, 1});
    contentRect->setPivot({0.5f, 1});
    contentRect->setSizeDelta({0, 0});
    auto* column = content->addComponent<engine::VerticalLayoutGroup>();
    column->setSpacing(kCellGap);
    // Room for a selected cell, drawn larger, at the top row too.
    column->setPadding({0, 0, kCellGap / 2, kCellGap / 2});
    column->setChildControlSize(false, false);
    column->setChildAlignment(engine::TextAnchor::UpperCenter);
    content->addComponent<engine::ContentSizeFitter>()->setVerticalFit(engine::ContentSizeFitter::Fit::PreferredSize);
    scroll->setContent(contentRect);
    f.content = content;

    f.rowTemplate = engine::createSceneTemplate("Row");
    auto* rowRect = f.rowTemplate->addComponent<engine::RectTransform>();
    rowRect->setSizeDelta({kGridWidth, kCellSize});
    auto* row = f.rowTemplate->addComponent<engine::HorizontalLayoutGroup>();
    row->setSpacing(kCellGap);
    row->setChildControlSize(false, false);
    row->setChildAlignment(engine::TextAnchor::MiddleCenter);

    f.cellTemplate = engine::createSceneTemplate("Cell");
    auto* cellRect = f.cellTemplate->addComponent<engine::RectTransform>();
    cellRect->setSizeDelta({kCellSize, kCellSize});
    return f;
}

// The cell's control: the whole cell is the button that selects it.
engine::Image* CellBody(SceneObject* cell) {
    engine::Image* face = BoxOn(cell, kCell, engine::Sprite::Shape::RoundedRectangle);
    face->setRaycastTarget(true);
    auto* button = cell->addComponent<engine::Button>();
    button->setTargetGraphic(face);
    ButtonBinding::Bind(*button, *cell, "OnClick");
    return BoxOn(Centred("Icon", cell, {0, 0}, {200, 200}), kWhite, engine::Sprite::Shape::Ellipse);
}

// What both stores hold the same way: the name, the progress group, the gem balance, the grid
// and its templates, and the close button.
void WireCommon(const Frame& f, SkinStoreBase& store) {
    store.previewName = WrappedLabel("Name", f.info, {0, 370}, {900, 110}, "", 80, kWhite);
    // The selected skin's model, as the preview stage's camera draws it.
    SceneObject* preview = Centred("Preview", f.info, {0, 105}, {340, 340});
    preview->addComponent<engine::RawImage>()->setRaycastTarget(false);
    preview->addComponent<ModelPreviewImage>();
    SceneObject* progress = Centred("Progress", f.info, {0, -230}, {800, 70});
    BoxOn(Stretched("Back", progress), kDark, engine::Sprite::Shape::RoundedRectangle);
    engine::Image* bar = BoxOn(Stretched("Bar", progress), kGreen);
    bar->setType(engine::Image::Type::Filled);
    bar->setFillMethod(engine::Image::FillMethod::Horizontal);
    store.progressBar = bar;
    store.progressText = WrappedLabel("ProgressText", progress, {0, 0}, {800, 70}, "", 44, kWhite);
    store.progressObject = progress;
    CardButton("Close", f.root, {-420, 840}, {150, 150}, "X", kGrey, f.root, "OnExitButtonClick");
    store.currentCurrencyText = f.currency;
    store.scrollContent = f.content;
    store.skinElementContainer = f.rowTemplate;
    store.skinElement = f.cellTemplate;
}

}  // namespace

SkinStore* SkinStoreScreens::BuildSkinStore(SceneObject* parent) {
    Frame f = BuildFrame("SkinStore", parent);
    auto* store = f.root->addComponent<SkinStore>();
    WireCommon(f, *store);

    // Cell: icon, padlock, owned and claim frames, selection and equipped marks.
    auto* cell = f.cellTemplate->addComponent<SkinStoreElement>();
    cell->unlockFrame = Mark("UnlockFrame", f.cellTemplate, {0, 0}, {kCellSize, kCellSize}, {0.3f, 0.7f, 1, 0.35f});
    cell->ProgressingFrame = Mark("ProgressingFrame", f.cellTemplate, {0, 0}, {kCellSize, kCellSize}, {0.2f, 0.9f, 0.4f, 0.45f});
    cell->previewIcon = CellBody(f.cellTemplate);
    cell->padLockIcon = Mark("PadLock", f.cellTemplate, {90, -90}, {80, 80}, kGrey);
    cell->Select = Mark("Select", f.cellTemplate, {0, -135}, {220, 18}, kGold);
    cell->usedIcon = Mark("Used", f.cellTemplate, {-100, 100}, {60, 60}, kGreen);

    // Info area: name, padlock, requirement, progress, price, counter and the four buttons.
    SceneObject* info = f.info;
    store->padLockIcon = Mark("PadLock", info, {400, 370}, {90, 90}, kGrey);
    store->requirementDescription = WrappedLabel("Requirement", info, {0, -120}, {900, 130}, "", 50, kMuted);
    SceneObject* price = Centred("Price", info, {0, -230}, {400, 80});
    Mark("Gem", price, {-120, 0}, {50, 50}, kGold)->transform().setLocalEulerAngles({0, 0, 45});
    store->priceText = WrappedLabel("PriceText", price, {40, 0}, {260, 80}, "", 60, kWhite);
    store->priceObject = price;
    store->unlockAmountText = WrappedLabel("UnlockCount", info, {0, 290}, {900, 60}, "", 40, kMuted);
    const Vector2 action{0, -360};
    const Vector2 actionSize{560, kButtonHeight};
    store->rvButton = CardButton("Video", info, action, actionSize, "WATCH", kBlue, f.root, "OnClickRvButton");
    store->unlockButton = CardButton("Unlock", info, action, actionSize, "UNLOCK", kGreen, f.root, "OnClickUnlockButton");
    store->buyButton = CardButton("Buy", info, action, actionSize, "BUY", kGreen, f.root, "OnClickBuyButton");
    store->useButton = CardButton("Use", info, action, actionSize, "USE", kGreen, f.root, "OnClickUseButton");
    return store;
}

SkinStore_new* SkinStoreScreens::BuildSkinStoreNew(SceneObject* parent) {
    Frame f = BuildFrame("SkinStore_new", parent);
    auto* store = f.root->addComponent<SkinStore_new>();
    WireCommon(f, *store);

    // Cell: base and selected frames, lock marks, icon and the equipped mark.
    auto* cell = f.cellTemplate->addComponent<SkinStoreElement_new>();
    cell->baseObj = Mark("Base", f.cellTemplate, {0, 0}, {kCellSize, kCellSize}, {0.3f, 0.35f, 0.6f, 0.5f});
    cell->select = Mark("Select", f.cellTemplate, {0, 0}, {kCellSize, kCellSize}, {1.0f, 0.80f, 0.22f, 0.5f});
    cell->previewIcon = CellBody(f.cellTemplate);
    cell->lockedObj = Mark("Locked", f.cellTemplate, {0, 0}, {kCellSize, kCellSize}, {0, 0, 0, 0.35f});
    cell->selectLockedObj = Mark("SelectLocked", f.cellTemplate, {0, 0}, {kCellSize, kCellSize}, {0.2f, 0.1f, 0, 0.35f});
    cell->lockedIcon = Mark("LockIcon", f.cellTemplate, {90, -90}, {80, 80}, kGrey);
    cell->useObj = Mark("Used", f.cellTemplate, {-100, 100}, {60, 60}, kGreen);

    SceneObject* info = f.info;
    store->skinIcon = BoxOn(Centred("SkinIcon", info, {-380, 370}, {110, 110}), kWhite, engine::Sprite::Shape::Ellipse);
    store->equippedObj = Mark("Equipped", info, {400, 370}, {90, 90}, kGreen);
    store->lockedObj = Mark("Locked", info, {400, 370}, {90, 90}, kGrey);
    store->adRequirementDescription = WrappedLabel("AdRequirement", info, {0, -120}, {900, 130}, "", 50, kMuted);
    store->progressRequirementDescription = WrappedLabel("ProgressRequirement", info, {0, -120}, {900, 130}, "", 50, kMuted);
    const Vector2 action{0, -360};
    const Vector2 actionSize{560, kButtonHeight};
    store->rvButton = CardButton("Video", info, action, actionSize, "", kBlue, f.root, "OnClickRvButton");
    store->watchAdButtonText = WrappedLabel("Count", &store->rvButton->sceneObject(), {0, 0}, actionSize, "", 56, kWhite);
    store->buyButton = CardButton("Buy", info, action, actionSize, "", kGreen, f.root, "OnClickBuyButton");
    SceneObject* buy = &store->buyButton->sceneObject();
    Mark("Gem", buy, {-120, 0}, {50, 50}, kGold)->transform().setLocalEulerAngles({0, 0, 45});
    store->priceText = WrappedLabel("PriceText", buy, {40, 0}, {300, kButtonHeight}, "", 60, kWhite);
    store->useButton = CardButton("Use", info, action, actionSize, "USE", kGreen, f.root, "OnClickUseButton");
    return store;
}
