#include "online/leaderboard/LeaderboardPopup.h"

#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/save/SaveDataHelper.h"
#include "online/leaderboard/LeaderboardManager.h"
#include "online/profile/EditProfileManager.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/online/support/StepUntil.h"
#include "tests/support/LeaderboardServer.h"
#include "tests/support/UiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

using test_support::LeaderboardServer;
using Board = LeaderboardServer::Board;

// Plays the part of the screen that hosts the popup. Calls are only counted, so a test can tell an
// ignored click from a handled one.
struct ScreenServices : ILeaderboardScreenServices {
    int BestScore() const override { return best; }
    std::shared_ptr<const engine::Sprite> SkinIcon(int) const override { return icon; }
    void ShowForceChangeNamePopup() override { ++forcedNamePopups; }
    void CloseLeaderboard() override { ++closes; }
    // Opens nothing and keeps the callback, so that a test can later act as the editor and report
    // a new name.
    void OpenEditProfile(std::function<void(const std::string&, int)> onChanged) override { editor = std::move(onChanged); }
    int best = 0;
    int forcedNamePopups = 0;
    int closes = 0;
    std::shared_ptr<const engine::Sprite> icon = std::make_shared<engine::Sprite>();
    std::function<void(const std::string&, int)> editor;
};

// Images are compared by sprite name in these tests, so each sprite gets one that says which slot
// it was put in.
std::shared_ptr<const engine::Sprite> NamedSprite(const char* name) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    return sprite;
}

engine::Text* TextIn(engine::SceneObject* parent, const char* name) {
    return engine::testing::cornerPanel(name, parent, {0, 0}, {200, 60})->addComponent<engine::Text>();
}

// The parts of a row the cell draws on.
LeaderboardCell* MakeCell(engine::SceneObject* object) {
    // The handles are filled by hand because no prefab is loaded. Everything the row draws on has
    // to be set before it receives data.
    auto* cell = object->addComponent<LeaderboardCell>();
    cell->bg = engine::Handle<engine::Image>(object->addComponent<engine::Image>());
    cell->playerRank = engine::Handle<engine::Text>(TextIn(object, "Rank"));
    cell->playerName = engine::Handle<engine::Text>(TextIn(object, "Name"));
    cell->playerScore = engine::Handle<engine::Text>(TextIn(object, "Score"));
    cell->rankIcon = engine::Handle<engine::Image>(
        engine::testing::cornerPanel("RankIcon", object, {0, 0}, {60, 60})->addComponent<engine::Image>());
    // Index 0 belongs to rank 1, so the sprites stand in order of rank.
    cell->rankSprite = {NamedSprite("gold"), NamedSprite("silver"), NamedSprite("bronze")};
    cell->otherBG = NamedSprite("other");
    cell->myBG = NamedSprite("mine");
    cell->myBottomBG = NamedSprite("mine pinned");
    return cell;
}

// The services object is a member and is installed by pointer, so it has to stay alive for as long
// as the popup may call it.
struct LeaderboardPopupTest : ::testing::Test, engine::testing::UiFixture {
    LeaderboardServer server{"k1k2k3"};
    ScreenServices services;
    LeaderboardPopup* popup = nullptr;

    LeaderboardPopupTest() {
        Larkspan::testing::useTestEnvironment();
        server.pointEndpointsHere();
        engine::Settings::setString("ProfileName", "Ann");
        GlobalContext::CreateGlobalContext();
        Installed<ILeaderboardScreenServices>::Install(&services);
        // This number appears in a pinned row until the page's own data names the player.
        services.best = 36;
    }
    // Removes the pointer before the members are destroyed, so the global slot does not keep the
    // address of a dead object.
    ~LeaderboardPopupTest() override { Installed<ILeaderboardScreenServices>::Install(nullptr); }
    int Stage() const { return LeaderboardManager::StageNumber(); }

    engine::RecyclingListView* MakeList(engine::SceneObject* parent, const char* name) {
        engine::SceneObject* view = panel(name, {540, 960}, {960, 1000}, parent);
        view->addComponent<engine::Image>();
        view->addComponent<engine::RectMask>();
        auto* scroll = view->addComponent<engine::ScrollRect>();
        scroll->setHorizontal(false);
        engine::SceneObject* content = engine::SceneObject::create("Content", view);
        scroll->setContent(content->addComponent<engine::RectTransform>());
        engine::SceneObject* row = panel("Row", {0, 0}, {960, 140}, view);
        MakeCell(row);
        // The template is hidden because it serves only as the pattern from which the list makes
        // its visible rows.
        row->setActive(false);
        auto* list = view->addComponent<engine::RecyclingListView>();
        list->setRowTemplate(row);
        return list;
    }
    LeaderboardCell* MakeOwnCell(engine::SceneObject* parent, const char* name) {
        LeaderboardCell* cell = MakeCell(panel(name, {540, 300}, {960, 140}, parent));
        // Marks the row as the pinned one, which gives it a background different from that of the
        // player's row inside the list.
        cell->isSelfBottomBox = true;
        return cell;
    }
    // The popup as the hub holds it, opened.
    void Open() {
        engine::SceneObject* object = panel("LeaderboardPopup", {540, 960}, {1080, 1920});
        // Switched off before the component is added, so the popup is not active while its handles
        // are still empty. It is shown only after the last one is set.
        object->setActive(false);
        popup = object->addComponent<LeaderboardPopup>();
        engine::SceneObject* pagerObject = panel("Pager", {540, 960}, {1080, 1400}, object);
        auto* pager = pagerObject->addComponent<engine::ScrollRect>();
        pager->setVertical(false);
        // Three pages of 1080 make up the width of 3240, so the normalised scroll positions of the
        // pages are 0, 0.5 and 1.
        engine::SceneObject* pages = panel("Pages", {0, 0}, {3240, 1400}, pagerObject);
        pager->setContent(pages->getComponent<engine::RectTransform>());
        popup->pageScrollView = engine::Handle<engine::ScrollRect>(pager);
        popup->todayScrollView = engine::Handle<engine::RecyclingListView>(MakeList(pages, "Today"));
        popup->weekScrollView = engine::Handle<engine::RecyclingListView>(MakeList(pages, "Week"));
        popup->allTimeScrollView = engine::Handle<engine::RecyclingListView>(MakeList(pages, "AllTime"));
        popup->todayMyCell = engine::Handle<LeaderboardCell>(MakeOwnCell(object, "TodayMine"));
        popup->weekMyCell = engine::Handle<LeaderboardCell>(MakeOwnCell(object, "WeekMine"));
        popup->allTimeMyCell = engine::Handle<LeaderboardCell>(MakeOwnCell(object, "AllTimeMine"));
        popup->tabBar = engine::Handle<engine::SceneObject>(panel("TabBar", {200, 1700}, {300, 10}, object));
        // The start and end markers give the x positions between which the tab bar moves: 200 for
        // the first page and 880 for the last.
        popup->tabBarStart = engine::Handle<engine::SceneObject>(panel("TabStart", {200, 1700}, {1, 1}, object));
        popup->tabBarEnd = engine::Handle<engine::SceneObject>(panel("TabEnd", {880, 1700}, {1, 1}, object));
        popup->loading = engine::Handle<engine::SceneObject>(panel("Loading", {540, 960}, {100, 100}, object));
        popup->todayText = engine::Handle<engine::Text>(TextIn(object, "TodayLabel"));
        popup->weekText = engine::Handle<engine::Text>(TextIn(object, "WeekLabel"));
        popup->allTimeText = engine::Handle<engine::Text>(TextIn(object, "AllTimeLabel"));
        popup->Show();
        app.step();
    }
    bool Until(const std::function<bool()>& condition) { return Larkspan::testing::stepUntil(app, condition); }
    static std::vector<LeaderboardData> Items(const engine::RecyclingListView* list) {
        std::vector<LeaderboardData> items;
        // The list stores its items as std::any; the cast throws if an item has another type, so a
        // wrong type fails the test.
        for (std::size_t i = 0; i < list->itemCount(); ++i) items.push_back(std::any_cast<LeaderboardData>(list->item(i)));
        return items;
    }
    bool Loading() { return popup->loading->activeSelf(); }
    static std::string OwnTag(int picture = 4) {
        // A row belongs to the player when its udid equals the player's public id, so this tag is
        // what makes a seeded row the own one. The picture id is text, as in an uploaded tag.
        return R"({"udid":")" + LeaderboardHelper::OwnPublicPlayerId() + R"(","picid":")" + std::to_string(picture) + R"("})";
    }
};

TEST_F(LeaderboardPopupTest, TodayRanksTheRowsAndPinsThePlayersOwnRow) {
    // The rows are seeded out of order, so the ranks 1, 2 and 3 for 100, 50 and 3 have to come
    // from sorting. The row of the next stage has the highest score and would take rank 1 if the
    // stage were ignored.
    server.seed(Board::Daily, Stage(), "Amy", 3, R"({"udid":"p-amy","picid":"1"})");
    server.seed(Board::Daily, Stage(), "Zed", 100, R"({"udid":"p-zed","picid":"2"})");
    server.seed(Board::Daily, Stage(), "Me", 50, OwnTag());
    server.seed(Board::Daily, Stage() + 1, "Elsewhere", 999);
    Open();
    EXPECT_EQ(services.forcedNamePopups, 1) << "no name chosen yet";
    // The loading sign is already up after the first step, before the reply has been handled.
    EXPECT_TRUE(Loading());
    ASSERT_TRUE(Until([&] { return popup->todayScrollView->itemCount() == 3; }));
    EXPECT_FALSE(Loading());
    const auto items = Items(popup->todayScrollView.get());
    EXPECT_EQ(items[0].playerName, "Zed");
    EXPECT_EQ(items[0].rank, 1);
    EXPECT_EQ(items[0].profileIconId, 2);
    EXPECT_EQ(items[1].udid, LeaderboardHelper::OwnPublicPlayerId());
    EXPECT_EQ(items[1].rank, 2);
    EXPECT_EQ(items[2].playerName, "Amy");
    EXPECT_EQ(items[2].rank, 3);

    LeaderboardCell& mine = *popup->todayMyCell;
    EXPECT_EQ(mine.playerRank->text(), "2");
    // The server calls this row "Me", but the pinned copy takes its name from the local profile.
    // Its score of 50 comes from the reply and replaces the local best of 36.
    EXPECT_EQ(mine.playerName->text(), "Ann") << "the own row shows the local name";
    EXPECT_EQ(mine.playerScore->text(), "50");
    EXPECT_EQ(mine.bg->sprite()->name, "mine pinned");
    for (LeaderboardCell* other : {popup->weekMyCell.get(), popup->allTimeMyCell.get()}) {
        EXPECT_EQ(other->playerRank->text(), "-") << "until its page names the player";
        EXPECT_EQ(other->playerScore->text(), "36") << "the local best";
        EXPECT_FALSE(other->rankIcon->sceneObject().activeSelf());
    }
    // Opening the popup loads only the first page; the others wait until they are visited.
    EXPECT_EQ(server.downloads(Board::Weekly), 0u);
    EXPECT_EQ(server.downloads(Board::AllTime), 0u);

    // The list's rows draw the items: the top three with their sprites.
    app.runFrames(2);
    // The visible rows are created while frames run, so they are read only after the two frames
    // above.
    auto rows = popup->todayScrollView->visibleRows();
    ASSERT_EQ(rows.size(), 3u);
    auto* first = static_cast<LeaderboardCell*>(rows[0]);
    EXPECT_EQ(first->playerName->text(), "Zed");
    EXPECT_EQ(first->rankIcon->sprite()->name, "gold");
    EXPECT_EQ(first->bg->sprite()->name, "other");
    // Inside the list the player's row has the plain own background, unlike the pinned copy.
    EXPECT_EQ(static_cast<LeaderboardCell*>(rows[1])->bg->sprite()->name, "mine");
}

TEST_F(LeaderboardPopupTest, AWeekVisitAsksOnceAndRanksThePlayerOnThatPageOnly) {
    // The four scores from 100 down to 97 rank ahead of the player's 10, which gives rank 5, and
    // the row with 1 comes after it.
    for (int i = 0; i < 4; ++i) server.seed(Board::Weekly, Stage(), "P" + std::to_string(i), 100 - i);
    server.seed(Board::Weekly, Stage(), "Me", 10, OwnTag());
    server.seed(Board::Weekly, Stage(), "Last", 1);
    Open();
    // Lets the first page finish, so that the loading sign and requests seen later belong to the
    // week.
    ASSERT_TRUE(Until([&] { return !Loading(); }));
    // The second click comes before the first download has been answered and must not start
    // another.
    popup->OnClickWeek();
    popup->OnClickWeek();
    ASSERT_TRUE(Until([&] { return popup->weekScrollView->itemCount() == 6; }));
    // Extra frames give a duplicate request time to reach the server before the count is read.
    app.runFrames(5);
    EXPECT_EQ(server.downloads(Board::Weekly), 1u);
    EXPECT_EQ(popup->weekMyCell->playerRank->text(), "5");
    // The rank found on one page must not leak into the pinned rows of the others.
    EXPECT_EQ(popup->todayMyCell->playerRank->text(), "-");
    EXPECT_EQ(popup->allTimeMyCell->playerRank->text(), "-");
    EXPECT_EQ(popup->weekText->color(), popup->selectColor);
    EXPECT_EQ(popup->todayText->color(), engine::Color(1, 1, 1, 1));
}

TEST_F(LeaderboardPopupTest, RowsWithoutMetadataTakeTheOwnPictureAndNoOwner) {
    // One row has no tag and the other has the word null. Both must be treated alike, although the
    // parser gives no metadata for the first and an empty map for the second.
    server.seed(Board::Daily, Stage(), "A", 5);
    server.seed(Board::Daily, Stage(), "B", 4, "null");
    engine::Settings::setString("ProfileName", "Ann");
    Open();
    ASSERT_TRUE(Until([&] { return popup->todayScrollView->itemCount() == 2; }));
    for (const LeaderboardData& item : Items(popup->todayScrollView.get())) {
        EXPECT_EQ(item.profileIconId, EditProfileManager::Instance().ProfileGetPictureID());
        // The empty owner id does not match the player's public id, so these rows are not taken
        // for the player's own.
        EXPECT_EQ(item.udid, "");
    }
    EXPECT_EQ(popup->todayMyCell->playerRank->text(), "-") << "no row is the player's";
}

// A row whose picture id does not read is left out with an error line that quotes only the start
// of the value; the rows around it stay.
TEST_F(LeaderboardPopupTest, ARowThatDoesNotReadIsLeftOutAndItsValueIsNotLoggedWhole) {
    // Long enough that an error line quoting the whole value would break the 400-character limit
    // below by far.
    const std::string hostile(100000, 'h');
    server.seed(Board::Daily, Stage(), "A", 5, R"({"udid":"p-a","picid":"1"})");
    server.seed(Board::Daily, Stage(), "B", 4, R"({"udid":"p-b","picid":")" + hostile + R"("})");
    server.seed(Board::Daily, Stage(), "C", 3, R"({"udid":"p-c","picid":"2"})");
    engine::LogCapture log;
    Open();
    // Waits for the loading sign and not for a row count, because the number of rows is what is
    // being tested.
    ASSERT_TRUE(Until([&] { return !Loading(); }));
    std::vector<std::string> names;
    for (const LeaderboardData& item : Items(popup->todayScrollView.get())) names.push_back(item.playerName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
    // Exactly one error line: the bad row is reported once and its neighbours are not.
    EXPECT_EQ(log.count("Leaderboard Error: "), 1);
    for (const std::string& line : log.messages()) EXPECT_LT(line.size(), 400u) << line.substr(0, 200);
}

TEST_F(LeaderboardPopupTest, AFailedDownloadLeavesThePageEmptyAndTheDefaultRow) {
    server.failDownloads(Board::Daily);
    Open();
    // The loading sign has to go away on failure too, or this wait would run out.
    ASSERT_TRUE(Until([&] { return !Loading(); }));
    EXPECT_EQ(popup->todayScrollView->itemCount(), 0u);
    EXPECT_EQ(popup->todayMyCell->playerRank->text(), "-");
    // With no data for the page the pinned row keeps its dash and the local best of 36.
    EXPECT_EQ(popup->todayMyCell->playerScore->text(), "36");
}

TEST_F(LeaderboardPopupTest, AReplyAfterThePopupIsGoneIsDropped) {
    server.seed(Board::Daily, Stage(), "A", 5);
    Open();
    // The popup is destroyed while the download it started on opening is still pending, so the
    // reply arrives with its receiver gone.
    engine::Object::destroy(&popup->sceneObject());
    ASSERT_TRUE(Until([&] { return server.downloads(Board::Daily) == 1; }));
    // Once the server has seen the request, these frames let the reply be delivered. The test
    // passes if the run gets through them without touching the dead object.
    app.runFrames(30);
    SUCCEED() << "nothing touched the destroyed popup";
}

TEST_F(LeaderboardPopupTest, ExitWorksOnlyOnceANameWasChosen) {
    Open();
    // The first click has to be ignored because the flag is not yet stored. The second, after the
    // flag is set, must close exactly once, which shows that the popup reads the flag at each
    // click.
    popup->OnExitButtonClick();
    EXPECT_EQ(services.closes, 0);
    SaveDataHelper::Instance().SetBool("Has_Forced_Change_Name", true);
    popup->OnExitButtonClick();
    EXPECT_EQ(services.closes, 1);
}

TEST_F(LeaderboardPopupTest, ThePagerGlidesToTheChosenPageAndTheTabBarFollows) {
    Open();
    popup->OnClickAllTime();
    // The popup keeps isAutoCorrectPage set while it glides, so the positions are checked only
    // when it has dropped. The limit of 600 stops the test from hanging if the glide does not end.
    ASSERT_TRUE(app.runUntil([&] { return !popup->isAutoCorrectPage; }, 600));
    EXPECT_NEAR(popup->pageScrollView->horizontalNormalizedPosition(), 1.0f, 0.001f);
    const float barX = popup->tabBar->transform().localPosition().x;
    // On the last page the bar has to rest on the end marker, to within one unit.
    EXPECT_NEAR(barX, popup->tabBarEnd->transform().localPosition().x, 1.0f);
    popup->OnClickWeek();
    ASSERT_TRUE(app.runUntil([&] { return !popup->isAutoCorrectPage; }, 600));
    // Gliding back from the last page must stop at the middle one, not run on to the first.
    EXPECT_NEAR(popup->pageScrollView->horizontalNormalizedPosition(), 0.5f, 0.001f);
}

TEST_F(LeaderboardPopupTest, ANameSavedFromTheOwnRowReachesEveryOwnRow) {
    // Set before opening, so the forced name popup stays away and its counter remains 0.
    SaveDataHelper::Instance().SetBool("Has_Forced_Change_Name", true);
    Open();
    EXPECT_EQ(services.forcedNamePopups, 0);
    popup->todayMyCell->OnClickPlayerProfile();
    // Fatal on purpose: calling an empty std::function on the next line would throw.
    ASSERT_TRUE(services.editor);
    services.editor("Bo", 0);
    EXPECT_EQ(EditProfileManager::Instance().ProfileGetPlayerName(), "Bo");
    // The click came from one pinned row, but the new name has to be saved to the profile and
    // drawn in all three.
    for (LeaderboardCell* own : {popup->todayMyCell.get(), popup->weekMyCell.get(), popup->allTimeMyCell.get()})
        EXPECT_EQ(own->playerName->text(), "Bo");
}

TEST(LeaderboardCellTest, RanksShowTheirSpritesOrADash) {
    engine::testing::UiFixture ui;
    Larkspan::testing::UseEnvironment();
    LeaderboardCell* cell = MakeCell(ui.panel("Row", {540, 960}, {960, 140}));
    struct Case {
        int rank;
        const char* text;
        const char* sprite;  // none: the icon is hidden
    };
    // Rank 0 stands for unranked and shows a dash. Ranks 1 to 3 show number and sprite together,
    // and 4 is the first rank with a number alone. The same cell is reused throughout, so rank 4
    // also proves that the icon of rank 3 is hidden again.
    for (const Case& c : {Case{0, "-", nullptr}, Case{1, "1", "gold"}, Case{2, "2", "silver"}, Case{3, "3", "bronze"},
                          Case{4, "4", nullptr}}) {
        SCOPED_TRACE(c.rank);
        cell->UpdateItemData(LeaderboardData("p-other", c.rank, 0, 7, "Zed"));
        EXPECT_EQ(cell->playerRank->text(), c.text);
        EXPECT_EQ(cell->rankIcon->sceneObject().activeSelf(), c.sprite != nullptr);
        if (c.sprite) {
            EXPECT_EQ(cell->rankIcon->sprite()->name, c.sprite);
        }
        EXPECT_FALSE(cell->CheckIsPlayer());
    }
    EXPECT_EQ(LeaderboardCell::stringFilter("120"), 120);
    // Text that is not wholly a number gives 0; the digits before or around the stray sign are not
    // salvaged.
    EXPECT_EQ(LeaderboardCell::stringFilter("12-0"), 0);
    EXPECT_EQ(LeaderboardCell::InvalidChars.size(), 30u);
}

TEST(LeaderboardCellTest, TheCommunityLookColoursThePodiumAndDashesAnUnrankedRow) {
    engine::testing::UiFixture ui;
    Larkspan::testing::UseEnvironment();
    LeaderboardCell* cell = MakeCell(ui.panel("Row", {540, 960}, {960, 140}));
    // Switches the row to its other look, which takes backgrounds and text colours from the event
    // tables set below. Each table has three entries, with index 0 for rank 1.
    cell->IsCommunityEventCell = true;
    cell->stacksText = engine::Handle<engine::Text>(TextIn(&cell->sceneObject(), "Stacks"));
    cell->communityEventRankBGs = {NamedSprite("event gold"), NamedSprite("event silver"), NamedSprite("event bronze")};
    cell->communityEventSelfRankBGs = {NamedSprite("mine gold"), NamedSprite("mine silver"), NamedSprite("mine bronze")};
    cell->communityEventRankTextColors = {engine::Color32(255, 0, 0, 255), engine::Color32(0, 255, 0, 255),
                                          engine::Color32(0, 0, 255, 255)};
    const engine::Color podiumScore(251 / 255.0f, 1, 112 / 255.0f, 1);

    // This call takes the std::any that a list hands to its rows. Rank 2 uses index 1 of each
    // table, so the background is silver and the rank text green, with 255 becoming 1 in the float
    // colour.
    cell->updateItemData(std::any(LeaderboardData("p-other", 2, 0, 70, "Zed")));
    EXPECT_EQ(cell->bg->sprite()->name, "event silver");
    EXPECT_EQ(cell->playerRank->color(), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(cell->playerScore->color(), podiumScore);
    EXPECT_EQ(cell->stacksText->color(), podiumScore);
    EXPECT_EQ(cell->rankIcon->sprite()->name, "silver");

    // The same cell now receives an unranked entry, so everything the podium changed has to be
    // undone: the icon is hidden and the background returns to the ordinary one.
    cell->updateItemData(std::any(LeaderboardData("p-other", 0, 0, 70, "Zed")));
    EXPECT_EQ(cell->playerRank->text(), "-");
    EXPECT_EQ(cell->playerScore->text(), "-") << "no rank, no score shown";
    EXPECT_FALSE(cell->rankIcon->sceneObject().activeSelf());
    EXPECT_EQ(cell->bg->sprite()->name, "other");

    cell->isSelfBottomBox = true;
    // For the player's own pinned row the background comes from the own-row table even though the
    // plain look would use the pinned sprite. The rank text turns white and ignores the red that
    // the colour table holds for rank 1.
    cell->updateItemData(std::any(LeaderboardData(LeaderboardHelper::OwnPublicPlayerId(), 1, 0, 90, "Me")));
    EXPECT_EQ(cell->bg->sprite()->name, "mine gold");
    EXPECT_EQ(cell->playerRank->color(), engine::Color(1, 1, 1, 1));
    EXPECT_EQ(cell->playerName->color(), engine::Color(76 / 255.0f, 49 / 255.0f, 158 / 255.0f, 1));
}

}  // namespace
}  // namespace Larkspan
