/*
 * Boots the whole game against a scripted HTTP server and checks when the app-update offer
 * appears, which buttons it has and how often the server is asked about it. The online fixture
 * aims the endpoints at its own server and builds the update reply in Configure, so a changed
 * isOptional takes effect at the next Configure. The tests then boot, pump the app until a
 * condition holds, and read the result from the popups in the scene and from the server's record
 * of requests. A second fixture adds nothing to the base one and covers the start without an
 * endpoint.
 */
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/ui/Button.h"
#include "framework/core/GlobalContext.h"
#include "game/screens/AppUpdatePopup.h"
#include "game/template/SceneLoader.h"
#include "online/appupdate/AppUpdateHelper.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/game/support/StartupFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Larkspan::testing::replyOf;

// Filters on activeInHierarchy, so a popup object that still exists but is switched off, itself or
// through a parent, does not count as shown.
std::vector<AppUpdatePopup*> ShownPopups() {
    std::vector<AppUpdatePopup*> shown;
    for (AppUpdatePopup* popup : engine::SceneObject::findObjectsOfType<AppUpdatePopup>())
        if (popup->sceneObject().activeInHierarchy()) shown.push_back(popup);
    return shown;
}

// The app as it starts on a device whose build the maker's server no longer supports.
struct FeaturesStartupTest : game_testing::StartupFixture {
    // Belongs to the fixture and not to the app, so its request record runs on through
    // app.restart() and the counts of a second run add to those of the first.
    Larkspan::testing::SigningServer server{"k1k2k3"};
    int isOptional = 0;

    // Called again after a restart and after a change of isOptional, since the environment and the
    // reply text are set up here.
    void Configure() override {
        Larkspan::testing::useTestEnvironment();
        Larkspan::testing::pointEndpointsAt(server);
        server.requireSignature(false);  // the server-time request is the one unsigned post
        Larkspan::GlobalContext::Environment().android.storeUrl = "market%3A%2F%2Fdetails%3Fid%3Dtower";
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        server.reply("/API_GET_APP_UPDATES",
                     replyOf(200, "dataType=applications;;;dataValue=key=tower;latestBuild=9.0.0;isOptional=" +
                                      std::to_string(isOptional) +
                                      ";showUpdate=1;lowestSupportedSystemVersion=21;optionalReminderInterval=2"));
        server.reply("/API_REDEEM_CREDITS", replyOf(200, R"({"status":"ok","result":[]})"));
    }
    bool Pump(const std::function<bool()>& condition) { return Larkspan::testing::pumpUntil(app, condition); }
    std::size_t Count(const char* path) const { return server.requests(path).size(); }
};

TEST_F(FeaturesStartupTest, TheStartUpChecksOnceARunAndARequiredUpdateStaysUpOverTheGame) {
    Boot();
    ASSERT_TRUE(Pump([] { return ShownPopups().size() == 1; }));
    AppUpdatePopup* popup = ShownPopups().front();
    engine::SceneObject* ui = engine::SceneObject::find("UI");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(popup->sceneObject().parent(), ui) << "under the canvas the popup looks for";
    ASSERT_NE(popup->sceneObject().findChild("Card/Update"), nullptr);
    EXPECT_EQ(popup->sceneObject().findChild("Card/Later"), nullptr) << "the required offer, which has no way out";
    EXPECT_EQ(popup->sceneObject().findChild("Card/Close"), nullptr);

    // The game scene loads, and loads again for the next level: the offer stays, nothing is asked again.
    ASSERT_TRUE(Pump([] { return engine::SceneManager::activeScene().name() == "Game"; }));
    // Pins the count at one before the reload, so the equality after it shows that the reload sent
    // no second request.
    ASSERT_TRUE(Pump([this] { return Count("/API_REDEEM_CREDITS") == 1; }));
    Orchard::SceneLoader::ReloadScene(Orchard::SceneLoader::SceneTransition::None);
    // Sixty frames of 0.1 s are six seconds of game time, room for a repeated request or a second
    // popup to show itself.
    app.runFrames(60, 0.1);
    const std::vector<std::string> names = SceneNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Game"), 2);
    ASSERT_EQ(ShownPopups().size(), 1u);
    EXPECT_EQ(Count("/API_GET_APP_UPDATES"), 1u);
    EXPECT_EQ(Count("/API_REDEEM_CREDITS"), 1u);

    // Updating opens the store and brings the offer back.
    engine::SceneObject* update = ShownPopups().front()->sceneObject().findChild("Card/Update");
    ASSERT_NE(update, nullptr);
    update->getComponent<engine::Button>()->click();
    app.runFrames(30, 0.1);
    // Compares the whole list, so a second opening or a still encoded address would fail as well.
    EXPECT_EQ(engine::Application::openedUrls(), (std::vector<std::string>{"market://details?id=tower"}));
    EXPECT_EQ(ShownPopups().size(), 1u) << "the old one faded out, a new one is up";

    // The next run within 90 days asks for credits again, not for the update.
    app.restart();
    // The restart ends the configured run, so the environment has to be set again before Boot. The
    // stored settings carry over, which is what keeps the update check quiet this time.
    Configure();
    Boot();
    ASSERT_TRUE(Pump([this] { return Count("/API_REDEEM_CREDITS") == 2; }));
    ASSERT_TRUE(Pump([] { return engine::SceneManager::activeScene().name() == "Game"; }));
    // Three more seconds after the game scene, so an empty popup list means that no offer came and
    // not that it is still on its way.
    app.runFrames(30, 0.1);
    EXPECT_EQ(Count("/API_GET_APP_UPDATES"), 1u);
    EXPECT_TRUE(ShownPopups().empty());
}

TEST_F(FeaturesStartupTest, AnOptionalOfferCanBePutOffAndGoes) {
    // Has to come before Configure, which writes the value into the reply as text.
    isOptional = 1;
    Configure();
    Boot();
    ASSERT_TRUE(Pump([] { return ShownPopups().size() == 1; }));
    engine::SceneObject* later = ShownPopups().front()->sceneObject().findChild("Card/Later");
    ASSERT_NE(later, nullptr) << "the optional offer";
    ASSERT_NE(ShownPopups().front()->sceneObject().findChild("Card/Close"), nullptr);
    ASSERT_TRUE(Pump([] { return engine::SceneManager::activeScene().name() == "Game"; }));
    // The button was looked up before the game scene loaded, so this click also depends on the
    // popup having outlived the scene change.
    later->getComponent<engine::Button>()->click();
    app.runFrames(30, 0.1);
    EXPECT_TRUE(ShownPopups().empty());
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    // The 2 is the optionalReminderInterval of the reply. The fallback of -1 keeps a missing key
    // apart from a stored 0.
    EXPECT_EQ(engine::Settings::getInt(Larkspan::AppUpdateHelper::COUNTER_KEY, -1), 2) << "the next two checks stay silent";
}

// The plain offline start-up the other game tests run: no endpoint is configured, so the check
// fails at once, says so in the log, and the game starts as ever.
struct OfflineFeaturesStartupTest : game_testing::StartupFixture {};

TEST_F(OfflineFeaturesStartupTest, WithoutAnUpdateEndpointTheCheckFailsAtOnceAndTheGameStarts) {
    // Opened before Boot, so that a failure logged early in the start-up is caught too.
    engine::LogCapture log;
    Boot();
    ASSERT_TRUE(RunUntilScene("Game"));
    ASSERT_TRUE(Larkspan::testing::pumpUntil(app, [&] { return log.contains("Check app update failed"); }));
    EXPECT_TRUE(ShownPopups().empty());
}

}  // namespace
