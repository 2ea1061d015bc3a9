/*
 * Covers the optional plug-in classes, which are unknown to JavaRuntime until
 * NativePlugins::install is called with their name. Once installed they answer from
 * NativePlugins::current(), and for some facts from AndroidSystem::current(). The tests script
 * those two, install the class, clear the call record and then call static methods as a game
 * would. A new TestApp takes installed plug-ins away again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaObject.h"
#include "engine/android/JavaRuntime.h"
#include "engine/android/NativePlugins.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Runs the same cycle for each name in the catalogue, with a new app each time so that rounds do
// not affect one another.
TEST(NativePlugins, EachPluginIsMissingUntilInstalledAndAgainAfterAReset) {
    for (const std::string& name : NativePlugins::catalogue()) {
        SCOPED_TRACE(name);
        {
            testing::TestApp app;
            EXPECT_FALSE(JavaClass(name).valid());
            EXPECT_TRUE(NativePlugins::install(name));
            EXPECT_TRUE(JavaClass(name).valid());
            JavaRuntime::remove(name);
            EXPECT_FALSE(JavaClass(name).valid());
            // Installing again after a removal must work. It also leaves the class present when
            // the app ends, so the check on the next app has something to prove.
            EXPECT_TRUE(NativePlugins::install(name));
        }
        testing::TestApp next;
        EXPECT_FALSE(JavaClass(name).valid()) << "a test reset takes it away";
    }
    testing::TestApp app;
    // An unknown name is refused with false and defines no class.
    EXPECT_FALSE(NativePlugins::install("com.larkspan.trellis.Unknown"));
    EXPECT_FALSE(JavaClass("com.larkspan.trellis.Unknown").valid());
}

TEST(NativePlugins, TheUtilitiesAnswerTheScriptedDeviceAndAreRecorded) {
    testing::TestApp app;
    // A reference to the live state, so the assignments below reach what the plug-in reads.
    NativePlugins::Utilities& facts = NativePlugins::current().utilities;
    facts.installedPackages = {"com.other.game"};
    facts.appElapsedMilliseconds = 1500;
    facts.freeSpaceMB = 12;
    facts.externalFreeSpaceMB = 34;
    // The region and the Android id come from the device, not from the plug-in's own facts. The
    // display country is separate: it stays "United States" below while the region becomes "DE".
    AndroidSystem::current().country = "DE";
    AndroidSystem::current().secureStrings["android_id"] = "a1b2";
    ASSERT_TRUE(NativePlugins::install(NativePlugins::kUtilities));
    JavaRuntime::clearCalls();

    JavaClass utilities(NativePlugins::kUtilities);
    EXPECT_TRUE(utilities.callStatic<bool>("isPackageInstalled", "com.other.game"));
    EXPECT_FALSE(utilities.callStatic<bool>("isPackageInstalled", "com.none"));
    EXPECT_EQ(utilities.callStatic<int64_t>("getAppElapsedTime"), 1500);
    EXPECT_EQ(utilities.callStatic<std::string>("getAndroidBrowser"), "com.android.chrome");
    EXPECT_EQ(utilities.callStatic<float>("getRefreshRate"), 60.0f);
    EXPECT_EQ(utilities.callStatic<std::string>("getAndroidId"), "a1b2");
    EXPECT_EQ(utilities.callStatic<std::string>("getAdvertisingId"), AndroidSystem::current().advertisingId);
    EXPECT_EQ(utilities.callStatic<std::string>("getLanguageCode"), "en");
    EXPECT_EQ(utilities.callStatic<std::string>("getDisplayCountry"), "United States");
    EXPECT_EQ(utilities.callStatic<std::string>("getRegion"), "DE");
    // Two numbers arrive in one string with a comma between them, so a caller has to split it.
    EXPECT_EQ(utilities.callStatic<std::string>("getDeviceSpace"), "59000,21000");
    // The flag selects the storage: false reads freeSpaceMB, here 12, and true reads
    // externalFreeSpaceMB, here 34.
    EXPECT_EQ(utilities.callStatic<int64_t>("getFreeSpaceMB", false), 12);
    EXPECT_EQ(utilities.callStatic<int64_t>("getFreeSpaceMB", true), 34);
    EXPECT_EQ(utilities.callStatic<int64_t>("getMemoryUsed"), 900);
    // Argument counts must match exactly. This call has one too few and the next has one too many.
    EXPECT_THROW(utilities.callStatic<int64_t>("getFreeSpaceMB"), BridgeError) << "the argument is required";
    EXPECT_THROW(utilities.callStatic<std::string>("getRegion", 1), BridgeError);

    // Calls are kept in order whatever they answered, so index 1 is the query for the package that
    // is not installed.
    const auto asked = JavaRuntime::callsTo(NativePlugins::kUtilities, "isPackageInstalled");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].describe(), "com.larkspan.trellis.utils.Utilities.isPackageInstalled(\"com.none\")");
}

TEST(NativePlugins, TheExitInfoPluginAnswersItsScriptedText) {
    testing::TestApp app;
    // The scripted text is handed back unchanged, even when it describes a failure. The argument 5
    // shows up in the record.
    NativePlugins::current().exitInfo.reply = R"({"success":false,"error":"denied"})";
    ASSERT_TRUE(NativePlugins::install(NativePlugins::kExitInfo));
    JavaRuntime::clearCalls();
    JavaClass plugin(NativePlugins::kExitInfo);
    EXPECT_EQ(plugin.callStatic<std::string>("getApplicationExitInfo", 5), R"({"success":false,"error":"denied"})");
    EXPECT_THAT(JavaRuntime::callTexts(),
                ElementsAre("class com.larkspan.applicationexitinfo.ApplicationExitInfoPlugin",
                            "com.larkspan.applicationexitinfo.ApplicationExitInfoPlugin.getApplicationExitInfo(5)"));
}

}  // namespace
}  // namespace engine
