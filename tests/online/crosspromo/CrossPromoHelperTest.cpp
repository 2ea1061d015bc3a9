/*
 * Covers the choice of promotions and the video tile that shows them. Tests put a table among the
 * built-in resources, call Init on the helper to load it, then ask for promotions or activate the
 * panel. A scripted service object stands in for the device and records sounds and log calls, so a
 * test can steer the filters and see what a tap did. The panel tests build on the helper fixture
 * and add a small scene with a player, a canvas group and a title.
 */
#include "online/crosspromo/CrossPromoHelperBase.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/save/SaveDataHelper.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"
#include "online/crosspromo/ICrossPromoServices.h"
#include "tests/engine/support/Mp4Fixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using DeviceType = ICrossPromoServices::DeviceType;

struct ScriptedServices : ICrossPromoServices {
    DeviceType GetDeviceType() const override { return deviceType; }
    bool IsAppInstalled(const std::string& scheme) const override { return installed.count(scheme) > 0; }
    // The version must start with a number, or stoi throws. With the default level of 30, "29"
    // passes and "31" does not.
    bool IsOsVersionGreaterThanOrEqual(const std::string& version) const override { return std::stoi(version) <= apiLevel; }
    void PlayAcceptBtnSound() override { ++sounds; }
    // State and source are joined by a space, so a tap is compared as "click " followed by the
    // opened URL.
    void LogCrossPromo(const std::string& state, const std::string& source) override { logged.push_back(state + " " + source); }
    DeviceType deviceType = DeviceType::Editor;
    std::set<std::string> installed;
    int apiLevel = 30;
    int sounds = 0;
    std::vector<std::string> logged;
};

std::string Row(const std::string& cells) { return R"({"dataType":"games","dataValue":")" + cells + R"("})"; }

// The built-in table of promotions.
void BuiltInTable(const std::vector<std::string>& rows) {
    std::string joined;
    for (const std::string& row : rows) joined += (joined.empty() ? "" : ",") + Row(row);
    engine::Resources::add("crossPromoFlight",
                           R"({"result":{"flight":1,"lastUpdateHash":"h","summaryData":[)" + joined + "]}}");
}

struct CrossPromoHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    ScriptedServices services;
    CrossPromoHelperTest() {
        testing::UseEnvironment({{"enableCrossPromoHelper", engine::Value(true)}});
        // The registry gets a pointer to a member of this fixture and the fixture keeps ownership.
        Installed<ICrossPromoServices>::Install(&services);
    }
    // The destructor body runs before the members are destroyed, so the pointer is withdrawn while
    // services still exists.
    ~CrossPromoHelperTest() override { Installed<ICrossPromoServices>::Install(nullptr); }
    CrossPromoHelper& Helper() { return CrossPromoHelper::Instance(); }
    // The app names handed out by `count` turns of a placement.
    std::vector<std::string> Turns(CrossPromoType type, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            auto data = Helper().GetNextData(type, false);
            // A dash marks a turn without a promotion, which keeps the result as long as count.
            names.push_back(data ? data->appName : "-");
        }
        return names;
    }
};

// Priority 9 puts com.a first and its frequency of 2 gives it two turns, then com.b gets one, so
// six turns are two full rounds. Frequency 0 keeps com.off out despite its priority of 50. The
// sixth turn was com.b, which is what GetCurrentData then returns.
TEST_F(CrossPromoHelperTest, APlacementRotatesByPriorityAndFrequency) {
    BuiltInTable({"appName=com.b;priority=1;frequency=1;type=0;", "appName=com.a;priority=9;frequency=2;type=0;",
                  "appName=com.off;priority=50;frequency=0;type=0;", "appName=com.w;priority=1;frequency=3;type=1;"});
    Helper().Init();
    EXPECT_EQ(Turns(CrossPromoType::TitleScreen, 6), (std::vector<std::string>{"com.a", "com.a", "com.b", "com.a", "com.a", "com.b"}));
    EXPECT_EQ(Turns(CrossPromoType::WinScreen, 4), (std::vector<std::string>{"com.w", "com.w", "com.w", "com.w"}))
        << "a placement of one rotates on its own";
    EXPECT_EQ(Helper().GetCurrentData(CrossPromoType::TitleScreen, false)->appName, "com.b");
    EXPECT_EQ(Helper().GetAppData(CrossPromoType::TitleScreen, "com.b", false)->appName, "com.b");
    EXPECT_EQ(Helper().GetAppData(CrossPromoType::TitleScreen, "com.none", false), nullptr);
    engine::LogCapture log;
    EXPECT_EQ(Helper().GetNextData(CrossPromoType::Banner, false), nullptr);
    EXPECT_TRUE(log.contains("Can not find the cross promo data! Please check"));
}

TEST_F(CrossPromoHelperTest, OnlyPromotionsForThisDeviceAndNotInstalledAreHandedOut) {
    const std::string self = engine::Application::identity().bundleId;
    BuiltInTable({"appName=" + self + ";frequency=1;device=googleplay;", "appName=com.installed;frequency=1;device=googleplay;verifySchema=com.installed;",
                  "appName=com.android;frequency=1;device=googleplay|amazon;", "appName=com.ios;frequency=1;device=iphone|ipad;",
                  "appName=com.nodevice;frequency=1;", "appName=com.amazon;frequency=1;device=amazon;"});
    services.installed = {"com.installed"};
    struct Case {
        DeviceType type;
        std::set<std::string> shown;
    };
    const Case cases[] = {
        {DeviceType::Android, {"com.android"}},
        {DeviceType::iPad, {"com.ios"}},
        {DeviceType::iPod, {}},
        {DeviceType::Editor, {"com.android", "com.ios", "com.nodevice", "com.amazon"}},
        {DeviceType::Unknown, {"com.android", "com.ios", "com.nodevice", "com.amazon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        services.deviceType = c.type;
        // Init follows the change of device type, so the lists are built for the device of this
        // case.
        Helper().Init();
        std::set<std::string> shown;
        // At most four promotions remain, at one turn each, so eight turns go round at least twice
        // and reach every one of them.
        for (const std::string& name : Turns(CrossPromoType::TitleScreen, 8))
            if (name != "-") shown.insert(name);
        EXPECT_EQ(shown, c.shown);
    }
}

// The referrer value has its own = and & written as %3D and %26, so the store reads it as one
// parameter instead of splitting it at utm_medium.
TEST_F(CrossPromoHelperTest, AStoreLinkCarriesTheReferrerOfThisApp) {
    const std::string self = engine::Application::identity().bundleId;
    BuiltInTable({"appName=com.a;frequency=1;clickUrl=https%3A%2F%2Fstore.test%2Fdetails%3Fid%3Dcom.a;"});
    Helper().Init();
    EXPECT_EQ(Helper().GetNextData(CrossPromoType::TitleScreen, false)->clickUrl,
              "https://store.test/details?id=com.a&referrer=utm_source%3D" + self + "%26utm_medium%3Dcross_promo");
}

// The fixture switched the helper on, so it is turned off here before Init. The table is present,
// which means the empty map comes from the switch.
TEST_F(CrossPromoHelperTest, SwitchedOffNothingIsLoaded) {
    GlobalContext::Environment().enableCrossPromoHelper = false;
    BuiltInTable({"appName=com.a;frequency=1;"});
    Helper().Init();
    EXPECT_TRUE(Helper().InfoMap().empty());
}

// The raw pointers are shortcuts to components that the scene object created; the panel reaches
// the same components through its handles.
struct CrosspromoVideoPanelTest : CrossPromoHelperTest {
    CrosspromoVideoPanel* panel = nullptr;
    engine::VideoPlayer* player = nullptr;
    engine::CanvasGroup* group = nullptr;
    engine::Text* title = nullptr;

    CrosspromoVideoPanelTest() {
        AdsManager::SetLEDDecision(false);
        engine::SceneObject* tile = engine::SceneObject::create("CrossPromoTile");
        panel = tile->addComponent<CrosspromoVideoPanel>();
        player = tile->addComponent<engine::VideoPlayer>();
        group = tile->addComponent<engine::CanvasGroup>();
        title = engine::SceneObject::create("Title", tile)->addComponent<engine::Text>();
        panel->videoPlayer = engine::Handle<engine::VideoPlayer>(player);
        panel->canvasGroup = engine::Handle<engine::CanvasGroup>(group);
        panel->GameTitleText = engine::Handle<engine::Text>(title);
        // Level 2 is the lowest at which the tile shows. Together with the feature flag below and
        // the device not being low-end, it leaves the promotion itself as the remaining condition.
        SaveDataHelper::Instance().SetInt("userHighestLevel", 2);
        engine::Resources::add("flight", R"({"status":"ok","result":{"flight":1,"lastUpdateHash":"h","summaryData":[)"
                                         R"({"dataType":"EnableFeatures","dataValue":"pk_id=EnableCrossPromo;value=True;"}]}})");
    }
    // A promotion whose video is already in the cache.
    void CachedVideoPromotion() {
        BuiltInTable({"appName=com.a;title=Game A;frequency=1;videoUrl=http%3A%2F%2Fv.test%2Fa.mp4;clickUrl=https%3A%2F%2Fs.test%2Fa;"});
        Helper().Init();
        // The cache path is known only after Init has parsed the table, so the video is written
        // afterwards. With the file in place the tile needs no download.
        const std::string path = *CrossPromoFlightTable::Instance().CrossPromoDataList().at(0)->VideoFilePath;
        ASSERT_TRUE(engine::Files::writeText(path, engine::testing::mp4(1000, 5000)));
    }
};

// The tile object is active from the start but fully transparent, and alpha goes to 1 once the
// player has prepared the video. A tap after that opens the store, plays the sound and is logged
// once.
TEST_F(CrosspromoVideoPanelTest, TheTileShowsOnlyOnceItsVideoCanPlayAndATapOpensTheStore) {
    CachedVideoPromotion();
    panel->ActivateCrossPromo();
    EXPECT_TRUE(panel->sceneObject().activeSelf());
    EXPECT_EQ(group->alpha(), 0.0f) << "invisible until the video is prepared";
    EXPECT_EQ(player->source(), *CrosspromoVideoPanel::crossPromoData()->VideoFilePath);
    EXPECT_TRUE(player->isLooping());
    EXPECT_EQ(title->text(), "Game A");
    ASSERT_TRUE(app.runUntil([&] { return group->alpha() == 1.0f; }, 30));
    panel->OnCrossPromotionButtonClick();
    ASSERT_EQ(engine::Application::openedUrls().size(), 1u);
    // A reverse search limited to position 0 returns 0 only if the URL starts with this text.
    EXPECT_EQ(engine::Application::openedUrls()[0].rfind("https://s.test/a&referrer=", 0), 0u);
    EXPECT_EQ(services.sounds, 1);
    ASSERT_EQ(services.logged.size(), 1u);
    EXPECT_EQ(services.logged[0], "click " + engine::Application::openedUrls()[0]);

    panel->sceneObject().setActive(false);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->source(), "") << "a hidden tile lets its video go";
}

// No frame runs between activation and the tap, so the video cannot have become ready. The tap is
// still counted in the log although no page opens.
TEST_F(CrosspromoVideoPanelTest, ATapBeforeTheVideoIsReadyOpensNothingButIsLogged) {
    CachedVideoPromotion();
    panel->ActivateCrossPromo();
    panel->OnCrossPromotionButtonClick();
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    EXPECT_EQ(services.logged.size(), 1u);
}

// The second case meets every condition at the lowest level, 2, while the others fail one each:
// level 1, a low-end device at level 5, and a promotion whose frequency of 0 removes it.
TEST_F(CrosspromoVideoPanelTest, TheTileHidesBelowLevelTwoOnALowEndDeviceOrWithoutAPromotion) {
    struct Case {
        int highestLevel;
        bool lowEnd;
        bool promotion;
        bool shown;
    };
    for (const Case& c : {Case{1, false, true, false}, Case{2, false, true, true}, Case{5, true, true, false},
                          Case{5, false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.highestLevel << c.lowEnd << c.promotion);
        BuiltInTable({c.promotion ? "appName=com.a;frequency=1;" : "appName=com.a;frequency=0;"});
        Helper().Init();
        SaveDataHelper::Instance().SetInt("userHighestLevel", c.highestLevel);
        AdsManager::SetLEDDecision(c.lowEnd);
        // An earlier case may have hidden the tile, so it is switched on again; otherwise a case
        // expecting it hidden could pass without the panel doing anything.
        panel->sceneObject().setActive(true);
        panel->ActivateCrossPromo();
        EXPECT_EQ(panel->sceneObject().activeSelf(), c.shown);
    }
}

}  // namespace
}  // namespace Larkspan
