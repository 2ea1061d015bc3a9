/*
 * Assembles the daily missions popup from plain shapes and fills in the MissionPanel that runs it.
 * Build puts the panel on an inactive root, then hands it the list, a separate row template, the
 * claim button and the icons. No mission rows are made here, so the list starts empty. The close
 * and claim buttons reach the panel by method name through the root, and the compiler does not
 * check those names.
 */
#include "game/scenes/MissionPanelScreen.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/widgets/ScreenWidgets.h"
#include "game/meta/MissionPanel.h"

#include <memory>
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

using ScreenWidgets::kDim;
using ScreenWidgets::kGold;
using ScreenWidgets::kGreen;
using ScreenWidgets::kRed;
using ScreenWidgets::kWhite;

const Color kPanel{0.07f, 0.09f, 0.20f, 0.95f};
const Color kRow{0.14f, 0.18f, 0.34f, 1};
const Color kGrey{0.30f, 0.32f, 0.45f, 1};

// Each type's icon: a disc of its own colour (the art is editor data).
std::vector<DailyQuestIcons> TypeIcons() {
    // A mission type left out of this table gets no entry in the list the panel receives.
    const std::pair<DailyMissionType, Color> colours[] = {
        {DailyMissionType::CompleteLevels, {0.30f, 0.75f, 1.0f, 1}}, {DailyMissionType::DestroyStacks, {1.0f, 0.55f, 0.20f, 1}},
        {DailyMissionType::ComboBoostTimes, {1.0f, 0.30f, 0.55f, 1}}, {DailyMissionType::ReviveTimes, {0.45f, 0.90f, 0.45f, 1}},
        {DailyMissionType::PlayLiveEvent, {0.75f, 0.45f, 1.0f, 1}},  {DailyMissionType::PlayDailyChallenge, {1.0f, 0.85f, 0.25f, 1}}};
    std::vector<DailyQuestIcons> icons;
    for (const auto& [type, colour] : colours) {
        icons.push_back({type, engine::Sprite::makeShape("MissionIcon", engine::Sprite::Shape::Ellipse, {120, 120}, colour)});
    }
    return icons;
}

}  // namespace

MissionPanel* MissionPanelScreen::Build(SceneObject* parent) {
    SceneObject* root = SceneObject::create("AchievementPanel", parent);
    root->setActive(false);
    ScreenWidgets::Stretch(root);
    // The dim screen takes touches, so they do not fall through to what lies behind the popup.
    BoxOn(root, kDim)->setRaycastTarget(true);
    auto* panel = root->addComponent<MissionPanel>();

    SceneObject* box = Centred("Box", root, {0, 0}, {980, 1400});
    BoxOn(box, kPanel, engine::Sprite::Shape::RoundedRectangle);
    WrappedLabel("Title", box, {0, 600}, {800, 120}, "DAILY MISSIONS", 84, kWhite);
    CardButton("Close", box, {400, 600}, {130, 130}, "X", kGrey, root, "OnclickCloseBtn");

    // Four rows of 220 under the title.
    SceneObject* list = Centred("Missions", box, {0, 60}, {900, 940});
    // Four rows and three gaps fill the list exactly: 4 x 220 + 3 x 20 = 940.
    auto* column = list->addComponent<engine::VerticalLayoutGroup>();
    column->setSpacing(20);
    // The layout only places the rows; their size stays the 900 x 220 set on the template.
    column->setChildControlSize(false, false);
    panel->missionContentTrans = list;

    // The template is not put under the list, so it takes no place in the column.
    SceneObject* row = engine::createSceneTemplate("QuestElement");
    row->addComponent<engine::RectTransform>()->setSizeDelta({900, 220});
    BoxOn(row, kRow, engine::Sprite::Shape::RoundedRectangle);
    auto* element = row->addComponent<QuestElement>();
    element->typeIcon = BoxOn(Centred("TypeIcon", row, {-360, 0}, {120, 120}), kWhite);
    element->questContent = WrappedLabel("Content", row, {-20, 45}, {520, 90}, "", 46, kWhite, engine::TextAnchor::MiddleLeft);
    SceneObject* bar = Centred("Progress", row, {-20, -45}, {520, 50});
    BoxOn(bar, {0, 0, 0, 0.5f}, engine::Sprite::Shape::RoundedRectangle);
    // The fill has the bar's full 520 x 50, and progress shows by how much of the image is drawn,
    // not by resizing it.
    engine::Image* fill = BoxOn(Centred("Fill", bar, {0, 0}, {520, 50}), kGreen);
    fill->setType(engine::Image::Type::Filled);
    fill->setFillMethod(engine::Image::FillMethod::Horizontal);
    element->progressBar = fill;
    element->progressText = WrappedLabel("ProgressText", bar, {0, 0}, {520, 50}, "", 36, kWhite);
    engine::Image* reward = BoxOn(Centred("RewardIcon", row, {320, 30}, {80, 80}), kGold,
                                    engine::Sprite::Shape::RoundedRectangle);
    element->rewardIcon = reward;
    element->rewardAmountText = WrappedLabel("Reward", row, {320, -55}, {200, 70}, "", 48, kGold);
    panel->elementPrefab = row;

    panel->claimBtn = CardButton("Claim", box, {0, -580}, {600, 160}, "CLAIM", kGreen, root, "OnClaimBtnClick");
    // The dot is centred 20 in from the button's right and top edges (300 - 280, 80 - 60); with a
    // radius of 25 it sticks out 5 past both.
    panel->claimRedDot = Mark("RedDot", &panel->claimBtn->sceneObject(), {280, 60}, {50, 50}, kRed, engine::Sprite::Shape::Ellipse);

    panel->missionIcons = TypeIcons();
    panel->finishIcon = engine::Sprite::makeShape("Finished", engine::Sprite::Shape::Ellipse, {80, 80}, kGreen);
    return panel;
}
