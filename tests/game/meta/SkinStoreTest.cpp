/*
 * Tests both generations of the skin store over small hand-written catalogues, with a scripted
 * client playing the video ads. StoreWorld starts a new app, turns "Customization" rows into both
 * flight data and skins, and prepares the unlock popup; FirstStore and SecondStore build their
 * screen on top of that. The tests change state through the manager, the currency or the save
 * data, bring the screen up to date by a refresh, a sort, a click or a posted event, and then read
 * the visible widgets and the saved values. Cases inside one test call Open again, which replaces
 * the whole world.
 */
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreNew.h"
#include "game/scenes/SkinStoreScreens.h"

#include "ads/manager/AdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/GlobalContext.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/UnlockPopup.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/game/screens/support/ScreensTestApp.h"
#include "tests/game/support/SkinFixture.h"
#include "tests/support/ScriptedAdsClient.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using game_testing::FlightRow;
using game_testing::Skin;

// One "Customization" row: id, kind, target, price and further cells.
FlightRow Row(int id, const std::string& kind, int value = 0, int price = 0, const std::string& more = "") {
    // The id cell has to stay first, because Start cuts the id out by position. "Enable=1;" is
    // added only when the further cells do not set Enable themselves, so Row(3, "LevelCount", 3)
    // ends in "Price=0;Enable=1;" while a row given "Enable=0;" carries just that one.
    return {ProgressionManager::CUSTOMIZATION_TABLE, "pk_id=" + std::to_string(id) + ";RequirementType=" + kind +
                                                         ";RequirementValue=" + std::to_string(value) +
                                                         ";Price=" + std::to_string(price) + ";" +
                                                         (more.find("Enable=") == std::string::npos ? "Enable=1;" : "") + more};
}

// The skin manager over a table, a built store of either generation and the scripted ads client.
struct StoreWorld : ::testing::Test {
    // A fresh process for every Start, so that a table of cases runs each in its own.
    std::optional<game_testing::ScreensTestApp> t;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    // This pointer and the ones below belong to the world of the latest Start, so none may be kept
    // across a second call.
    ProgressionManager* skins = nullptr;
    UnlockPopup* popup = nullptr;
    engine::SceneObject* canvas = nullptr;

    // Builds everything in order of need: the old app goes down before the new one comes up, the
    // flight rows are in place before the managers start, and the scripted client is installed
    // before AdsManager sets up its mediation. Every member is assigned anew, so one test may call
    // this once per case.
    void Start(const std::vector<FlightRow>& rows) {
        t.reset();
        ads.reset();
        t.emplace();
        std::vector<FlightRow> all = rows;
        game_testing::UseBuiltInFlight(all);
        Larkspan::GlobalContext::CreateGlobalContext();
        // This is a static setting that one of the cases below turns on, so it is put back for the
        // next world.
        AdsManager::SetLEDDecision(false);
        ads = test_support::ScriptedAdsClient::Install();
        engine::SceneObject::create("AdsManager")->addComponent<AdsManager>()->InitializeMediation();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        std::vector<std::shared_ptr<Progression>> list;
        for (const FlightRow& row : rows) {
            // Rows of other tables still reach the flight data but make no skin.
            if (row.first != ProgressionManager::CUSTOMIZATION_TABLE) continue;
            // Six is the length of "pk_id=". For "pk_id=12;RequirementType=..." the rest begins
            // with "12;", and stoi stops at the semicolon and gives 12.
            const int id = std::stoi(row.second.substr(6));
            list.push_back(Skin(id, "Skin" + std::to_string(id)));
        }
        game_testing::UseBuiltInSkins(*skins, list);
        canvas = engine::SceneObject::create("Canvas");
        engine::SceneObject* popupRoot = engine::SceneObject::create("UnlockPopup", canvas);
        popup = popupRoot->addComponent<UnlockPopup>();
        popup->unlockPopup = engine::SceneObject::create("Box", popupRoot);
        // Starts hidden, so that finding it active later proves the store opened it.
        popup->unlockPopup->setActive(false);
        t->app.runFrames(2);
    }
    bool Owned(int id) { return skins->CheckUnlockState(id); }
    // Writes the ready state and the saved ownership flag directly, without going through a
    // purchase or an unlock. It asks for no redraw, so a test that needs the grid to follow calls
    // ReInitialize, RefreshStore or UpdateSkinStoreElements afterwards.
    void Own(int id) {
        skins->SetSkinReady(id);
        t->Store().SetBool(ProgressionManager::OWNED_KEY + std::to_string(id), true);
    }
    int Count(const std::string& event) {
        int n = 0;
        for (const auto& log : Larkspan::HalcyonHelper::Instance().CachedEvents()) n += log.eventName == event;
        return n;
    }
};

// Ids of the cells in their grid places, row by row; hidden cells read negative.
template <class Store>
std::vector<int> GridOrder(const Store& store) {
    std::vector<int> ids;
    for (const auto& row : store.containerList)
        for (engine::SceneObject* cell : row->children()) {
            const int id = cell->template getComponent<SkinStoreCell>()->Id;
            // A hidden cell becomes -1 - id and not plain -id, because 0 is a valid id: hidden
            // skin 0 reads -1 and hidden skin 1 reads -2, so neither can be taken for a shown one.
            ids.push_back(cell->activeSelf() ? id : -1 - id);
        }
    return ids;
}

// An empty handle counts as not shown, so a widget that was never assigned fails an expectation
// instead of being dereferenced.
template <class T>
bool Shown(const engine::Handle<T>& c) {
    return c && c->sceneObject().activeSelf();
}
bool Shown(const engine::Handle<engine::SceneObject>& o) { return o && o->activeSelf(); }

// -- First store --------------------------------------------------------------------------------

struct FirstStore : StoreWorld {
    SkinStore* store = nullptr;
    void Open(const std::vector<FlightRow>& rows) {
        Start(rows);
        store = SkinStoreScreens::BuildSkinStore(canvas);
        // The popup is handed over before the store is activated, so it is in place for whatever
        // the store does from its first frame on.
        store->unlockPopup = popup;
        store->sceneObject().setActive(true);
        t->app.runFrames(1);
    }
    // Finds the cell by id, since its place in the grid depends on the sort, and goes through the
    // cell's own click handler. The failure is reached only when no cell has the id.
    void Select(int id) {
        for (const auto& cell : store->skinElements)
            if (cell->getComponent<SkinStoreCell>()->Id == id) return cell->getComponent<SkinStoreCell>()->OnClick();
        ADD_FAILURE() << "no cell of skin " << id;
    }
};

TEST_F(FirstStore, TheGridHasThreeCellsARowAndOneEmptyRowBelow) {
    struct Case {
        int skins;
        std::size_t rows;
    };
    // The row count is the number of skins divided by three and rounded up: 4 skins need 2 rows,
    // which makes 3 children with the empty one. With no skins the empty row is the only child.
    for (Case c : {Case{0, 0}, Case{3, 1}, Case{4, 2}, Case{6, 2}}) {
        SCOPED_TRACE(c.skins);
        std::vector<FlightRow> rows;
        for (int id = 0; id < c.skins; ++id) rows.push_back(Row(id, "Default"));
        Open(rows);
        EXPECT_EQ(store->containerList.size(), c.rows);
        EXPECT_EQ(store->skinElements.size(), static_cast<std::size_t>(c.skins));
        EXPECT_EQ(store->scrollContent->childCount(), static_cast<int>(c.rows) + 1) << "the extra empty last row";
        EXPECT_EQ(store->scrollContent->children().back()->childCount(), 0);
        for (std::size_t r = 0; r < c.rows; ++r)
            EXPECT_LE(store->containerList[r]->childCount(), 3);
    }
}

// On the phone's screen: every cell inside the grid's view, whose rows a drag and the wheel
// carry to the last one and back.
TEST_F(FirstStore, TheGridFitsItsViewAndTheWheelAndADragReachEveryRow) {
    std::vector<FlightRow> rows;
    for (int id = 0; id < 12; ++id) rows.push_back(Row(id, "Default"));
    Start(rows);
    // Built on the test app's own canvas and not through Open, whose canvas is a bare scene
    // object, because this test measures screen bounds and sends pointer input.
    store = SkinStoreScreens::BuildSkinStore(t->canvasObject);
    store->unlockPopup = popup;
    store->sceneObject().setActive(true);
    t->app.runFrames(2);
    auto bounds = [](const engine::SceneObject& o) {
        // Brings the layout up to date first; otherwise the rectangle could date from before the
        // last scroll or rebuild.
        engine::Canvas::forceUpdateCanvases();
        return engine::rectGeometry(*o.getComponent<engine::RectTransform>()).screenBounds();
    };
    engine::SceneObject& view = *store->sceneObject().findChild("Grid");
    const engine::Rect grid = bounds(view);
    const engine::Vector2 middle{grid.x + grid.width / 2, grid.y + grid.height / 2};
    ASSERT_EQ(store->skinElements.size(), 12u);
    for (const auto& cell : store->skinElements) {
        const engine::Rect r = bounds(*cell);
        EXPECT_GE(r.x, grid.x) << cell->name();
        EXPECT_LE(r.x + r.width, grid.x + grid.width) << cell->name();
    }
    auto inView = [&](const engine::SceneObject& cell) {
        const engine::Rect r = bounds(cell);
        // Half a unit of slack at both edges lets a row that is scrolled flush with the view count
        // as inside despite rounding.
        return r.y >= grid.y - 0.5f && r.y + r.height <= grid.y + grid.height + 0.5f;
    };
    const engine::SceneObject& first = *store->skinElements.front();
    const engine::SceneObject& last = *store->skinElements.back();
    EXPECT_TRUE(inView(first));
    EXPECT_FALSE(inView(last)) << "four rows do not fit the view";

    // The limit of 30 turns makes a grid that does not scroll fail the expectation below instead
    // of looping forever.
    for (int turn = 0; turn < 30 && !inView(last); ++turn) {
        t->app.input().wheel(middle, {0, -1}, t->app.input().nextFrame());
        t->app.runFrames(1);
    }
    // Frames without input let any remaining movement settle, so the last row has to stay in view
    // and not merely pass through it.
    t->app.runFrames(20);
    EXPECT_TRUE(inView(last)) << "the wheel toward the player brings the last row up";
    // A finger dragging down the grid brings the first row back.
    const engine::Vector2 high{middle.x, grid.y + grid.height - 50}, low{middle.x, grid.y + 100};
    // Both drags are queued before any frame runs, the second starting 14 frames after the first.
    // The 90 frames that follow play both of them and leave time for the scrolling to come to
    // rest.
    t->app.input().drag(high, low, t->app.input().nextFrame(), 10);
    t->app.input().drag(high, low, t->app.input().nextFrame() + 14, 10);
    t->app.runFrames(90);
    EXPECT_TRUE(inView(first));
}

TEST_F(FirstStore, DisabledSkinsAndUnownedEventOrLevelCountSkinsAreNotListed) {
    Open({Row(0, "Default"), Row(1, "Default", 0, 0, "Enable=0;"), Row(2, "Event"), Row(3, "LevelCount", 3),
          Row(4, "Price", 0, 300)});
    EXPECT_EQ(GridOrder(*store), (std::vector<int>{0, 4}));
    Own(2);
    Own(3);
    // Skins 2 and 3 had no cell until now, so the grid is rebuilt and not just sorted.
    store->ReInitialize();
    EXPECT_EQ(GridOrder(*store), (std::vector<int>{0, 3, 2, 4})) << "owned plain first, then owned event, then the rest";
}

TEST_F(FirstStore, TheSortPutsOwnedPlainThenOwnedEventThenLockedAndHidesAnEventSkinLost) {
    Open({Row(5, "Price", 0, 100), Row(1, "Event"), Row(0, "Default"), Row(3, "AdsCount", 2)});
    Own(1);
    store->ReInitialize();
    // The two locked skins stay in table order, 5 before 3, and are not ordered by id.
    EXPECT_EQ(GridOrder(*store), (std::vector<int>{0, 1, 5, 3}));
    // Lost without a rebuild: hidden by the next sort, but it keeps the last place.
    t->Store().SetBool(std::string(ProgressionManager::OWNED_KEY) + "1", false);
    store->UpdateSkinStoreElements();
    // The -2 is the hidden cell of skin 1, from -1 - 1.
    EXPECT_EQ(GridOrder(*store), (std::vector<int>{0, 5, 3, -2}));
}

TEST_F(FirstStore, TheUnlockCounterCountsEveryCatalogueSkin) {
    std::vector<FlightRow> rows;
    for (int id = 0; id < 20; ++id) rows.push_back(Row(id, "Price", 0, 50, id >= 15 ? "Enable=0;" : ""));
    Open(rows);
    Larkspan::LocalizationHelper::UpdateCsv("Key,English\nUnlock_Count,{0} of {1}\n");
    Own(1);
    Own(2);
    Own(3);
    // The text format and the ownership both change after the store was opened, so the counter has
    // to be written again. {0} takes the owned count and {1} the size of the catalogue.
    store->RefreshStore();
    EXPECT_EQ(store->unlockAmountText->text(), "3 of 20") << "3 owned of 20, the 5 disabled counted too";
    EXPECT_EQ(store->skinElements.size(), 15u);
}

// What the info area offers for the selected skin.
struct Offer {
    // The order of these flags is the order of the initialiser lists in the cases below.
    // buyEnabled is compared only where buy is true.
    bool rv, unlock, buy, buyEnabled, use, progress, price, padlock;
};

TEST_F(FirstStore, TheInfoAreaOffersTheActionOfTheSelectedSkinsState) {
    struct Case {
        const char* name;
        FlightRow row;
        bool owned;
        bool lowEnd;
        int gems;
        Offer offer;
    };
    // An ad skin that requires 0 videos is ready from the start, which gives the ready case
    // without playing any. For the price skin the edge lies between 99 and 100 gems: the Buy
    // button shows in both cases but can be pressed only at 100. With the low-end decision on, the
    // ad skin shows its progress where the video button would be.
    const std::vector<Case> cases{
        {"owned, not worn", Row(1, "Default"), true, false, 0, {false, false, false, false, true, false, false, false}},
        {"ready ad skin", Row(1, "AdsCount", 0), false, false, 0, {false, true, false, false, false, false, false, true}},
        {"ready price skin", Row(1, "Price", 0, 100), false, false, 100, {false, false, true, true, false, false, true, true}},
        {"ad skin", Row(1, "AdsCount", 3), false, false, 0, {true, false, false, false, false, false, false, true}},
        {"ad skin, low end", Row(1, "AdsCount", 3), false, true, 0, {false, false, false, false, false, true, false, true}},
        {"dear price skin", Row(1, "Price", 0, 100), false, false, 99, {false, false, true, false, false, false, true, true}},
        {"score skin", Row(1, "Score", 500), false, false, 0, {false, false, false, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open({Row(0, "Default"), c.row});
        // Has to come after Open, because Start sets the decision back to false.
        AdsManager::SetLEDDecision(c.lowEnd);
        GameCurrencyManager::SetCurrencyAmount(c.gems);
        if (c.owned) Own(1);
        // The order matters: readiness follows from the gems and ownership set above, the cells
        // are then updated from it, and selecting the skin last fills the info area from the final
        // state.
        skins->UpdateAllReadyState();
        store->UpdateSkinStoreElements();
        Select(1);
        const Offer o = c.offer;
        EXPECT_EQ(Shown(store->rvButton), o.rv);
        EXPECT_EQ(Shown(store->unlockButton), o.unlock);
        EXPECT_EQ(Shown(store->buyButton), o.buy);
        if (o.buy) {
            EXPECT_EQ(store->buyButton->interactable(), o.buyEnabled);
            // The green channel is enough to tell the colours apart, as it is 1 in white and 0 in
            // red.
            EXPECT_EQ(store->priceText->color().g, o.buyEnabled ? 1.0f : 0.0f) << "white when it can be bought, else red";
        }
        EXPECT_EQ(Shown(store->useButton), o.use);
        EXPECT_EQ(Shown(store->progressObject), o.progress);
        EXPECT_EQ(Shown(store->priceObject), o.price);
        EXPECT_EQ(Shown(store->padLockIcon), o.padlock);
    }
}

TEST_F(FirstStore, VideosMakeAnAdSkinReadyAndOnlyUnlockOwnsIt) {
    Open({Row(0, "Default"), Row(1, "AdsCount", 2)});
    Select(1);
    ads->rewardedReady = true;
    for (int video = 1; video <= 2; ++video) {
        store->rvButton->click();
        EXPECT_FALSE(store->rvButton->interactable()) << "busy while the video plays";
        ads->FinishRewardedVideo(true);
        // The frames let the store take in the result of the video and free its button. The first
        // pass saves a count of 1, the second a count of 2, which meets the requirement.
        t->app.runFrames(3);
        EXPECT_TRUE(store->rvButton->interactable());
        EXPECT_EQ(t->Store().GetInt("AdsWatchCount1", 0), video);
    }
    EXPECT_TRUE(skins->CheckReadyState(1));
    // Ready and owned are separate states: the videos bring the first, and the click on Unlock
    // below brings the second.
    EXPECT_FALSE(Owned(1));
    EXPECT_TRUE(Shown(store->unlockButton));
    // Index 1 is skin 1 here, since the cells stand in table order.
    EXPECT_TRUE(Shown(store->skinElements[1]->getComponent<SkinStoreElement>()->ProgressingFrame)) << "the claim frame";

    store->unlockButton->click();
    EXPECT_TRUE(Owned(1));
    EXPECT_TRUE(popup->unlockPopup->activeSelf());
    EXPECT_TRUE(Shown(store->useButton));
}

TEST_F(FirstStore, AVideoWatchedOnASavedCountAtTheIntMaximumKeepsIt) {
    Open({Row(0, "Default"), Row(1, "AdsCount", 2)});
    // One more would overflow an int. A count that wrapped to a negative number would fall below
    // the required 2 and take the readiness away again.
    t->Store().SetInt("AdsWatchCount1", std::numeric_limits<int>::max());
    Select(1);
    ads->rewardedReady = true;
    store->rvButton->click();
    ads->FinishRewardedVideo(true);
    t->app.runFrames(3);
    EXPECT_EQ(t->Store().GetInt("AdsWatchCount1", 0), std::numeric_limits<int>::max());
    EXPECT_TRUE(skins->CheckReadyState(1));
}

TEST_F(FirstStore, AVideoNotWatchedCountsNothing) {
    Open({Row(0, "Default"), Row(1, "AdsCount", 2)});
    Select(1);
    // With no video to play the click must earn nothing, and it must not leave the button in its
    // busy state either.
    ads->rewardedReady = false;
    store->rvButton->click();
    t->app.runFrames(2);
    EXPECT_EQ(t->Store().GetInt("AdsWatchCount1", 0), 0);
    EXPECT_TRUE(store->rvButton->interactable());
}

TEST_F(FirstStore, BuyTakesTheCataloguePriceAndIgnoresASkinNotReady) {
    Open({Row(0, "Default"), Row(1, "Price", 0, 300)});
    GameCurrencyManager::SetCurrencyAmount(299);
    skins->UpdateAllReadyState();
    Select(1);
    // At 299 of 300 gems the button is disabled, so the handler is called directly to show that it
    // refuses by itself.
    store->OnClickBuyButton();
    EXPECT_FALSE(Owned(1));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 299);

    GameCurrencyManager::SetCurrencyAmount(300);
    // The test does not update the readiness itself this time: with the balance equal to the
    // price, the refresh has to leave the button enabled.
    store->RefreshStore();
    ASSERT_TRUE(store->buyButton->interactable());
    store->buyButton->click();
    EXPECT_TRUE(Owned(1));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    EXPECT_EQ(store->currentCurrencyText->text(), "0");
    EXPECT_TRUE(popup->unlockPopup->activeSelf());
}

TEST_F(FirstStore, UseEquipsTheSelectedSkinAndTellsTheGame) {
    Open({Row(0, "Default"), Row(1, "Default")});
    // Created after Open, so that nothing posted while the world starts is counted.
    game_testing::PostCounter<OnSkinChangeEvent> changes;
    Own(1);
    Select(1);
    ASSERT_TRUE(Shown(store->useButton));
    store->useButton->click();
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(Count("Skin_Changed"), 1);
    EXPECT_FALSE(Shown(store->useButton)) << "the worn skin offers no Use";
    EXPECT_TRUE(Shown(store->skinElements[1]->getComponent<SkinStoreElement>()->usedIcon));
    EXPECT_FALSE(Shown(store->skinElements[0]->getComponent<SkinStoreElement>()->usedIcon));
}

TEST_F(FirstStore, CloseHidesTheStoreAndReopeningSelectsTheWornSkin) {
    Open({Row(0, "Default"), Row(1, "Default")});
    game_testing::PostCounter<OnPopupCloseEvent> closes;
    Select(1);
    store->OnExitButtonClick();
    EXPECT_FALSE(store->sceneObject().activeSelf());
    EXPECT_EQ(closes.count, 1);
    store->sceneObject().setActive(true);
    // Skin 1 was selected but never put on, so reopening drops that choice and goes back to skin
    // 0.
    EXPECT_EQ(skins->CurrentSelectedSkinIndex(), 0);
}

TEST_F(FirstStore, AStoreGoneWithItsSceneIsNoLongerTheInstance) {
    Open({Row(0, "Default")});
    ASSERT_EQ(SkinStore::instance, store);
    engine::Object::destroy(&store->sceneObject());
    // Runs a frame so that the destruction can take effect before the static instance is read;
    // later users of it must find null and not a store that is gone.
    t->app.runFrames(1);
    EXPECT_EQ(SkinStore::instance, nullptr);
}

TEST_F(FirstStore, ACatalogueRebuildRebuildsTheGridAlsoWhileClosed) {
    Open({Row(0, "Default"), Row(1, "Default")});
    store->OnExitButtonClick();
    Larkspan::EventCenter::PostEvent<OnProgressionSettingsUpdatedEvent>();
    // Checked without running a frame: the rebuild happens during the post, and the old rows have
    // already left the scroll content.
    EXPECT_EQ(store->skinElements.size(), 2u);
    EXPECT_EQ(store->scrollContent->childCount(), 2) << "one row and the empty last row, the old ones gone";
}

// -- Second store --------------------------------------------------------------------------------

struct SecondStore : StoreWorld {
    SkinStore_new* store = nullptr;
    void Open(const std::vector<FlightRow>& rows) {
        Start(rows);
        store = SkinStoreScreens::BuildSkinStoreNew(canvas);
        store->unlockPopup = popup;
        store->sceneObject().setActive(true);
        t->app.runFrames(1);
    }
    // Gives the element and not just its id, so that tests can click it and look at its marks.
    // After a failed search it returns null, and the callers dereference the result at once, so
    // ask only for skins the grid lists.
    SkinStoreElement_new* Cell(int id) {
        for (const auto& cell : store->skinElements)
            if (cell->getComponent<SkinStoreCell>()->Id == id) return cell->getComponent<SkinStoreElement_new>();
        ADD_FAILURE() << "no cell of skin " << id;
        return nullptr;
    }
};

TEST_F(SecondStore, TheInfoAreaOffersBuyForEveryReadySkinAndMarksTheRest) {
    struct Case {
        const char* name;
        FlightRow row;
        int gems;
        bool rv, buy, buyEnabled, progress, locked;
    };
    // A ready ad skin still has a price here, and the price decides whether Buy can be pressed: 40
    // gems cover 40, 39 do not. A price skin differs, as its button stays enabled at 250 of 300
    // gems. The event skin offers no action and shows the locked mark, and the score skin shows
    // its progress.
    const std::vector<Case> cases{
        {"ready ad skin, price covered", Row(1, "AdsCount", 0, 40), 40, false, true, true, false, false},
        {"ready ad skin, price not covered", Row(1, "AdsCount", 0, 40), 39, false, true, false, false, false},
        {"ad skin", Row(1, "AdsCount", 5), 0, true, false, false, false, false},
        {"dear price skin", Row(1, "Price", 0, 300), 250, false, true, true, false, false},
        {"event skin", Row(1, "Event"), 0, false, false, false, false, true},
        {"score skin", Row(1, "Score", 100), 0, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open({Row(0, "Default"), c.row});
        GameCurrencyManager::SetCurrencyAmount(c.gems);
        // Selects through the manager and not by a cell click, so the refresh has to follow to
        // redraw the info area.
        skins->SetCurrentSelectedSkinIndex(1);
        store->RefreshStore();
        EXPECT_EQ(Shown(store->rvButton), c.rv);
        EXPECT_EQ(Shown(store->adRequirementDescription), c.rv);
        EXPECT_EQ(Shown(store->buyButton), c.buy);
        if (c.buy) {
            EXPECT_EQ(store->buyButton->interactable(), c.buyEnabled);
        }
        EXPECT_EQ(Shown(store->progressObject), c.progress);
        EXPECT_EQ(Shown(store->lockedObj), c.locked);
    }
}

TEST_F(SecondStore, TheVideoButtonCountsWatchedVideosAndTheLastMakesTheSkinClaimable) {
    Open({Row(0, "Default"), Row(1, "AdsCount", 5, 0)});
    t->Store().SetInt("AdsWatchCount1", 2);
    Cell(1)->OnClick();
    EXPECT_EQ(store->watchAdButtonText->text(), "2 / 5");
    // Leaves one video to go: the reward raises the saved count from 4 to 5, the text becomes "5 /
    // 5" and the Buy button appears.
    t->Store().SetInt("AdsWatchCount1", 4);
    ads->rewardedReady = true;
    store->rvButton->click();
    ads->FinishRewardedVideo(true);
    t->app.runFrames(3);
    EXPECT_EQ(store->watchAdButtonText->text(), "5 / 5");
    EXPECT_FALSE(Shown(Cell(1)->select) && !Shown(Cell(1)->lockedObj)) << "cells do not show readiness";
    ASSERT_TRUE(Shown(store->buyButton));
    EXPECT_TRUE(store->buyButton->interactable()) << "a price of 0 is always covered";
    store->buyButton->click();
    EXPECT_TRUE(Owned(1));
    EXPECT_TRUE(Shown(store->useButton));
}

TEST_F(SecondStore, APriceSkinNotAffordableIgnoresBuyUntilTheBalanceCoversIt) {
    Open({Row(0, "Default"), Row(1, "Price", 0, 300)});
    GameCurrencyManager::SetCurrencyAmount(250);
    Cell(1)->OnClick();
    ASSERT_TRUE(store->buyButton->interactable());
    // Unlike in the first store, the button takes the press at 250 of 300 gems, so the refusal has
    // to come from the purchase step. Both the ownership and, later, the balance show whether it
    // held.
    store->buyButton->click();
    EXPECT_FALSE(Owned(1));
    GameCurrencyManager::SetCurrencyAmount(300);  // refreshes the open store
    store->buyButton->click();
    EXPECT_TRUE(Owned(1));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 0);
    EXPECT_EQ(store->currentCurrencyText->text(), "0");
}

TEST_F(SecondStore, TheSelectionIsKeptAndEnlargedAcrossOpenings) {
    Open({Row(0, "Default"), Row(1, "Default"), Row(2, "Default")});
    Cell(2)->OnClick();
    // The selected cell is scaled to 1.1 and the others stay at 1, so both values are checked to
    // see that the enlargement is on one cell only.
    EXPECT_EQ(Cell(2)->sceneObject().transform().localScale().x, 1.1f);
    EXPECT_EQ(Cell(0)->sceneObject().transform().localScale().x, 1.0f);
    store->OnExitButtonClick();
    store->sceneObject().setActive(true);
    t->app.runFrames(1);
    // The first store returns to the worn skin when reopened; this one keeps skin 2, although it
    // was only selected and never put on.
    EXPECT_EQ(skins->CurrentSelectedSkinIndex(), 2);
    EXPECT_TRUE(Shown(Cell(2)->select));
    EXPECT_FALSE(Shown(Cell(0)->select));
}

TEST_F(SecondStore, WhileClosedItFollowsNoChange) {
    Open({Row(0, "Default"), Row(1, "Price", 0, 100)});
    store->OnExitButtonClick();
    GameCurrencyManager::SetCurrencyAmount(777);
    Larkspan::EventCenter::PostEvent<OnProgressionSettingsUpdatedEvent>();
    // The balance did change to 777, but the closed store must not have written it. The different
    // amount 778 after reopening shows that the store follows changes again, and not that an
    // earlier one arrived late.
    EXPECT_NE(store->currentCurrencyText->text(), "777");
    store->sceneObject().setActive(true);
    GameCurrencyManager::SetCurrencyAmount(778);
    EXPECT_EQ(store->currentCurrencyText->text(), "778");
}

TEST_F(SecondStore, AStoreGoneWithItsSceneIsNoLongerTheInstance) {
    Open({Row(0, "Default")});
    ASSERT_EQ(SkinStore_new::instance, store);
    engine::Object::destroy(&store->sceneObject());
    // As with the first store, a frame passes before the static instance is expected to be null.
    t->app.runFrames(1);
    EXPECT_EQ(SkinStore_new::instance, nullptr);
}

TEST_F(SecondStore, ARebuildKeepsOtherContentAndDropsTheOldRows) {
    Open({Row(0, "Default"), Row(1, "Default"), Row(2, "Default"), Row(3, "Default")});
    // A child that the store did not make. Four skins give two rows, so after the rebuild the
    // content holds the header, two rows and the empty row, 4 in all. Clearing everything would
    // leave 3, and keeping the old rows would leave 7.
    engine::SceneObject::create("Header", store->scrollContent.get());
    Larkspan::EventCenter::PostEvent<OnProgressionSettingsUpdatedEvent>();
    EXPECT_EQ(store->containerList.size(), 2u);
    EXPECT_EQ(store->scrollContent->childCount(), 4) << "the header, two rows and the empty last row";
}

}  // namespace
