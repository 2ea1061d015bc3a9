/*
 * Checks the device and app queries of two bridges, DeviceInfoUtility and TrellisApi, with the
 * Java side faked. The tests set facts on the fake platform and the fake utilities plugin, ask
 * through the singletons, and compare both the answers and what was logged or called. One table of
 * queries is run twice, without and with the plugin, so each query has its fallback and its real
 * answer checked side by side. The last part steps frames of chosen lengths to pin down when the
 * frame rate counter publishes. The facts belong to the running TestApp, so a test builds its app
 * first and scripts it afterwards.
 */
#include "plugins/utils/DeviceInfoUtility.h"
#include "plugins/utils/TrellisApi.h"

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaRuntime.h"
#include "engine/android/NativePlugins.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using DeviceType = DeviceInfoUtility::DeviceType;

TEST(DeviceInfoUtilityTest, TheDeviceTypeFollowsThePlatformAndTheModel) {
    struct Case {
        engine::Platform platform;
        const char* model;
        DeviceType type;
    };
    // On iOS the model picks the type and an unfamiliar one gives Unknown. Desktop and Editor
    // share the type Editor.
    const Case cases[] = {
        {engine::Platform::Android, "Pixel 7", DeviceType::Android},
        {engine::Platform::IOS, "iPad13,4", DeviceType::iPad},
        {engine::Platform::IOS, "iPhone14,2", DeviceType::iPhone},
        {engine::Platform::IOS, "iPod9,1", DeviceType::iPod},
        {engine::Platform::IOS, "Watch", DeviceType::Unknown},
        {engine::Platform::Desktop, "PC", DeviceType::Editor},
        {engine::Platform::Editor, "PC", DeviceType::Editor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        engine::testing::TestAppOptions options;
        options.identity.platform = c.platform;
        options.identity.deviceModel = c.model;
        // The identity is handed over when the app is built, so each case needs a new one. The
        // expected types change from row to row, so a type remembered from an earlier app would
        // fail here.
        engine::testing::TestApp app(options);
        EXPECT_EQ(DeviceInfoUtility::Instance().GetDeviceType(), c.type);
    }
}

TEST(DeviceInfoUtilityTest, TheSystemLevelIsComparedAsANumber) {
    engine::testing::TestApp app;
    engine::AndroidSystem::current().sdkInt = 21;
    DeviceInfoUtility& device = DeviceInfoUtility::Instance();
    EXPECT_EQ(device.SystemVersion(), "21");
    EXPECT_TRUE(device.IsOsVersionGreaterThanOrEqual("21"));
    // The minimum may have a fraction: 21 is below 21.5, so it must not be cut down to 21 before
    // comparing.
    EXPECT_FALSE(device.IsOsVersionGreaterThanOrEqual("21.5"));
    EXPECT_TRUE(device.IsOsVersionGreaterThanOrEqual("20"));
    // Text that is no number throws instead of answering false, so callers have to pass a numeric
    // level.
    EXPECT_THROW(device.IsOsVersionGreaterThanOrEqual("new"), std::invalid_argument);
}

TEST(TrellisApiTest, TheInstalledCheckAsksThePluginAndIsFalseWithoutIt) {
    engine::testing::TestApp app;
    engine::LogCapture log;
    EXPECT_FALSE(TrellisApi::Instance().IsAppInstalled("com.other"));
    EXPECT_TRUE(log.contains("TrellisApi: IsAppInstalled failed!"));
    // The class appears only after the first ask has failed, so a failed lookup must not be
    // remembered. The handler compares the package name, which shows that the argument reaches
    // Java and that a false can also be the plugin's own answer.
    engine::JavaRuntime::define(TrellisApi::UTILITIES_PLUGIN).staticMethod("isPackageInstalled", [](const engine::JavaCall& call) {
        return engine::JavaValue(call.string(0) == "com.other");
    });
    EXPECT_TRUE(TrellisApi::Instance().IsAppInstalled("com.other"));
    EXPECT_FALSE(TrellisApi::Instance().IsAppInstalled("com.none"));
}


// What one answer reads as, for the tables below.
std::string Text(const std::vector<std::optional<std::string>>& pieces) {
    // The count comes first so that no pieces ("0:") and one empty piece ("1:[]") read
    // differently; an absent piece differs from an empty one too. For example, "64000" followed by
    // an absent piece gives "2:[64000][absent]".
    std::string out = std::to_string(pieces.size()) + ":";
    for (const auto& piece : pieces) out += piece ? "[" + *piece + "]" : "[absent]";
    return out;
}

// One query with its expected result in both situations. The result is turned into text so that
// bools, numbers, strings and lists fit one table. The singleton is fetched inside ask, so it is
// looked up in the app the test has just built, not when the table is made.
struct Answer {
    const char* what;
    std::function<std::string()> ask;
    std::string withoutPlugin;
    // Not always named after the query: GetAvailableMemory reports the failure of GetMemoryUsed,
    // on which it depends.
    const char* errorLine;
    std::string withPlugin;
};

// Numbers read as std::to_string writes them, so 1500 milliseconds become "1.500000" seconds and
// true becomes "1". Available memory is the total less the used part: 3072 - 1000 = 2072 with the
// plugin, and 3072 - 0 = 3072 without it, because the used figure falls back to 0.
std::vector<Answer> Answers() {
    return {
        {"IsAppInstalled", [] { return std::to_string(TrellisApi::Instance().IsAppInstalled("com.other.game")); }, "0",
         "TrellisApi: IsAppInstalled failed!", "1"},
        {"AppElapsedTime", [] { return std::to_string(TrellisApi::Instance().AppElapsedTime()); }, "-1.000000",
         "TrellisApi: Can not get the AppElapsedTime property!", "1.500000"},
        {"Browser", [] { return TrellisApi::Instance().Browser(); }, "unknown", "TrellisApi: Can not get the Browser property!",
         "com.android.chrome"},
        {"GetRefreshRate", [] { return std::to_string(TrellisApi::Instance().GetRefreshRate()); }, "0.000000",
         "TrellisApi: GetRefreshRate failed!", "90.000000"},
        {"GetAndroidId", [] { return DeviceInfoUtility::Instance().GetAndroidId(); }, "", "DeviceInfoUtility: GetAndroidId failed!",
         "a1b2c3"},
        {"GetAdvertisingId", [] { return DeviceInfoUtility::Instance().GetAdvertisingId(); }, "",
         "DeviceInfoUtility: GetAdvertisingId failed!", "ad-1"},
        {"GetLanguageCode", [] { return DeviceInfoUtility::Instance().GetLanguageCode(); }, "en",
         "DeviceInfoUtility: GetLanguageCode failed!", "de"},
        {"GetDisplayCountry", [] { return DeviceInfoUtility::Instance().GetDisplayCountry(); }, "United States",
         "DeviceInfoUtility: GetDisplayCountry failed!", "Deutschland"},
        {"GetRegion", [] { return DeviceInfoUtility::Instance().GetRegion(); }, "US", "DeviceInfoUtility: GetRegion failed!", "DE"},
        {"GetDeviceSpace", [] { return Text(DeviceInfoUtility::Instance().GetDeviceSpace()); }, "2:[absent][absent]",
         "DeviceInfoUtility: GetDeviceSpace failed!", "2:[64000][1200]"},
        {"GetFreeSpaceMB", [] { return std::to_string(DeviceInfoUtility::Instance().GetFreeSpaceMB(true)); }, "0",
         "DeviceInfoUtility: GetFreeSpaceMB failed!", "77"},
        {"GetMemoryUsed", [] { return std::to_string(DeviceInfoUtility::Instance().GetMemoryUsed()); }, "0",
         "DeviceInfoUtility: GetMemoryUsed failed!", "1000"},
        {"GetAvailableMemory", [] { return std::to_string(DeviceInfoUtility::Instance().GetAvailableMemory()); }, "3072",
         "DeviceInfoUtility: GetMemoryUsed failed!", "2072"},
    };
}

// Sets values that differ from the fallbacks, so an answer shows where it came from. The browser
// is not set here, so its row relies on the value the fake plugin starts with. A change to a
// figure here needs the same change in the withPlugin column.
void ScriptDevice() {
    engine::NativePlugins::Utilities& facts = engine::NativePlugins::current().utilities;
    facts.installedPackages = {"com.other.game"};
    facts.appElapsedMilliseconds = 1500;
    facts.refreshRate = 90.0f;
    facts.displayCountry = "Deutschland";
    facts.deviceSpace = "64000,1200";
    facts.externalFreeSpaceMB = 77;
    facts.memoryUsedMB = 1000;
    // The identifiers, the language and the region come from the system, not from the plugin's own
    // facts, yet their queries still fall back when the plugin is missing.
    engine::AndroidSystem& system = engine::AndroidSystem::current();
    system.secureStrings["android_id"] = "a1b2c3";
    system.advertisingId = "ad-1";
    system.language = "de";
    system.country = "DE";
}

// This is the total that GetTotalMemory answers and from which GetAvailableMemory subtracts.
engine::testing::TestAppOptions WithMemory(int megabytes) {
    engine::testing::TestAppOptions options;
    options.identity.systemMemoryMegabytes = megabytes;
    return options;
}

TEST(DeviceUtilitiesTest, WithoutThePluginEachAnswerIsNeutralWithItsOneErrorLine) {
    for (const Answer& a : Answers()) {
        SCOPED_TRACE(a.what);
        engine::testing::TestApp app(WithMemory(3072));
        // The facts are scripted here too, though the plugin is not installed: a neutral answer
        // then proves that the bridge did not get at them some other way.
        ScriptDevice();
        engine::LogCapture log;
        std::string answer;
        EXPECT_NO_THROW(answer = a.ask());
        EXPECT_EQ(answer, a.withoutPlugin);
        // Exactly one line, so a query that logs the same failure twice fails as well.
        EXPECT_EQ(log.count(a.errorLine), 1);
        // Looking for the class is allowed; going on to call a method after the lookup has failed
        // is not.
        for (const auto& call : engine::JavaRuntime::calls())
            EXPECT_EQ(call.kind, engine::JavaCallRecord::Kind::FindClass) << "no call is made: " << call.describe();
    }
}

TEST(DeviceUtilitiesTest, WithThePluginEachAnswerIsThePluginsWithoutErrors) {
    for (const Answer& a : Answers()) {
        SCOPED_TRACE(a.what);
        engine::testing::TestApp app(WithMemory(3072));
        ScriptDevice();
        // The only difference in set-up from the test before. Installing must leave the facts
        // scripted above in place.
        ASSERT_TRUE(engine::NativePlugins::install(engine::NativePlugins::kUtilities));
        engine::LogCapture log;
        EXPECT_EQ(a.ask(), a.withPlugin);
        // Checked apart from the answer, since a right value could still come with an error line.
        EXPECT_EQ(log.count(a.errorLine), 0);
    }
}

TEST(DeviceUtilitiesTest, TheDeviceSpaceIsSplitAtEveryCommaKeepingEmptyPieces) {
    struct Case {
        const char* answer;
        const char* pieces;
    };
    // There is always one piece more than there are commas: two commas in "64000,,1200" give three
    // pieces, and an empty answer gives one empty piece. A caller therefore cannot count on a
    // second piece being there.
    const Case cases[] = {
        {"64000,1200", "2:[64000][1200]"},
        {"64000", "1:[64000]"},
        {"64000,,1200", "3:[64000][][1200]"},
        {"", "1:[]"},
        {",", "2:[][]"},
    };
    engine::testing::TestApp app;
    ASSERT_TRUE(engine::NativePlugins::install(engine::NativePlugins::kUtilities));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // All cases share one app, so the bridge has to ask the plugin each time; a kept first
        // answer would fail the second row.
        engine::NativePlugins::current().utilities.deviceSpace = c.answer;
        EXPECT_EQ(Text(DeviceInfoUtility::Instance().GetDeviceSpace()), c.pieces);
    }
}

TEST(DeviceUtilitiesTest, FiguresOfThePlatform) {
    engine::testing::TestAppOptions options = WithMemory(5800);
    options.identity.deviceModel = "Pixel 7";
    engine::testing::TestApp app(options);
    DeviceInfoUtility& device = DeviceInfoUtility::Instance();
    EXPECT_EQ(device.GetTotalMemory(), 5800);
    EXPECT_EQ(device.GetDeviceName(), "Pixel 7");
    struct Case {
        int64_t bytes;
        float megabytes;
    };
    // A megabyte is 1'048'576 bytes here. 3'145'727 is one byte short of three and gives 2, while
    // 1'048'575 gives 0. The last case, 2 to the power of 40, does not fit in 32 bits and catches
    // a narrowed byte count.
    const Case cases[] = {{3'145'727, 2.0f}, {3'145'728, 3.0f}, {1'048'575, 0.0f}, {int64_t{1} << 40, 1'048'576.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        engine::Device::setReservedMemoryBytes(c.bytes);
        EXPECT_EQ(device.GetTotalReservedMemoryMB(), c.megabytes) << "whole megabytes, truncated";
    }
}

TEST(DeviceUtilitiesTest, TheSystemLevelTableOfMinimums) {
    struct Case {
        int level;
        const char* minimum;
        bool atLeast;
    };
    // The pair 34 and "8" tells numbers from text: compared as strings, "34" would sort before "8"
    // and the answer would be false.
    const Case cases[] = {{21, "21", true}, {20, "21", false}, {22, "21.5", true}, {21, "21.5", false}, {34, "8", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " >= " + c.minimum);
        engine::testing::TestApp app;
        engine::AndroidSystem::current().sdkInt = c.level;
        EXPECT_EQ(DeviceInfoUtility::Instance().IsOsVersionGreaterThanOrEqual(c.minimum), c.atLeast);
    }
}

TEST(TrellisApiTest, TheBrowserIsAskedAgainOnlyWhileThePluginAnswersNothing) {
    engine::testing::TestApp app;
    ASSERT_TRUE(engine::NativePlugins::install(engine::NativePlugins::kUtilities));
    // An empty name is handed on but not kept, so the next ask goes to the plugin again.
    engine::NativePlugins::current().utilities.browser = "";
    EXPECT_EQ(TrellisApi::Instance().Browser(), "");
    engine::NativePlugins::current().utilities.browser = "org.mozilla.firefox";
    EXPECT_EQ(TrellisApi::Instance().Browser(), "org.mozilla.firefox");
    engine::NativePlugins::current().utilities.browser = "com.android.chrome";
    EXPECT_EQ(TrellisApi::Instance().Browser(), "org.mozilla.firefox") << "a name once given is kept";
    // Three asks make two Java calls: the empty answer and the first real name. The third is
    // served from the kept name.
    EXPECT_EQ(engine::JavaRuntime::callsTo(engine::NativePlugins::kUtilities, "getAndroidBrowser").size(), 2u);
}

TEST(TrellisApiTest, ThePluginClassIsResolvedOnceForTheBridgesLife) {
    engine::testing::TestApp app;
    ASSERT_TRUE(engine::NativePlugins::install(engine::NativePlugins::kUtilities));
    TrellisApi::Instance().GetRefreshRate();
    TrellisApi::Instance().AppElapsedTime();
    TrellisApi::Instance().IsAppInstalled("x");
    // Three different queries run above, so a lookup per query would give 3. Only lookups of this
    // class are counted, as other classes may be looked up too.
    int resolved = 0;
    for (const auto& call : engine::JavaRuntime::calls())
        if (call.kind == engine::JavaCallRecord::Kind::FindClass && call.className == engine::NativePlugins::kUtilities) ++resolved;
    EXPECT_EQ(resolved, 1);
}

TEST(TrellisApiTest, TheMoreGamesPageCarriesTheAppName) {
    engine::testing::TestApp app;
    // The host comes from the top level of the environment and the app name from its android
    // section.
    testing::UseEnvironment({{"moreGamesHost", engine::Value("games.example.test")},
                             {"android", engine::Value::map({{"appName", engine::Value("tower drop")}})}});
    EXPECT_EQ(TrellisApi::Instance().GetMoreGameURL(),
              "https://games.example.test/moreGames2/moregames.php?appName=tower drop&device=android");
}

// The app is a member, so it exists before the constructor body runs; the environment is then set
// between building the app and booting it.
struct FpsTest : ::testing::Test {
    engine::testing::TestApp app;
    FpsTest() {
        testing::UseEnvironment();
        app.boot();
    }
    // Steps frames of a steady length until a rate is published; the frames it took, or -1.
    int FramesUntilPublished(double dt, float before) {
        // Publishing is noticed only by a change of the rate. A window that gives the same rate as
        // before would go unseen and end in -1, so the tests pick frame lengths whose rates
        // differ: 4, 10 and 8.
        for (int frame = 1; frame <= 100; ++frame) {
            app.step(dt);
            if (DeviceInfoUtility::Instance().CurrentFPS() != before) return frame;
        }
        return -1;
    }
};

TEST_F(FpsTest, EachWindowOfASecondPublishesItsFramesOverItsTime) {
    ASSERT_NE(GlobalContext::Instance(), nullptr);
    // Gives the current frame a known length, because the counter includes the frame in which it
    // is started.
    app.step(0.25);
    DeviceInfoUtility& device = DeviceInfoUtility::Instance();
    device.StartCalculateFPS();  // counts this frame
    EXPECT_EQ(device.CurrentFPS(), 0.0f);
    EXPECT_EQ(FramesUntilPublished(0.25, 0.0f), 4) << "four frames make the second, the fifth publishes";
    EXPECT_FLOAT_EQ(device.CurrentFPS(), 4.0f);
    // The publishing frame is in no window: the next one starts on the frame after it.
    EXPECT_EQ(FramesUntilPublished(0.1, 4.0f), 11);
    // Ten frames of 0.1 fill the window, 10 / 1.0 = 10, and the eleventh publishes.
    EXPECT_FLOAT_EQ(device.CurrentFPS(), 10.0f);
}

TEST_F(FpsTest, ASecondStartKeepsTheRunningWindowAndAStopFreezesTheRate) {
    app.step(0.25);
    DeviceInfoUtility& device = DeviceInfoUtility::Instance();
    device.StartCalculateFPS();
    app.step(0.25);
    // Two frames are already counted, the starting one and the step after it. Two more fill the
    // second and the third publishes; had this call begun a new window, it would take four.
    device.StartCalculateFPS();
    EXPECT_EQ(FramesUntilPublished(0.25, 0.0f), 3);
    EXPECT_FLOAT_EQ(device.CurrentFPS(), 4.0f);
    device.StopCalculateFPS();
    // These 30 frames last 3.75 seconds, long enough for a running counter to publish 8, so the
    // unchanged 4 shows that it has stopped.
    app.runFrames(30, 0.125);
    EXPECT_FLOAT_EQ(device.CurrentFPS(), 4.0f);
    device.StartCalculateFPS();
    // The current frame of 0.125 counts as the first, seven more complete the second and the
    // eighth step publishes 8 / 1.0 = 8. Frames left over from before the stop would make it come
    // sooner.
    EXPECT_EQ(FramesUntilPublished(0.125, 4.0f), 8) << "a new window from the new start";
    EXPECT_FLOAT_EQ(device.CurrentFPS(), 8.0f);
}

TEST_F(FpsTest, TheRoutineOutlivesASceneLoad) {
    app.step(0.25);
    DeviceInfoUtility::Instance().StartCalculateFPS();
    engine::SceneRegistry::add("Other", [] {});
    bool loaded = false;
    // The load is only requested here and completes during the steps below, in the middle of the
    // counting window.
    engine::SceneManager::loadSceneAsync("Other", [&loaded] { loaded = true; });
    // The same four steps as without a load, so the change of scene neither ends the routine nor
    // costs it a frame.
    EXPECT_EQ(FramesUntilPublished(0.25, 0.0f), 4);
    // Without this check the test could pass with the load still pending and prove nothing about
    // outliving it.
    EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace Larkspan
