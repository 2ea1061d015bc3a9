/*
 * These tests drive ProgressionManager through its public calls and check what it leaves in the
 * save data, the wallet, the event cache and the posted events. Most of them go through SkinWorld:
 * Start puts a made-up flight table in force, starts the manager, then merges a list of skins, so
 * a skin's rules come from its table row and its looks from its record. A row and a record are
 * joined by id alone, and many cases turn on one being there without the other. Progress counters
 * and skin flags are written straight into the store under their key names, then an update call
 * makes the manager read them. The last tests load the list from content files by key instead,
 * stepping frames until the callback runs.
 */
#include "game/meta/ProgressionManager.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "engine/assets/Assets.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "framework/core/GlobalContext.h"
#include "game/core/AddressableLoadManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using game_testing::FlightRow;
using game_testing::Skin;
using Cells = std::map<std::string, std::string>;

// Builds one table row as text, key first. Key 3 with RequirementType Level gives
// "pk_id=3;RequirementType=Level;". Nothing is escaped, so values must hold no semicolon or equals
// sign. A column left out of the cells is absent from the row, which several tests rely on.
FlightRow Customization(const std::string& key, const Cells& cells) {
    std::string text = "pk_id=" + key + ";";
    for (const auto& [column, value] : cells) text += column + "=" + value + ";";
    return {ProgressionManager::CUSTOMIZATION_TABLE, text};
}

// A switch is a row with a single value column. The value is passed on as written, and the tests
// turn switches on with both "1" and "True".
FlightRow Switch(const std::string& table, const std::string& key, const std::string& value) {
    return {table, "pk_id=" + key + ";value=" + value + ";"};
}

// The result of fromParts is dereferenced unchecked, so the parts must form a real date. Months
// count from 1.
engine::DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *engine::DateTime::fromParts(y, mo, d, h, mi, s, 0, engine::DateTimeKind::Utc);
}

// A fresh process with the skin manager; one at a time.
struct SkinWorld {
    // The app lives as long as the struct, so Store() already works before Start. Tests use that
    // to seed saved data which the start-up is to find.
    game_testing::GameTestApp t;
    // Null until Start or the test itself creates the component. The scene object holds the
    // component; this is only a way to reach it.
    ProgressionManager* skins = nullptr;

    // The table and switches in force, the manager started as the start-up does, then the list.
    void Start(std::vector<FlightRow> rows, std::vector<std::shared_ptr<Progression>> list) {
        // The order matters. The table must be in force before Init, and the clock must be set for
        // Init to count the playing day. The list comes last because the merge sets the first
        // ready flags and pays compensation from the rows and saved flags it finds.
        game_testing::UseBuiltInFlight(rows);
        Larkspan::GlobalContext::CreateGlobalContext();
        game_testing::SyncServerClock(Utc(2026, 3, 6, 12));
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        skins->Init();
        game_testing::UseBuiltInSkins(*skins, std::move(list));
    }
    Larkspan::SaveDataHelper& Store() { return t.Store(); }
    bool Ready(int id) { return skins->CheckReadyState(id); }
    bool Owned(int id) { return skins->CheckUnlockState(id); }
    std::vector<int> Order() {
        std::vector<int> ids;
        for (const ProgressionSetting& s : skins->OrderedProgressionSettings()) ids.push_back(s.Id);
        return ids;
    }
    // Gives the cached events of one name in the order they were logged. The list is a copy taken
    // at the call, so ask again after a further action.
    std::vector<Larkspan::HalcyonHelper::CacheData> Events(const std::string& name) {
        std::vector<Larkspan::HalcyonHelper::CacheData> logs;
        for (const auto& log : Larkspan::HalcyonHelper::Instance().CachedEvents())
            if (log.eventName == name) logs.push_back(log);
        return logs;
    }
};

// The test framework builds a new fixture for each test, so no manager or saved flag carries over.
// Tests that need several worlds use TEST with a SkinWorld inside the loop, where one is gone
// before the next is made.
struct ProgressionManagerTest : ::testing::Test, SkinWorld {};

// -- The catalogue ----------------------------------------------------------------------------------

TEST_F(ProgressionManagerTest, TheCatalogueIsSortedByTheTableWithUnlistedSkinsLastInArrivalOrder) {
    Start({Customization("0", {{"RequirementType", "Default"}, {"SortOrder", "5"}}),
           Customization("1", {{"RequirementType", "Default"}, {"SortOrder", "2"}}),
           Customization("2", {{"RequirementType", "Default"}}),
           Customization("3", {{"RequirementType", "Default"}, {"SortOrder", "2"}}),
           Customization("4", {{"RequirementType", "Default"}, {"SortOrder", "-1"}})},
          {Skin(0, "A"), Skin(1, "B"), Skin(2, "C"), Skin(9, "NoRow"), Skin(3, "D"), Skin(4, "E")});
    // Skin 4 leads with -1. Skins 1 and 3 tie on 2 and keep their arrival order, then comes 0 with
    // 5. Skin 2 has a row without SortOrder and 9 has no row at all; both count as unlisted and
    // follow as they arrived.
    EXPECT_EQ(Order(), (std::vector<int>{4, 1, 3, 0, 2, 9}));
    EXPECT_EQ(skins->ProgressionSettings().size(), 6u);
}

TEST_F(ProgressionManagerTest, TheFirstRecordOfAnIdStaysWhicheverArrivesFirst) {
    Start({Customization("0", {{"RequirementType", "Default"}})}, {});
    std::vector<std::shared_ptr<Progression>> downloaded{Skin(7, "Downloaded seven"), Skin(8, "Downloaded eight")};
    skins->InitData(&downloaded);
    // Id 7 is now offered a second time, by the other source. The merge adds 0 and leaves the
    // record of 7 alone.
    game_testing::UseBuiltInSkins(*skins, {Skin(0, "Ball"), Skin(7, "Built-in seven")});
    EXPECT_EQ(skins->GetProgressionSetting(7)->NameKey, "Downloaded seven") << "the download came first";
    std::vector<std::shared_ptr<Progression>> again{Skin(0, "Downloaded ball")};
    skins->InitData(&again);
    EXPECT_EQ(skins->GetProgressionSetting(0)->NameKey, "Ball") << "the built-in one came first";
    // Five records were offered under three ids: 7, 8 and 0.
    EXPECT_EQ(skins->ProgressionSettings().size(), 3u) << "the catalogue never shrinks or doubles";
}

TEST_F(ProgressionManagerTest, AMergePostsOnceAndADownloadReportMarksTheRemoteRecordsLoaded) {
    Start({}, {Skin(0, "Ball")});
    // The counters are made after Start, so the posts of the start-up are not in them.
    game_testing::PostCounter<OnProgressionSettingsUpdatedEvent> updates;
    game_testing::PostCounter<OnLoadCloudProgressEvent> cloud;
    EXPECT_TRUE(skins->IsLoadedRemoteProgression) << "the start-up's run had nothing to fetch";
    // The flag is put back by hand; otherwise the merge without a download could not be seen to
    // leave it alone.
    skins->IsLoadedRemoteProgression = false;
    // A null pointer means a merge with no download behind it. It posts the settings update but
    // neither the cloud event nor the loaded flag.
    skins->InitData(nullptr);
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(cloud.count, 0);
    EXPECT_FALSE(skins->IsLoadedRemoteProgression);
    std::vector<std::shared_ptr<Progression>> none;
    skins->InitData(&none);
    EXPECT_EQ(updates.count, 2);
    EXPECT_EQ(cloud.count, 1) << "an empty download counts";
    EXPECT_TRUE(skins->IsLoadedRemoteProgression);
}

TEST_F(ProgressionManagerTest, LookupsFallBackToTheFirstBuiltInSkin) {
    // Rows 5 and 6 claim the same UnlockOrder, and row 8 never gets a skin, so position 2 is
    // contested and position 3 leads to nothing.
    Start({Customization("5", {{"UnlockOrder", "2"}}), Customization("6", {{"UnlockOrder", "2"}}),
           Customization("7", {{"UnlockOrder", "1"}}), Customization("8", {{"UnlockOrder", "3"}})},
          {});
    EXPECT_EQ(skins->GetProgressionSetting(5), nullptr) << "nothing before the list";
    EXPECT_EQ(skins->GetSkinIcon(5), nullptr);
    auto first = Skin(5, "First");
    first->progressionSetting->Icon = engine::Sprite::makeShape("icon", engine::Sprite::Shape::Ellipse, {8, 8});
    game_testing::UseBuiltInSkins(*skins, {first, Skin(6, "Second"), Skin(7, "Third")});
    // The fallback hides unknown ids: a caller that must know whether an id exists has to ask
    // IsSkinExist, since a non-null result here proves nothing.
    EXPECT_EQ(skins->GetProgressionSetting(99)->NameKey, "First");
    EXPECT_EQ(skins->GetSkinIcon(99), first->progressionSetting->Icon);
    // Skin 6 is known but has no icon, so the answer is null. The first skin's icon stands in for
    // an unknown id, not for an absent picture.
    EXPECT_EQ(skins->GetSkinIcon(6), nullptr);
    EXPECT_TRUE(skins->IsSkinExist(6));
    EXPECT_FALSE(skins->IsSkinExist(8));
    EXPECT_EQ(skins->GetUnlockOrderSkinByIndex(1)->Id, 7);
    EXPECT_EQ(skins->GetUnlockOrderSkinByIndex(2)->Id, 5) << "the first row keeps a position";
    EXPECT_EQ(skins->GetUnlockOrderSkinByIndex(3), nullptr) << "skin 8 is not in the catalogue";
    EXPECT_EQ(skins->GetUnlockOrderSkinByIndex(0), nullptr);
}

// -- Ready rules ------------------------------------------------------------------------------------

TEST(ProgressionManagerRules, EachKindBecomesReadyByItsOwnCounter) {
    struct Case {
        const char* kind;
        // Each pair writes the saved counter one short of the requirement and then exactly at it,
        // so the comparison is checked at its edge: 4 and 5 for the counters, 79 and 80 for the
        // price.
        std::function<void(Larkspan::SaveDataHelper&)> below, reached;
        bool newUi = false;
    };
    // The ad counter carries the skin's id in its key; the others are shared by all skins. In the
    // fourth case User_Level is 50 while the skin is still not ready at 4, so with the new UI only
    // CurrentLevelLockSkinProgress decides. Price goes by the Price cell and ignores
    // RequirementValue.
    const Case cases[] = {
        {"AdsCount", [](auto& s) { s.SetInt("AdsWatchCount3", 4); }, [](auto& s) { s.SetInt("AdsWatchCount3", 5); }},
        {"Level", [](auto& s) { s.SetInt("User_Level", 4); }, [](auto& s) { s.SetInt("User_Level", 5); }},
        {"LevelCount", [](auto& s) { s.SetInt("User_Level", 4); }, [](auto& s) { s.SetInt("User_Level", 5); }},
        {"Level", [](auto& s) { s.SetInt("CurrentLevelLockSkinProgress", 4); s.SetInt("User_Level", 50); },
         [](auto& s) { s.SetInt("CurrentLevelLockSkinProgress", 5); }, true},
        {"LevelCount", [](auto& s) { s.SetInt("CurrentLevelLockSkinProgress", 4); },
         [](auto& s) { s.SetInt("CurrentLevelLockSkinProgress", 5); }, true},
        {"DailyLevelCount", [](auto& s) { s.SetInt("LevelCompleteCountDaily", 4); },
         [](auto& s) { s.SetInt("LevelCompleteCountDaily", 5); }},
        {"ConsecutiveDays", [](auto& s) { s.SetInt("PLAY_DAY_COUNT", 4); }, [](auto& s) { s.SetInt("PLAY_DAY_COUNT", 5); }},
        {"Score", [](auto& s) { s.SetInt("playerBestScore", 4); }, [](auto& s) { s.SetInt("playerBestScore", 5); }},
        {"Price", [](auto&) { GameCurrencyManager::SetCurrencyAmount(79); },
         [](auto&) { GameCurrencyManager::SetCurrencyAmount(80); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.newUi ? " with the new UI" : ""));
        SkinWorld w;
        // This must be a reference: the pointer is still null here, and Start fills it in later. A
        // copy would stay null.
        auto& skins = w.skins;
        std::vector<FlightRow> rows{Customization("3", {{"RequirementType", c.kind}, {"RequirementValue", "5"}, {"Price", "80"}})};
        if (c.newUi) rows.push_back(Switch("EnableFeatures", "EnableNewUi", "True"));
        w.Start(rows, {Skin(3, "Three")});
        // Writing a counter changes no flag by itself; the update call that follows is what reads
        // it.
        c.below(w.Store());
        skins->UpdateAllReadyState();
        EXPECT_FALSE(w.Ready(3));
        c.reached(w.Store());
        skins->UpdateAllReadyState();
        EXPECT_TRUE(w.Ready(3));
        c.below(w.Store());
        skins->UpdateReadyState(3);
        EXPECT_FALSE(w.Ready(3)) << "a ready flag falls back until the skin is owned";
        // The flag has just fallen back, and UnlockSkin works only on a ready skin, so it is
        // raised again first. After that the counter drops once more to show that ownership pins
        // both flags.
        c.reached(w.Store());
        skins->UpdateReadyState(3);
        skins->UnlockSkin(3);
        c.below(w.Store());
        skins->UpdateAllReadyState();
        EXPECT_TRUE(w.Ready(3) && w.Owned(3)) << "an owned skin keeps its flags";
    }
}

TEST_F(ProgressionManagerTest, SkinsOfKindsWithoutARuleAreNeverReady) {
    Start({Customization("1", {{"RequirementType", "Event"}}), Customization("2", {{"RequirementType", "EventTool"}}),
           Customization("3", {{"RequirementType", "None"}}), Customization("4", {{"RequirementType", "Gold"}}),
           Customization("5", {})},
          {Skin(1, "A"), Skin(2, "B"), Skin(3, "C"), Skin(4, "D"), Skin(5, "E")});
    // A level this high would meet any level rule. "Gold" is no known kind and row 5 names none.
    // GetRequirement reads such rows as Default, so a ready pass that used it would make skins 4
    // and 5 ready.
    Store().SetInt("User_Level", 1000);
    skins->UpdateAllReadyState();
    for (int id : {1, 2, 3, 4, 5}) EXPECT_FALSE(Ready(id)) << id;
}

TEST_F(ProgressionManagerTest, TheDefaultSkinIsOwnedAtTheFirstPassWithoutAnUnlockEvent) {
    Start({Customization("0", {{"RequirementType", "Default"}}), Customization("4", {{"RequirementType", "Default"}})},
          {Skin(0, "Ball"), Skin(4, "Free")});
    // No update call is needed here: the merge inside Start has already run a pass.
    EXPECT_TRUE(Ready(0) && Owned(0));
    EXPECT_TRUE(Ready(4));
    EXPECT_FALSE(Owned(4)) << "a free skin other than 0 waits to be unlocked";
    EXPECT_TRUE(Events("Skin_Unlocked").empty());
    // A regular unlock is what logs the event. The id is logged as text, not as a number.
    skins->UnlockSkin(4);
    ASSERT_EQ(Events("Skin_Unlocked").size(), 1u);
    EXPECT_EQ(Events("Skin_Unlocked")[0].eventData->at("skin_id"), "4");
}

TEST_F(ProgressionManagerTest, UpdateReadyStateReachesRowsOutsideTheCatalogue) {
    Start({Customization("6", {{"RequirementType", "Score"}, {"RequirementValue", "10"}})}, {Skin(0, "Ball")});
    Store().SetInt("playerBestScore", 10);
    skins->UpdateAllReadyState();
    EXPECT_FALSE(Ready(6)) << "the pass walks the catalogue";
    // This call goes by the row of the given id, so it works for skin 6, which has a row but no
    // record in the catalogue.
    skins->UpdateReadyState(6);
    EXPECT_TRUE(Ready(6));
}

TEST(ProgressionManagerRules, LevelSkinsCountAsLevelCountSkinsOnlyWithTheNewUi) {
    for (bool newUi : {false, true}) {
        SCOPED_TRACE(newUi ? "new UI" : "old UI");
        SkinWorld w;
        auto& skins = w.skins;
        std::vector<FlightRow> rows{Customization("2", {{"RequirementType", "Level"}, {"RequirementValue", "3"}}),
                                    Customization("3", {{"RequirementType", "LevelCount"}, {"RequirementValue", "6"}})};
        if (newUi) rows.push_back(Switch("EnableFeatures", "EnableNewUi", "1"));
        w.Start(rows, {Skin(2, "Two"), Skin(3, "Three")});
        // The Level skin changes its answer with the switch, while the LevelCount skin is true
        // under both.
        EXPECT_EQ(skins->CheckIsLevelCountSkin(2), newUi);
        EXPECT_TRUE(skins->CheckIsLevelCountSkin(3));
        EXPECT_FALSE(skins->CheckIsLevelCountSkin(9));
        int id = 0;
        std::optional<ProgressionInfo> next = skins->GetNextLevelProgressionKey(id);
        ASSERT_TRUE(next);
        // With the old UI row 2 is passed over because Level does not count, which leaves 3. With
        // the new UI both rows count and the first in the table wins, so the answer is 2.
        EXPECT_EQ(id, newUi ? 2 : 3);
        EXPECT_EQ(next->Requirement, newUi ? UnlockRequirement::Level : UnlockRequirement::LevelCount)
            << "the information keeps the strict kind";
    }
}

// -- Grants, purchase, compensation ---------------------------------------------------------------

TEST_F(ProgressionManagerTest, GrantsNeedARowAndUnlocksNeedTheReadyFlag) {
    // Skin 8 has a kind that no counter makes ready, so only the grants below can change its
    // flags. Skin 9 has a record and no row.
    Start({Customization("8", {{"RequirementType", "Event"}})}, {Skin(0, "Ball"), Skin(8, "Reward"), Skin(9, "NoRow")});
    skins->UnlockSkin(8);
    EXPECT_FALSE(Owned(8)) << "not ready";
    skins->SkinReady(9);
    EXPECT_FALSE(Ready(9)) << "no row";
    // SetSkinReady writes the flag without looking for a row, unlike SkinReady just above. That
    // gives skin 9 the flag and shows that UnlockSkin checks the row on its own account.
    skins->SetSkinReady(9);
    skins->UnlockSkin(9);
    EXPECT_TRUE(Ready(9));
    EXPECT_FALSE(Owned(9)) << "an unlock needs the row too";
    skins->SkinReady(8);
    skins->UnlockSkin(8);
    EXPECT_TRUE(Owned(8));
    // Skin 8 is the one counted. Skin 0 is in the catalogue, but it has no row in this test and
    // adds nothing.
    EXPECT_EQ(skins->GetCurrentUnlockCount(), 1);
    skins->RemoveSkin(8);
    EXPECT_FALSE(Owned(8));
}

TEST_F(ProgressionManagerTest, DebugGrantsReachEveryRow) {
    // The list is empty on purpose: the debug calls walk the table rows, not the catalogue.
    Start({Customization("1", {{"RequirementType", "Event"}}), Customization("2", {{"RequirementType", "Price"}})}, {});
    skins->AllSkinUnlock();
    EXPECT_FALSE(Owned(1)) << "only ready skins";
    skins->AllSkinReady();
    skins->AllSkinUnlock();
    EXPECT_TRUE(Owned(1) && Owned(2));
    EXPECT_TRUE(Events("Skin_Unlocked").empty()) << "the debug unlock logs nothing";
}

struct BuyCase {
    int balance;
    int price;  // the call's price; 0 charges the row's 1200
    bool bought;
    // The price in force for the call. In a refused purchase nothing is taken, yet this is still
    // the value logged.
    int charged;
};

TEST(ProgressionManagerRules, BuyingChargesThePriceOrRefusesWithTooFewGems) {
    // Each price is tried with exactly enough gems and with one too few. The last case has far
    // more than needed and must lose only 375, leaving 4625.
    const BuyCase cases[] = {{1200, 0, true, 1200}, {1199, 0, false, 1200}, {375, 375, true, 375},
                             {374, 375, false, 375}, {5000, 375, true, 375}};
    for (const BuyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " gems, price " + std::to_string(c.price));
        SkinWorld w;
        auto& skins = w.skins;
        w.Start({Customization("5", {{"RequirementType", "Price"}, {"Price", "1200"}})}, {Skin(5, "Gem")});
        skins->SetSkinReady(5);
        GameCurrencyManager::SetCurrencyAmount(c.balance);
        // Made after the balance is set, so that change is not recorded and the only post can come
        // from the purchase.
        game_testing::PostRecorder<CurrencyAmountChangeEvent> wallet;
        std::vector<bool> answers;
        skins->BuySkin(5, [&](bool ok) { answers.push_back(ok); }, c.price);
        // Comparing the whole list checks that the callback ran exactly once as well as what it
        // said.
        EXPECT_EQ(answers, std::vector<bool>{c.bought});
        EXPECT_EQ(w.Owned(5), c.bought);
        EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), c.bought ? c.balance - c.charged : c.balance);
        // A refusal must leave the wallet silent. The assertion also guards the index below.
        ASSERT_EQ(wallet.posted.size(), c.bought ? 1u : 0u);
        if (c.bought) {
            EXPECT_EQ(wallet.posted[0].DeltaAmount, -c.charged);
        }
        auto logs = w.Events("Soft_Currency_Purchase");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].eventData->at("state"), c.bought ? "success" : "fail");
        EXPECT_EQ(logs[0].eventData->at("value"), std::to_string(c.charged));
        EXPECT_EQ(logs[0].eventData->at("item_id"), "5");
    }
}

TEST_F(ProgressionManagerTest, ASkinThatIsNotReadyOrHasNoRowIsNotSoldAndNotAnswered) {
    Start({Customization("5", {{"RequirementType", "Price"}, {"Price", "100"}})}, {Skin(5, "Gem"), Skin(6, "NoRow")});
    GameCurrencyManager::SetCurrencyAmount(50);
    int answers = 0;
    // With 50 gems against a price of 100 the skin never became ready. That is not the same as a
    // refusal for too few gems, which answers false: here the callback does not run at all, so a
    // caller must not wait for it.
    skins->BuySkin(5, [&](bool) { ++answers; });
    // The flag is raised so that only the absent row can stop this purchase.
    skins->SetSkinReady(6);
    skins->BuySkin(6, [&](bool) { ++answers; });
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(Events("Soft_Currency_Purchase").empty());
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 50);
}

TEST_F(ProgressionManagerTest, ANegativePriceSellsForNothingInsteadOfPayingOut) {
    Start({Customization("5", {{"RequirementType", "Price"}, {"Price", "-300"}})}, {Skin(5, "Gem")});
    GameCurrencyManager::SetCurrencyAmount(10);
    // Any balance covers -300, so the pass makes the skin ready. The charge is held at zero: 10
    // gems stay 10 and do not become 310.
    skins->UpdateAllReadyState();
    bool bought = false;
    skins->BuySkin(5, [&](bool ok) { bought = ok; });
    EXPECT_TRUE(bought);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 10);
}

struct WithdrawnSkins : SkinWorld {
    void StartWithdrawn(const std::string& enabled, const std::string& compensationValue = "") {
        // Skin 4 is withdrawn by its Enable cell and skin 5 by having none; skin 6 stays on offer.
        // Skin 4 is bought with gems and 5 is earned by ads, so the two ways of working out a
        // compensation both come up.
        std::vector<FlightRow> rows{
            Customization("0", {{"RequirementType", "Default"}, {"Enable", "1"}}),
            Customization("4", {{"RequirementType", "Price"}, {"Price", "1200"}, {"Enable", "0"}}),
            Customization("5", {{"RequirementType", "AdsCount"}, {"RequirementValue", "3"}}),
            Customization("6", {{"RequirementType", "AdsCount"}, {"Enable", "1"}}),
            Switch("EnableFeatures", "ebableSkinDisabledCompensation", enabled)};
        if (!compensationValue.empty()) rows.push_back(Switch("GameConfig", "SkinDisableCompensation", compensationValue));
        // The flags, choices and balance go in before Start because compensation runs during the
        // merge. Written afterwards, they would come too late for it.
        for (int id : {4, 5, 6}) {
            Store().SetBool("SkinUnlockReady" + std::to_string(id), true);
            Store().SetBool("SkinUnlockState" + std::to_string(id), true);
        }
        Store().SetInt("CurrentSelectedSkinId", 6);
        Store().SetInt("CurrentUsedSkinId", 6);
        GameCurrencyManager::SetCurrencyAmount(100);
        Start(rows, {Skin(0, "Ball"), Skin(4, "Gem"), Skin(5, "Video"), Skin(6, "Kept")});
    }
};

struct Compensation : ::testing::Test, WithdrawnSkins {};

TEST_F(Compensation, WithdrawnOwnedSkinsArePaidBackOnceAndUndressed) {
    StartWithdrawn("1");
    // Skin 4 returns its price of 1200. Skin 5 has none to return and brings the flat amount, 500
    // when the table sets no other. The total is 1800.
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 100 + 1200 + 500) << "the price, then the flat compensation";
    for (int id : {4, 5}) EXPECT_FALSE(Ready(id) || Owned(id)) << id;
    EXPECT_TRUE(Owned(6));
    // Both choices go to 0 although the chosen skin 6 is still owned, so a compensation run resets
    // the choice whatever was worn.
    EXPECT_EQ(Store().GetInt("CurrentSelectedSkinId", -1), 0);
    EXPECT_EQ(Store().GetInt("CurrentUsedSkinId", -1), 0);
    // A second merge finds skins 4 and 5 no longer owned, so there is nothing left to pay for.
    skins->InitData(nullptr);
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 1800) << "paid once";
}

TEST(ProgressionManagerRules, TheFlatCompensationComesFromTheTableAndANegativeOneIsRefused) {
    // With 40 the balance ends at 100 + 1200 + 40 = 1340. With -40 the value is dropped for the
    // default of 500, giving 1800, instead of taking gems away.
    for (auto [value, paid] : {std::pair{"40", 40}, std::pair{"-40", 500}}) {
        SCOPED_TRACE(value);
        WithdrawnSkins w;
        w.StartWithdrawn("1", value);
        EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 100 + 1200 + paid);
    }
}

TEST_F(Compensation, NothingHappensWithTheSwitchOff) {
    StartWithdrawn("0");
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 100);
    EXPECT_TRUE(Owned(4) && Owned(5));
    EXPECT_EQ(Store().GetInt("CurrentSelectedSkinId", -1), 6);
}

TEST_F(ProgressionManagerTest, WithoutTheTableNothingIsCompensated) {
    // Skin 4 is owned but has no row, and a skin without a row is reported as not enabled. If an
    // absent table were read that way, every owned skin would be taken back, so the run must not
    // start without one.
    Store().SetBool("SkinUnlockState4", true);
    GameCurrencyManager::SetCurrencyAmount(100);
    Start({Switch("EnableFeatures", "ebableSkinDisabledCompensation", "1")}, {Skin(0, "Ball"), Skin(4, "Gem")});
    EXPECT_TRUE(Owned(4));
    EXPECT_EQ(GameCurrencyManager::CurrencyAmount(), 100);
}

// -- Information for screens ------------------------------------------------------------------------

TEST(ProgressionManagerRules, ProgressInformationByKind) {
    struct Case {
        const char* kind;
        const char* requirementDescription;
        const char* progressionText;
        // Counter divided by requirement, not cut off at 1: ten daily levels of eight give 1.25.
        // Kinds without a counter give 0.
        float progression;
    };
    const Case cases[] = {
        {"Default", "DaysRequirement", "N/A", 0},
        {"AdsCount", "AdsCountRequirement", "2/8", 0.25f},
        {"Level", "LevelRequirement", "6/8", 0.75f},
        {"LevelCount", "LevelRequirement", "6/8", 0.75f},
        {"DailyLevelCount", "DailyLevelCountRequirement", "10/8", 1.25f},
        {"ConsecutiveDays", "DaysRequirement", "4/8", 0.5f},
        {"Score", "ScoreRequirement", "1/8", 0.125f},
        {"Price", "PriceRequirement", "", 0},
        {"Event", "EventRequirement", "", 0},
        {"EventTool", "EventTool", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SkinWorld w;
        auto& skins = w.skins;
        auto skin = Skin(3, "Comet");
        // The record starts with one sentence key, yet kinds such as AdsCount and Score must
        // answer with their own.
        skin->progressionSetting->DescriptionKey = UnlockRequirementLocalizationKey::DaysRequirement;
        w.Start({Customization("3", {{"RequirementType", c.kind}, {"RequirementValue", "8"}, {"Price", "450"}, {"Rarity", "2"}})},
                {Skin(0, "Ball"), skin});
        w.Store().SetInt("AdsWatchCount3", 2);
        w.Store().SetInt("User_Level", 6);
        w.Store().SetInt("LevelCompleteCountDaily", 10);
        w.Store().SetInt("PLAY_DAY_COUNT", 4);
        // The score is saved as a float here and as an int in the ready tests; the manager copes
        // with both, and the text shows it without decimals as "1/8".
        w.Store().SetFloat("playerBestScore", 1.0f);
        ProgressionInfo info = skins->GetProgressInfo(3);
        EXPECT_EQ(engine::enumText(info.Requirement), c.kind);
        EXPECT_EQ(info.NameKey, "Comet");
        EXPECT_EQ(info.RequirementNameKey, c.kind);
        EXPECT_EQ(info.RequirementDescriptionKey, c.requirementDescription);
        EXPECT_EQ(info.ProgressionText, c.progressionText);
        EXPECT_FLOAT_EQ(info.Progression, c.progression);
        // The price, the requirement and the rarity are filled in for each kind, even where the
        // kind does not use them.
        EXPECT_EQ(info.PriceText, "450");
        EXPECT_EQ(info.RequirementValue, 8);
        EXPECT_EQ(info.Rarity, SkinRarity::Epic);
    }
}

TEST_F(ProgressionManagerTest, EventSkinsTakeTheEventSentenceIntoTheirRecord) {
    Start({Customization("3", {{"RequirementType", "Event"}}), Customization("4", {{"RequirementType", "EventTool"}})},
          {Skin(3, "A"), Skin(4, "B")});
    // Called for its side effect, so the result is dropped: asking about an event skin writes the
    // sentence key into the catalogue's own record, where later readers find it.
    skins->GetProgressInfo(3);
    skins->GetProgressInfo(4);
    EXPECT_EQ(skins->GetProgressionSetting(3)->DescriptionKey, UnlockRequirementLocalizationKey::EventRequirement);
    EXPECT_EQ(skins->GetProgressionSetting(4)->DescriptionKey, UnlockRequirementLocalizationKey::EventTool);
}

TEST_F(ProgressionManagerTest, LevelProgressFollowsTheLevelCountWithTheNewUi) {
    Start({Customization("3", {{"RequirementType", "LevelCount"}, {"RequirementValue", "3"}}),
           Switch("EnableFeatures", "EnableNewUi", "True")},
          {Skin(3, "A")});
    Store().SetInt("User_Level", 40);
    // The two counters are set far apart so the source is plain: User_Level would read "40/3".
    PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(2);
    EXPECT_EQ(skins->GetProgressInfo(3).ProgressionText, "2/3");
}

TEST_F(ProgressionManagerTest, UnknownSkinsAndUnreadableKindsGiveTheNotAvailableRecord) {
    Start({Customization("3", {{"RequirementType", "Gold"}, {"RequirementValue", "4"}, {"Price", "9"}, {"Rarity", "1"}}),
           Customization("8", {{"RequirementType", "Score"}})},
          {Skin(3, "A"), Skin(4, "NoRow")});
    // Skin 4 has a record without a row and 8 a row without a record. Either gap gives the whole
    // fallback record, so both halves must be there for real information.
    for (int id : {4, 8}) {
        ProgressionInfo info = skins->GetProgressInfo(id);
        EXPECT_EQ(info.Requirement, UnlockRequirement::None) << id;
        EXPECT_EQ(info.NameKey, "N/A");
        EXPECT_EQ(info.ProgressionText, "N/A");
        EXPECT_EQ(info.PriceText, "0");
        EXPECT_EQ(info.Rarity, SkinRarity::Common);
    }
    // Skin 3 has both halves and only its kind cannot be read. The numbers still come from the
    // row.
    ProgressionInfo unread = skins->GetProgressInfo(3);
    EXPECT_EQ(unread.Requirement, UnlockRequirement::None);
    EXPECT_EQ(unread.RequirementNameKey, "N/A");
    EXPECT_EQ(unread.RequirementValue, 4) << "only the keys stay N/A";
    EXPECT_EQ(unread.PriceText, "9");
    EXPECT_EQ(unread.Rarity, SkinRarity::Rare);
}

TEST_F(ProgressionManagerTest, TheLenientKindReadsWhatTheStrictOneCannot) {
    Start({Customization("1", {{"RequirementType", "Gold"}}), Customization("2", {}),
           Customization("3", {{"RequirementType", "AdsCount"}})},
          {});
    const Larkspan::FlightRowData* row = nullptr;
    for (const char* key : {"1", "2"}) {
        ASSERT_TRUE(skins->customizationTable->TryGetRowData(key, row));
        // The lenient reading turns an unknown or absent kind into Default, whereas
        // GetProgressInfo reports None for the same cell. Pick between them with care: Default is
        // the kind that is ready at once.
        EXPECT_EQ(skins->GetRequirement(*row), UnlockRequirement::Default) << key;
    }
    EXPECT_TRUE(skins->CheckIsRvSkin(3));
    EXPECT_FALSE(skins->CheckIsRvSkin(1));
    EXPECT_FALSE(skins->CheckIsPriceSkin(9));
}

TEST_F(ProgressionManagerTest, RowQueries) {
    // Only the value 1 counts as enabled; 2 does not.
    Start({Customization("1", {{"Enable", "1"}, {"RequirementValue", "12"}}), Customization("2", {{"Enable", "2"}}),
           Customization("3", {})},
          {});
    EXPECT_TRUE(skins->CheckSkinEnabled(1));
    EXPECT_FALSE(skins->CheckSkinEnabled(2));
    EXPECT_FALSE(skins->CheckSkinEnabled(3)) << "no Enable counts as withdrawn";
    EXPECT_FALSE(skins->CheckSkinEnabled(4));
    EXPECT_EQ(skins->GetRequirementCount(1), 12);
    EXPECT_EQ(skins->GetRequirementCount(4), 0);
}

TEST_F(ProgressionManagerTest, TheOfferDrawsALockedGemSkinOfTheRarity) {
    // Just rows 1 and 2 fit an offer of rarity 1. Row 3 has another rarity, row 4 is not sold for
    // gems, and the key of x5 is not a number that could be returned as an id.
    Start({Customization("1", {{"RequirementType", "Price"}, {"Rarity", "1"}}),
           Customization("2", {{"RequirementType", "Price"}, {"Rarity", "1"}}),
           Customization("3", {{"RequirementType", "Price"}, {"Rarity", "2"}}),
           Customization("4", {{"RequirementType", "AdsCount"}, {"Rarity", "1"}}),
           Customization("x5", {{"RequirementType", "Price"}, {"Rarity", "1"}})},
          {Skin(1, "A"), Skin(2, "B"), Skin(3, "C")});
    std::set<int> drawn;
    // If both skins are equally likely, the chance that forty draws miss one of them is 2 in 2 to
    // the power of 40, so the exact set below can be expected without fixing the random seed.
    for (int i = 0; i < 40; ++i) {
        int id = 0;
        ASSERT_TRUE(skins->GetRarityRandomProgressionKey(SkinRarity::Rare, id));
        drawn.insert(id);
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2}));
    Store().SetBool("SkinUnlockState1", true);
    Store().SetBool("SkinUnlockState2", true);
    int id = 0;
    EXPECT_FALSE(skins->GetRarityRandomProgressionKey(SkinRarity::Rare, id));
    // On failure the id is overwritten with -1, not left as it was, so callers must check the
    // answer before using it.
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(skins->IsAllGemPurchaseSkinUnlocked()) << "skin 3 is left";
    Store().SetBool("SkinUnlockState3", true);
    // The saved flag is named after the row's key as text, which works for x5 even though it has
    // no number.
    Store().SetBool("SkinUnlockStatex5", true);
    EXPECT_TRUE(skins->IsAllGemPurchaseSkinUnlocked());
}

TEST_F(ProgressionManagerTest, TheNextLevelSkinIsTheFirstRowNotOwned) {
    // Row 7 stands before row 2 to tell table order from numeric order, and the empty list shows
    // that no record is needed.
    Start({Customization("7", {{"RequirementType", "LevelCount"}}), Customization("2", {{"RequirementType", "LevelCount"}})},
          {});
    int id = 0;
    EXPECT_TRUE(skins->GetNextLevelProgressionKey(id));
    EXPECT_EQ(id, 7) << "table order, whatever the catalogue holds";
    Store().SetBool("SkinUnlockState7", true);
    skins->GetNextLevelProgressionKey(id);
    EXPECT_EQ(id, 2);
    Store().SetBool("SkinUnlockState2", true);
    EXPECT_FALSE(skins->GetNextLevelProgressionKey(id));
    EXPECT_EQ(id, -1);
}

// -- Skin choice and the playing days -----------------------------------------------------------------

TEST_F(ProgressionManagerTest, ChoicesUseTheirCrosswiseKeysAndFallBackToZero) {
    // CurrentUsedSkinIndex reads the key named CurrentSelectedSkinId, and the selected index uses
    // the other one. Players' saves depend on this pairing.
    Store().SetInt("CurrentSelectedSkinId", 44);
    Start({}, {});
    // With an empty catalogue no id could pass the check, so it is put off. Checking too early
    // would wipe the player's choice before the skins arrive.
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 44) << "nothing to check against before the list";
    game_testing::UseBuiltInSkins(*skins, {Skin(0, "Ball"), Skin(12, "Cat")});
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 0);
    // Reading the index has written the correction back, so the getter is not free of side
    // effects.
    EXPECT_EQ(Store().GetInt("CurrentSelectedSkinId", -1), 0) << "for good";
    skins->SetCurrentUsedSkinIndex(12);
    EXPECT_EQ(skins->CurrentUsedSkinProgressionSetting()->NameKey, "Cat");
    skins->SetCurrentSelectedSkinIndex(12);
    EXPECT_EQ(Store().GetInt("CurrentUsedSkinId", 0), 12) << "the keys are crosswise";
    // The setter is given an id the catalogue does not hold; the next read brings it back to 0.
    skins->SetCurrentSelectedSkinIndex(77);
    EXPECT_EQ(skins->CurrentSelectedSkinIndex(), 0);
}

TEST_F(ProgressionManagerTest, PlayingDaysTurnOverAtFiveInTheMorningLocalTime) {
    t.app.clock().setTimeZone("Asia/Tokyo");  // UTC+9, no daylight saving
    Start({}, {});
    // Start has already counted a day for its own clock. Both keys are removed so that the first
    // step below is a true first start.
    Store().DeleteKey("PLAY_DAY_COUNT");
    Store().DeleteKey("NextProgressionTime");
    struct Step {
        engine::DateTime local;
        int count;
        const char* next;
    };
    // Holds the wall time in Tokyo although its kind says UTC. The loop takes nine hours off to
    // get the real moment.
    auto local = [](int mo, int d, int h, int mi, int s = 0) { return Utc(2026, mo, d, h, mi, s); };
    // The day changes at 05:00 sharp, not at midnight. After an absence, 10 March 04:59 adds one
    // day and not two, and its next roll-over is one minute away, because before five it still
    // belongs to the day before. At 05:00 the count rises again. The last step crosses the year.
    const Step steps[] = {
        {local(3, 6, 22, 10), 1, "03/07/2026 05:00:00"},     {local(3, 7, 4, 30), 1, "03/07/2026 05:00:00"},
        {local(3, 7, 5, 0), 2, "03/08/2026 05:00:00"},       {local(3, 7, 23, 59, 59), 2, "03/08/2026 05:00:00"},
        {local(3, 8, 0, 0, 1), 2, "03/08/2026 05:00:00"},    {local(3, 8, 4, 59, 59), 2, "03/08/2026 05:00:00"},
        {local(3, 10, 4, 59), 3, "03/10/2026 05:00:00"},     {local(3, 10, 5, 0), 4, "03/11/2026 05:00:00"},
        {local(12, 31, 23, 0), 5, "01/01/2027 05:00:00"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.local.format("MM/dd HH:mm:ss"));
        const engine::DateTime utc = *step.local.plus(engine::TimeSpan(-9 * engine::TimeSpan::TicksPerHour));
        game_testing::SyncServerClock(utc);
        skins->UpdateDailyProgression();
        EXPECT_EQ(Store().GetInt("PLAY_DAY_COUNT", 0), step.count);
        EXPECT_EQ(Store().GetString("NextProgressionTime", ""), step.next);
    }
}

TEST_F(ProgressionManagerTest, AnUnreadableRollOverCountsAsTheFirstStart) {
    Store().SetString("NextProgressionTime", "not a time");
    Store().SetInt("PLAY_DAY_COUNT", 6);
    Start({}, {});
    // The count goes on from 6 to 7 and is not reset; only the time that could not be read is
    // replaced.
    EXPECT_EQ(Store().GetInt("PLAY_DAY_COUNT", 0), 7);
    EXPECT_EQ(Store().GetString("NextProgressionTime", ""), "03/07/2026 05:00:00");
}

TEST_F(ProgressionManagerTest, ARollOverFarInTheFutureDoesNotStopTheCount) {
    // Taken at its word, this time would never be reached and the days would stop counting. A
    // roll-over can be a day away at most, so anything further is logged and treated as due.
    Store().SetString("NextProgressionTime", "12/31/9999 05:00:00");
    Store().SetInt("PLAY_DAY_COUNT", 6);
    // The capture must be in place before Start, because the message is written while the manager
    // starts.
    engine::LogCapture log;
    Start({}, {});
    EXPECT_EQ(Store().GetInt("PLAY_DAY_COUNT", 0), 7);
    EXPECT_EQ(Store().GetString("NextProgressionTime", ""), "03/07/2026 05:00:00");
    EXPECT_TRUE(log.contains("more than a day ahead"));
    // The day written is a day ahead at most: the same day counts no second time.
    skins->UpdateDailyProgression();
    EXPECT_EQ(Store().GetInt("PLAY_DAY_COUNT", 0), 7);
}

TEST_F(ProgressionManagerTest, TheDayIsCountedWhenTheServerClockArrivesLater) {
    // Start is not used here because it sets the clock before Init, and this test needs the
    // opposite order.
    game_testing::UseBuiltInFlight({});
    Larkspan::GlobalContext::CreateGlobalContext();
    skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
    skins->Init();
    // Without the server's time nothing is counted at all.
    EXPECT_FALSE(Store().HasKey("PLAY_DAY_COUNT"));
    // No call to the manager follows: the arrival of the time is itself what makes it count the
    // day.
    game_testing::SyncServerClock(Utc(2026, 3, 6, 12));
    EXPECT_EQ(Store().GetInt("PLAY_DAY_COUNT", 0), 1);
}

// -- Flight updates -------------------------------------------------------------------------------------

TEST_F(ProgressionManagerTest, AFlightUpdateReadsTheTableAgain) {
    Start({Customization("3", {{"RequirementType", "Score"}, {"SortOrder", "1"}})}, {Skin(0, "Ball"), Skin(3, "Three")});
    EXPECT_TRUE(skins->CheckIsLevelCountSkin(3) == false);
    game_testing::PostCounter<OnProgressionSettingsUpdatedEvent> updates;
    // Again no call to the manager: the update alone makes it read the new rows, in which skin 3
    // changes from Score to LevelCount.
    game_testing::ApplyDownloadedFlight(2, {Customization("3", {{"RequirementType", "LevelCount"}, {"SortOrder", "1"}}),
                                            Customization("0", {{"RequirementType", "Default"}, {"SortOrder", "2"}})});
    EXPECT_TRUE(skins->CheckIsLevelCountSkin(3));
    EXPECT_EQ(updates.count, 1) << "the downloader's report merged again";
    EXPECT_EQ(Order(), (std::vector<int>{3, 0}));
}

// -- The built-in list by key -------------------------------------------------------------------------

struct ProgressionListLoad : engine::testing::ContentFixture {
    ProgressionManager* skins = nullptr;
    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        // Both keys point to the same file, but Levels declares another type. That gives a key
        // which exists and yet yields no skin list.
        catalogue(R"("ProgressionList": {"kind": "data", "file": "skins.json", "type": "ProgressionList"},
                     "Levels": {"kind": "data", "file": "skins.json", "type": "LevelDatabase"})");
        // Of six entries two survive. The second 12 is a duplicate, the text is no record, one has
        // no id, and 4294967296 is 2 to the power of 32, which does not fit a 32-bit id and would
        // wrap round to 0, the Ball's id.
        write("skins.json", R"({"progressions": [
            {"Id": 0, "NameKey": "Ball", "StrikeEffectKey": "Trail", "ComboEffectKey": "Fire", "Icon": "#FF8800"},
            {"Id": 12, "NameKey": "Cat", "StrikeEffectKey": "Paws", "ComboEffectKey": "Fire",
             "isHumanoidCharacter": true, "DescriptionKey": "ScoreRequirement"},
            {"Id": 12, "NameKey": "Second cat"}, "not a skin", {"NameKey": "no id"}, {"Id": 4294967296}]})");
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
    }
    // Loading takes frames, so the app is stepped until the condition holds. The limit of 600
    // steps turns a load that never ends into a failed assertion instead of a hang.
    bool Until(const std::function<bool()>& condition) {
        for (int i = 0; i < 600 && !condition(); ++i) app.step();
        return condition();
    }
};

TEST_F(ProgressionListLoad, TheListJoinsTheCatalogueAndIsHeldUntilTheManagerGoes) {
    EXPECT_EQ(ProgressionManager::Instance(), skins);
    EXPECT_EQ(skins->GetProgressionSetting(3), nullptr) << "no skin before the list";
    game_testing::PostCounter<OnProgressionSettingsUpdatedEvent> updates;
    bool dressed = false;
    skins->LoadScriptables([&] { dressed = true; });
    // The callback runs after the merge, so everything below may read the catalogue at once.
    ASSERT_TRUE(Until([&] { return dressed; }));
    EXPECT_EQ(updates.count, 1);
    ASSERT_EQ(skins->ProgressionSettings().size(), 2u) << "the first record of an id stays";
    const ProgressionSetting* cat = skins->GetProgressionSetting(12);
    EXPECT_EQ(cat->NameKey, "Cat");
    EXPECT_EQ(cat->StrikeEffectKey(), "Paws");
    EXPECT_EQ(cat->ComboEffectKey(), "Fire");
    EXPECT_TRUE(cat->isHumanoidCharacter);
    EXPECT_EQ(cat->DescriptionKey, UnlockRequirementLocalizationKey::ScoreRequirement);
    EXPECT_EQ(cat->Icon, nullptr);
    // Asserted rather than expected, because the next check dereferences the icon.
    ASSERT_NE(skins->GetSkinIcon(0), nullptr);
    EXPECT_GT(game_testing::ShareShowing(*skins->GetSkinIcon(0), engine::Color32(0xFF, 0x88, 0x00, 0xFF).toColor()), 0.8f)
        << "a skin of no generated look is a ball of its colour";
    EXPECT_EQ(skins->GetProgressionSetting(99)->NameKey, "Ball") << "an unknown id gives the first skin";
    // One reference is held for as long as the manager lives, since the catalogue goes on using
    // the list's records.
    EXPECT_EQ(engine::Assets::referenceCount("ProgressionList"), 1);
    engine::Object::destroy(&skins->sceneObject());
    // The destruction needs a frame to take effect before the count can be read.
    app.step();
    EXPECT_EQ(engine::Assets::referenceCount("ProgressionList"), 0);
    EXPECT_EQ(ProgressionManager::Instance(), nullptr);
}

TEST_F(ProgressionListLoad, AListThatCannotBeHadIsLoggedAndTheCallbackStillRuns) {
    // The first key is not in the catalogue of assets; the second is there with the wrong type.
    // Both must end the same way, with the callback run, so that a start-up waiting for it goes on
    // without skins.
    for (const char* key : {"NoSuchList", "Levels"}) {
        SCOPED_TRACE(key);
        skins->progressionListRefKey = key;
        // A new capture for each key, so a message from the first round cannot satisfy the second.
        engine::LogCapture log;
        bool called = false;
        skins->LoadScriptables([&] { called = true; });
        ASSERT_TRUE(Until([&] { return called; }));
        EXPECT_TRUE(log.contains(std::string("The skin list ") + key));
        EXPECT_TRUE(skins->ProgressionSettings().empty());
        EXPECT_EQ(AddressableLoadManager::Instance().DataAssets().Find(key), nullptr) << "let go at once";
    }
}

TEST_F(ProgressionListLoad, AManagerGoneBeforeTheListArrivesRunsNoCallback) {
    bool called = false;
    skins->LoadScriptables([&] { called = true; });
    engine::Object::destroy(&skins->sceneObject());
    // Enough frames for the load to finish after its manager is gone. The callback may refer to
    // things that went with the manager, so it must not run, and the late list must be released
    // rather than stay loaded with no owner.
    app.runFrames(30);
    EXPECT_FALSE(called);
    EXPECT_EQ(engine::Assets::referenceCount("ProgressionList"), 0);
}

}  // namespace
