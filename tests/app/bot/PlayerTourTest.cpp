#include "app/bot/ScreenReader.h"
#include "app/bot/TowerRun.h"

#include "ads/manager/AdsManager.h"
#include "engine/assets/Assets.h"
#include "engine/device/Device.h"
#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/LiveEventPopup.h"
#include "game/scenes/LiveEventScreenLayouts.h"
#include "game/meta/LiveEventTable.h"
#include "game/meta/SkinContent.h"
#include "game/screens/GameMenu.h"
#include "game/screens/UIController.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/tower/GameController.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/game/support/ShownTexts.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::SceneObject;
using engine::Vector2;

// The shipped content with the screens of one live event, "Spring", in a folder of the test's own.
std::string TourContent() {
    const std::filesystem::path shipped = std::filesystem::absolute(test_support::shippedResources() / "content");
    const std::filesystem::path folder = engine::testing::makeTempFolder("ls-tour-content");
    for (const char* entry : {"levels", "skins", "localization.txt"}) {
        std::error_code ec;
        std::filesystem::create_symlink(shipped / entry, folder / entry, ec);
    }
    std::string catalogue = engine::Files::readText((shipped / "catalogue.json").string()).value;
    const std::string opening = "\"assets\": {";
    catalogue.insert(catalogue.find(opening) + opening.size(), "\n" + LiveEventScreenLayouts::CatalogueEntries("Spring"));
    engine::Files::writeText((folder / "catalogue.json").string(), catalogue);
    return folder.string();
}

engine::DateTime Utc(int y, int mo, int d, int h) { return *engine::DateTime::fromParts(y, mo, d, h, 0, 0, 0, engine::DateTimeKind::Utc); }

// A player's first days with the game, as ./play runs it with the shipped content, offline on the
// virtual clock, in a player's build: a flight that turns the daily challenge and a live event on
// (the maker's server would send it), a server clock, a rewarded video always ready. The tour
// goes as a player goes, deciding by what the screens show through the bot's screen reader.
struct PlayerTourTest : ::testing::Test {
    engine::testing::TestApp app{Options()};
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    bot::TowerRun run{app.input(), [this] { app.step(); }};
    bot::ScreenReader eyes;
    // What the tour found wrong on a screen, by screen.
    std::vector<std::string> faults;

    static engine::testing::TestAppOptions Options() {
        engine::testing::TestAppOptions options;
        options.resourcesFolder = test_support::shippedResources().string();
        return options;
    }

    PlayerTourTest() {
        Larkspan::testing::UseEnvironment(
            {{"isDebugBuild", engine::Value(false)}, {"localizationCsvFile", engine::Value("Localization")}});
        game_testing::UseBuiltInFlight(Rows(false));
        engine::Assets::initialize({TourContent()});
        // The event's set-up needs the internet; nothing here leaves the machine.
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        app.clock().setTimeZone("UTC");
        game_testing::SyncServerClock(Utc(2026, 3, 3, 12));
        ads = test_support::ScriptedAdsClient::Install();
        ads->rewardedReady = true;
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }

    // The flight of the tour, with the first or the second generation of screens.
    static std::vector<game_testing::FlightRow> Rows(bool newUi) {
        std::vector<game_testing::FlightRow> rows{
            {"EnableFeatures", std::string("pk_name=EnableNewUi;value=") + (newUi ? "1" : "0") + ";"},
            {"EnableFeatures", "pk_name=enableDailyChallenge;value=1;"},
            {"EnableFeatures", "pk_name=enableLiveEventButton;value=True;"},
            {"EnableFeatures", "pk_name=enableLiveEventPopup;value=True;"},
            {"EnableFeatures", "pk_name=enableLiveEventBanner;value=True;"},
            // The booster shop from the second level on.
            {"BoosterConfig", "pk_name=BoostEnable;value=1;"},
            {LiveEventTable::TABLE,
             "pk_id=0;EventName=Spring;Enable=1;IsRemote=False;StartDate=2026-03-01 00:00;EndDate=2026-03-07 23:59:59;"
             "Requirement=10-3-50;Reward=1-2-3;DailyFreeGameStartDate=2026-03-02 08:30;GameType=COLLECTKEYS;"
             "RequirementType=COLLECTKEYS-GAMES-SCORE;LevelColorCodes=#33CC4D;"}};
        for (const std::string& row : SkinContent::CustomizationRows(SkinContent::Shipped())) rows.push_back({"Customization", row});
        return rows;
    }

    static std::string Tr(const char* key) { return Larkspan::LocalizationHelper::GetText(key); }

    // Frames until what the screens show answers yes, at most maxFrames.
    bool Until(const std::function<bool()>& seen, int maxFrames = 240) {
        return test_support::stepUntil(
            app,
            [&] {
                eyes.Read();
                return seen();
            },
            maxFrames);
    }
    bool Shows(const std::string& text, int maxFrames = 240) {
        return Until([&] { return eyes.Shows(text); }, maxFrames);
    }
    bool Gone(const std::string& text, int maxFrames = 240) {
        return Until([&] { return !eyes.Shows(text); }, maxFrames);
    }
    // A finger on the button the player reads by its label, once it has been pressable for the
    // moment a player takes to see it (a screen that has just come up may still change).
    bool Press(const std::string& label, int maxFrames = 240) {
        int seen = 0;
        if (!Until([&] { return (seen = eyes.Button(label) ? seen + 1 : 0) > kGlance; }, maxFrames)) return false;
        Tap(*eyes.Button(label));
        return true;
    }
    // Frames a player takes to see what came up, a tenth of a second.
    static constexpr int kGlance = 6;
    // What has just come up, settled for a player's glance.
    void Glance() {
        app.runFrames(kGlance);
        eyes.Read();
    }
    void Tap(Vector2 point) {
        app.input().tap(point, app.input().nextFrame());
        app.runFrames(3);
    }
    void Back() {
        app.input().back(app.input().nextFrame());
        app.runFrames(3);
    }
    // A screen that fades in, wholly there.
    bool FadedIn(const SceneObject* screen) {
        const auto* group = screen ? screen->getComponent<engine::CanvasGroup>() : nullptr;
        return group && Until([group] { return group->alpha() >= 1; }, 240);
    }
    // The menu, usable again: its settings button can be pressed.
    bool InTheMenu(int maxFrames = 240) {
        return Until([&] { return eyes.ScreenName() == "menu" && eyes.Button("\u2699").has_value(); }, maxFrames);
    }

    // Every label the player can see now: none empty, none a key of the table shown as it is.
    void CheckLabels(const std::string& screen) {
        for (const std::string& fault : game_testing::ShownTextFaults()) faults.push_back(screen + ": " + fault);
    }
    // What the screens show, for a message.
    std::string Seen() {
        eyes.Read();
        std::string seen = "screen \"" + eyes.ScreenName() + "\", texts:";
        for (const auto& t : eyes.Texts()) seen += " [" + t.text + "]";
        seen += ", buttons:";
        for (const auto& b : eyes.Buttons()) seen += " [" + b.text + "]";
        return seen;
    }
    std::string Faults() const {
        std::string all;
        for (const std::string& fault : faults) all += "\n  " + fault;
        return all;
    }

    // A screen opened by the button of one label, seen by a text it shows, read, and left by the
    // button of another label; the menu is usable again after it.
    void Visit(const std::string& screen, const std::string& open, const std::string& shown, const std::string& close) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(InTheMenu()) << "not in the menu before " << screen;
        ASSERT_TRUE(Press(open)) << "no button \"" << open << "\" in the menu";
        ASSERT_TRUE(Shows(shown)) << screen << " did not open";
        Glance();
        CheckLabels(screen);
        ASSERT_TRUE(Press(close)) << screen << " has no button \"" << close << "\"";
        EXPECT_TRUE(Gone(shown)) << screen << " did not close";
        EXPECT_TRUE(InTheMenu()) << "the menu did not come back after " << screen;
    }

    // The button over the worn skin: an image a player knows by the skin it shows.
    std::optional<Vector2> SkinButton() {
        GameMenu* menu = GameMenu::instance();
        if (!menu || !menu->skinImage) return std::nullopt;
        const auto* rect = menu->skinImage->sceneObject().getComponent<engine::RectTransform>();
        const Vector2 centre = engine::rectGeometry(*rect).screenBounds().center();
        for (const bot::ScreenReader::Seen& button : eyes.Buttons())
            if (std::abs(button.point.x - centre.x) < 1 && std::abs(button.point.y - centre.y) < 1) return centre;
        return std::nullopt;
    }
    void VisitSkinStore(const std::string& screen) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(InTheMenu());
        ASSERT_TRUE(Until([&] { return SkinButton().has_value(); })) << "the worn skin cannot be pressed";
        Tap(*SkinButton());
        ASSERT_TRUE(Until([] { return UIController::instance() && UIController::instance()->skinStorePanel &&
                                      UIController::instance()->skinStorePanel->activeInHierarchy(); }))
            << screen << " did not open";
        Glance();
        CheckLabels(screen);
        ASSERT_TRUE(Press("X")) << screen << " has no close button";
        EXPECT_TRUE(Until([] { return !UIController::instance()->skinStorePanel->activeInHierarchy(); })) << screen << " did not close";
        EXPECT_TRUE(InTheMenu());
    }
};

TEST_F(PlayerTourTest, FromAFreshSaveEveryScreenOpensShowsItsTextsAndLetsThePlayerBackToTheMenu) {
    ASSERT_TRUE(run.WaitForGame());
    ASSERT_TRUE(InTheMenu(600));
    CheckLabels("menu");

    // Settings, with the language list over it.
    {
        SCOPED_TRACE("settings");
        ASSERT_TRUE(Press("\u2699"));
        ASSERT_TRUE(Shows("Settings"));
        Glance();
        CheckLabels("settings");
        ASSERT_TRUE(Press("Language"));
        ASSERT_TRUE(Until([&] { return eyes.Button("English").has_value(); })) << "the language list";
        Glance();
        CheckLabels("language list");
        ASSERT_TRUE(Press("Close"));
        EXPECT_TRUE(Until([&] { return eyes.Button("Language").has_value(); })) << "the list closed over the settings";
        ASSERT_TRUE(Press("Close"));
        EXPECT_TRUE(Gone("Settings"));
        EXPECT_TRUE(InTheMenu());
    }

    // The level select and the first level's card.
    {
        SCOPED_TRACE("level select");
        ASSERT_TRUE(Press("\u2630"));
        ASSERT_TRUE(Shows("Levels"));
        Glance();
        CheckLabels("level select");
        ASSERT_TRUE(Press("1"));
        ASSERT_TRUE(Shows("Rings")) << "the level's card";
        Glance();
        CheckLabels("level card");
        ASSERT_TRUE(Press("Back"));
        EXPECT_TRUE(Gone("Rings"));
        ASSERT_TRUE(Press("Close"));
        EXPECT_TRUE(Gone("Levels"));
        EXPECT_TRUE(InTheMenu());
    }

    VisitSkinStore("skin store");

    // The leaderboard asks a first name, typed and saved, before it can be left.
    {
        SCOPED_TRACE("leaderboard");
        ASSERT_TRUE(InTheMenu());
        ASSERT_TRUE(Press("\u2605"));
        ASSERT_TRUE(Shows("Your name")) << "the name is asked first";
        Glance();
        CheckLabels("name popup");
        // The finger on the field, then the keyboard types.
        auto* popup = engine::SceneObject::findObjectOfType<Larkspan::ForceChangeNamePopup>();
        ASSERT_TRUE(popup && popup->playerInputField);
        const auto* field = popup->playerInputField->sceneObject().getComponent<engine::RectTransform>();
        Tap(engine::rectGeometry(*field).screenBounds().center());
        app.input().type("Tourist", app.input().nextFrame());
        app.runFrames(2);
        EXPECT_EQ(popup->playerInputField->text(), "Tourist");
        ASSERT_TRUE(Press("SAVE"));
        EXPECT_TRUE(Gone("Your name"));
        EXPECT_TRUE(Larkspan::SaveDataHelper::Instance().GetBool(Larkspan::ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false));
        ASSERT_TRUE(Shows("Leaderboard"));
        Glance();
        CheckLabels("leaderboard");
        ASSERT_TRUE(Press("X"));
        EXPECT_TRUE(Gone("Leaderboard"));
        EXPECT_TRUE(InTheMenu());
    }

    // The back key on the menu asks whether to quit; no keeps the game.
    {
        SCOPED_TRACE("quit question");
        ASSERT_TRUE(InTheMenu());
        Back();
        ASSERT_TRUE(Shows(Tr("QuitAlertTitle"))) << "no question";
        Glance();
        CheckLabels("quit question");
        ASSERT_TRUE(Press(Tr("RejectText")));
        EXPECT_TRUE(Gone(Tr("QuitAlertTitle")));
        EXPECT_FALSE(app.app().quitRequested());
        EXPECT_TRUE(InTheMenu());
    }

    // The daily challenge, played to its end.
    {
        SCOPED_TRACE("daily challenge");
        ASSERT_TRUE(InTheMenu());
        ASSERT_TRUE(Press("\u2600"));
        ASSERT_TRUE(Shows(Tr("DailyChallenge_Title")));
        // Its buttons take presses once it has faded in.
        ASSERT_TRUE(FadedIn(UIController::instance()->dailyChallengePanel.get()));
        Glance();
        CheckLabels("daily challenge");
        ASSERT_TRUE(Press("X"));
        EXPECT_TRUE(Gone(Tr("DailyChallenge_Title")));
        ASSERT_TRUE(InTheMenu());
        ASSERT_TRUE(Press("\u2600"));
        ASSERT_TRUE(Shows(Tr("DailyChallenge_Title")));
        ASSERT_TRUE(FadedIn(UIController::instance()->dailyChallengePanel.get()));
        ASSERT_TRUE(Press(Tr("DailyChallenge_Play")));
        ASSERT_TRUE(test_support::stepUntil(app, [&] { return ads->CallCount("ShowRewardedVideoAd") == 1; }, 240)) << "no video";
        ads->FinishRewardedVideo(true);
        app.runFrames(2);
        ASSERT_TRUE(GameController::instance->IsDailyChallenge);
        auto result = run.PlayLevel(20000);
        ASSERT_TRUE(result) << "the challenge did not end";
        EXPECT_EQ(result->mode, LevelMode::Challenge);
        // The bot waits through the short card of the challenge's end, which shows the banner
        // too, for its result, with the video that doubles the reward; a player sees the same.
        eyes.Read();
        ASSERT_TRUE(eyes.Shows("DAILY CHALLENGE") && eyes.Button("x2").has_value()) << Seen();
        CheckLabels("challenge result");
        // Without the video the result names no way on: the bot taps the screen, as a player does.
        const GameController* challenge = GameController::instance;
        ASSERT_TRUE(run.NextLevel()) << Seen();
        EXPECT_NE(GameController::instance, challenge);
        // Won today: the menu offers it no more until the next challenge day.
        EXPECT_TRUE(result->won) << bot::TowerRun::Describe(*result);
        EXPECT_TRUE(DailyChallengeManager::IsDailyChallengeCompleted());
        ASSERT_TRUE(InTheMenu());
        EXPECT_FALSE(eyes.Button("\u2600").has_value());
    }

    // The first level, played by the bot; a flight downloaded meanwhile brings the second
    // generation of screens with the next scene.
    {
        SCOPED_TRACE("first level");
        auto first = run.PlayLevel();
        ASSERT_TRUE(first && first->won) << (first ? bot::TowerRun::Describe(*first) : "no end");
        Larkspan::GlobalContext::Flight().OnFlightDownloaded(true, game_testing::FlightReply(7, Rows(true), "h7"), "");
        ASSERT_TRUE(run.NextLevel());
        ASSERT_EQ(PlayerPrefsProperties::UserCurrLevel(), 2);
        ASSERT_EQ(engine::SceneManager::activeScene().name(), "Game_newUI");
    }

    // The live event: its popup greets the player of the second level, its banner leads to its panel.
    {
        SCOPED_TRACE("live event");
        auto popup = [] {
            LiveEventPopup* shown = SceneObject::findObjectOfType<LiveEventPopup>();
            return shown && shown->sceneObject().activeInHierarchy() ? shown : nullptr;
        };
        ASSERT_TRUE(Until([&] { return popup() != nullptr; }, 600)) << "no event popup; " << Seen();
        Glance();
        CheckLabels("event popup");
        ASSERT_TRUE(Press("X"));
        EXPECT_TRUE(Until([&] { return popup() == nullptr; }));
        ASSERT_TRUE(InTheMenu());
        ASSERT_TRUE(Press("i")) << "no event banner";
        ASSERT_TRUE(Shows("Live Event")) << "no event panel";
        Glance();
        CheckLabels("event panel");
        ASSERT_TRUE(Press("X"));
        EXPECT_TRUE(Gone("Live Event")) << Seen();
        EXPECT_TRUE(InTheMenu());
    }

    Visit("missions", "\u2713", "DAILY MISSIONS", "X");
    Visit("booster shop", "?", "BOOSTERS", "OK");
    VisitSkinStore("second skin store");

    EXPECT_TRUE(faults.empty()) << Faults();
}

}  // namespace
