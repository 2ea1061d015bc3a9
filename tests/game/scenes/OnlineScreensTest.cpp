/*
 * Works the leaderboard, the name popups and the promotion tile inside the running game scene,
 * checking what they do and where they stand on the screen. The fixture turns UI objects into
 * screen rectangles, and both the taps and the layout checks use these. Some tests go in through
 * the menu's button, others switch the panel on directly when the way there does not matter. The
 * saved flag for the forced name decides whether a popup covers the board, so it has to be set
 * before the board opens.
 */
#include "engine/device/Device.h"
#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/GameMenu.h"
#include "framework/core/GlobalContext.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "online/crosspromo/CrossPromoHelperBase.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"
#include "online/leaderboard/LeaderboardPopup.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/EditProfilePopup.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "engine/ui/InputField.h"
#include "tests/engine/support/Mp4Fixture.h"
#include "tests/game/screens/support/ScreensFixture.h"

#include <gtest/gtest.h>

using screens_testing::ScreensFixture;

namespace {

struct OnlineScreensTest : ScreensFixture {
    static engine::Rect OnScreen(const engine::SceneObject& object) {
        // Layout may still be pending after a change; without this update the rectangle could be
        // that of an earlier frame.
        engine::Canvas::forceUpdateCanvases();
        return engine::rectGeometry(*object.getComponent<engine::RectTransform>()).screenBounds();
    }
    // Lets each edge stick out by up to 2 units: within an outer span of 0 to 1080, an inner one
    // from -2 to 1082 still counts as inside.
    static bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
        // The glide stops within a thousandth of the page: under two units of 960.
        const float slack = 2;
        return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
               inner.x + inner.width <= outer.x + outer.width + slack && inner.y + inner.height <= outer.y + outer.height + slack;
    }
    // Taps the middle of the object's bounds, so the object needs a RectTransform but no Button of
    // its own. Whatever lies on top at that point gets the tap. The three frames deliver it and
    // let the screen answer.
    void Tap(const engine::SceneObject& object) {
        const engine::Rect at = OnScreen(object);
        App().input().tap({at.x + at.width / 2, at.y + at.height / 2}, App().input().nextFrame());
        Frames(3);
    }
    Larkspan::LeaderboardPopup& Popup() { return *Hub().ledearBoardPanel->getComponent<Larkspan::LeaderboardPopup>(); }
};

TEST_F(OnlineScreensTest, TheMenusButtonOpensTheBoardAndItsTabsTurnThePages) {
    // A name chosen before: no forced name popup covers the board.
    Save().SetBool("Has_Forced_Change_Name", true);
    BootPlain();
    Frames(2);
    engine::SceneObject* button = Menu().menuObject->findChild("Leaderboard");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(Shown(Hub().ledearBoardPanel));
    Tap(*button);
    ASSERT_TRUE(Shown(Hub().ledearBoardPanel));
    Larkspan::LeaderboardPopup& popup = Popup();

    // The label is a child of its tab, so the tap goes to the parent.
    Tap(*popup.weekText->sceneObject().parent());
    EXPECT_EQ(popup.currentPage, 1);
    EXPECT_TRUE(popup.isWeekDownloaded);
    // Turning the page is a glide that runs over several frames. The flag drops when it ends, and
    // the positions below mean something only from then on.
    ASSERT_TRUE(RunUntil([&] { return !popup.isAutoCorrectPage; }, 300));
    // The week page now fills the pager's window.
    EXPECT_TRUE(Inside(OnScreen(popup.weekScrollView->sceneObject()), OnScreen(popup.pageScrollView->sceneObject())));
    // The page left behind must be out of the window; without this check, two pages lying on each
    // other would pass.
    EXPECT_FALSE(Inside(OnScreen(popup.todayScrollView->sceneObject()), OnScreen(popup.pageScrollView->sceneObject())));
}

TEST_F(OnlineScreensTest, ThePopupFitsThePhoneWithEachOwnRowBelowItsList) {
    BootPlain();
    // Switches the panel on without the menu, since this test is about its layout and not the way
    // to it.
    Hub().ledearBoardPanel->setActive(true);
    Frames(2);
    Larkspan::LeaderboardPopup& popup = Popup();
    const auto size = engine::Device::screen();
    const engine::Rect screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    const engine::Rect card = OnScreen(*Hub().ledearBoardPanel->findChild("Card"));
    EXPECT_TRUE(Inside(card, screen));
    for (const engine::Handle<engine::Text>* tab : {&popup.todayText, &popup.weekText, &popup.allTimeText})
        EXPECT_TRUE(Inside(OnScreen(*(*tab)->sceneObject().parent()), card));
    const engine::Rect list = OnScreen(popup.todayScrollView->sceneObject());
    const engine::Rect mine = OnScreen(popup.todayMyCell->sceneObject());
    EXPECT_TRUE(Inside(list, card));
    EXPECT_TRUE(Inside(mine, card));
    // Screen y grows upwards, so y + height is the row's top edge and list.y the list's bottom
    // edge. One unit of overlap is let through for rounding.
    EXPECT_LE(mine.y + mine.height, list.y + 1) << "the pinned row stands below the list";
    EXPECT_TRUE(popup.todayMyCell->editButton && popup.todayMyCell->enableEditButton);
}

TEST_F(OnlineScreensTest, TheOwnRowsEditButtonOpensTheNameEditorInFront) {
    BootPlain();
    Hub().ledearBoardPanel->setActive(true);
    Frames(2);
    Popup().todayMyCell->OnClickPlayerProfile();
    ASSERT_TRUE(Shown(Hub().EditProfilePopup));
    engine::SceneObject& editor = *Hub().EditProfilePopup;
    // Siblings are drawn in order, so the last index puts the editor in front of the board.
    EXPECT_EQ(editor.siblingIndex(), editor.parent()->childCount() - 1) << "drawn over the board";
    auto* popup = editor.getComponent<Larkspan::EditProfilePopup>();
    Frames(2);
    // Sets the text without raising the field's change event, so the save has to take the name
    // from the field itself.
    popup->playerInputField->setTextWithoutNotify("Zoe");
    popup->OnSaveButtonClick();
    EXPECT_FALSE(Shown(Hub().EditProfilePopup));
    EXPECT_EQ(Popup().todayMyCell->playerName->text(), "Zoe");
    EXPECT_EQ(Popup().allTimeMyCell->playerName->text(), "Zoe") << "every own row follows";
}

}  // namespace

namespace {

// A first visit: the name is typed on the keyboard (through the platform, as a player types it),
// saved, and then the board can be left.
TEST_F(OnlineScreensTest, TheForcedNameIsTypedAndSavedAndThenTheBoardCloses) {
    BootPlain();
    Frames(2);
    Tap(*Menu().menuObject->findChild("Leaderboard"));
    ASSERT_TRUE(Shown(Hub().ledearBoardPanel));
    auto* forced = engine::SceneObject::findObjectOfType<Larkspan::ForceChangeNamePopup>();
    ASSERT_NE(forced, nullptr) << "the forced name popup covers the board";
    // Looked up before the name is saved and tapped at the end of the test, once the forced popup
    // no longer covers it.
    engine::SceneObject* exit = Hub().ledearBoardPanel->findChild("Card")->findChild("Exit");
    ASSERT_NE(exit, nullptr);

    engine::InputField& field = *forced->playerInputField;
    Tap(field.sceneObject());
    // Typed characters go to the focused field, so the tap has to have worked before anything is
    // typed.
    ASSERT_TRUE(field.isFocused());
    App().input().type("  Zoe\xC2\xA9x", App().input().nextFrame());  // the sign is refused
    App().input().key(engine::Key::Backspace, App().input().nextFrame() + 1);
    Frames(3);
    EXPECT_EQ(field.text(), "  Zoe");
    App().input().key(engine::Key::Enter, App().input().nextFrame());
    Frames(2);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(forced->playerInputText->text(), "Zoe") << "the edit's end trims the name";
    Tap(*forced->sceneObject().findChild("Box")->findChild("Save"));
    EXPECT_EQ(engine::SceneObject::findObjectOfType<Larkspan::ForceChangeNamePopup>(), nullptr);
    EXPECT_EQ(Larkspan::EditProfileManager::Instance().ProfileGetPlayerName(), "Zoe");
    EXPECT_TRUE(Save().GetBool("Has_Forced_Change_Name", false));

    Tap(*exit);
    EXPECT_FALSE(Shown(Hub().ledearBoardPanel)) << "with the name chosen the exit button closes the board";
}

TEST_F(OnlineScreensTest, TheMenusTileShowsTheNextPromotionOnceItsVideoCanPlay) {
    // Helper, network, switch, level and promotion data are all prepared before Init, which builds
    // the promotion list from them.
    Larkspan::GlobalContext::Environment().enableCrossPromoHelper = true;
    engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
    Switches({{"EnableCrossPromo", true}});
    PlayerPrefsProperties::SetUserHighestLevel(2);
    engine::Resources::add("crossPromoFlight",
                           R"({"result":{"flight":1,"lastUpdateHash":"h","summaryData":[{"dataType":"games","dataValue":)"
                           R"("appName=com.a;title=Game A;frequency=1;type=0;videoUrl=http%3A%2F%2Fv.test%2Fa.mp4;"}]}})");
    Larkspan::CrossPromoHelper::Instance().Init();
    const auto& promotions = Larkspan::CrossPromoFlightTable::Instance().CrossPromoDataList();
    ASSERT_EQ(promotions.size(), 1u);
    // The video file is put at the promotion's path before the scene starts, so the tile finds it
    // there and no download is needed for it to play.
    ASSERT_TRUE(engine::Files::writeText(*promotions[0]->VideoFilePath, engine::testing::mp4(1000, 4000)));
    BootPlain();
    Frames(3);
    ASSERT_TRUE(Menu().crosspromo);
    Larkspan::CrosspromoVideoPanel& tile = *Menu().crosspromo;
    EXPECT_TRUE(Shown(&tile.sceneObject()));
    EXPECT_EQ(tile.GameTitleText->text(), "Game A");
    EXPECT_TRUE(tile.videoPlayer->isPlaying());
    EXPECT_FLOAT_EQ(tile.canvasGroup->alpha(), 1.0f);
    EXPECT_TRUE(Inside(OnScreen(tile.sceneObject()), {0, 0, 1080, 1920}));
}

}  // namespace
