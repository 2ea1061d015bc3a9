/*
 * Checks how settings are put together and which source wins: code defaults give way to the
 * tracked resource, that to the local override file beside it, and that to the process
 * environment. Some tests hand text straight to FromJson(); others start a TestApp on a resources
 * folder and go through LoadBuiltIn() or GlobalContext. Where the log matters, a LogCapture is
 * made after the app and before the load, so that it sees the load's messages. Environment
 * variables belong to the whole process, so a test that sets them unsets them right after the
 * load, before an assertion can end it early.
 */
#include "framework/core/EnvironmentVariables.h"

#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/TrellisConsts.h"
#include "framework/save/AES.h"
#include "engine/log/Log.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace Larkspan {
namespace {

std::string ShippedResourceFolder() {
    return test_support::shippedResources().string();
}

TEST(EnvironmentVariables, MissingMembersKeepTheCodeDefaults) {
    // An object without members parses, so the values below are the code's own defaults. The two
    // inputs at the end give nothing instead: [1] is valid JSON but no object, and the other is no
    // JSON.
    auto env = EnvironmentVariables::FromJson("{}");
    ASSERT_TRUE(env);
    EXPECT_TRUE(env->EnableNeverSleep());
    EXPECT_TRUE(env->ShouldEncryptSaveData());
    EXPECT_TRUE(env->EnableFlightLastHash());
    EXPECT_TRUE(env->EnableTenjinHelper());
    EXPECT_TRUE(env->EnableVibrationHelper());
    EXPECT_TRUE(env->EnableLsCrashLogger());
    EXPECT_TRUE(env->EnableLoggingTcrHelper());
    EXPECT_FALSE(env->AutoApplyDownloadedFlight());
    EXPECT_FALSE(env->EnableCrossPromoHelper());
    EXPECT_EQ(env->EnableAdsSdk(), AdsSdkEnum::AppLovinMax);
    EXPECT_EQ(env->PlatformSetting(), Platform::Android);
    EXPECT_EQ(env->EnableHalcyonCloudFlightKey(), "EnableHalcyonCloud");
    EXPECT_EQ(env->EnableTenjinOptInOutUsingCmpFlightKey(), "EnableTenjinOptInOutUsingCMP");
    EXPECT_EQ(env->AdsFlightTable(), "");
    EXPECT_FALSE(EnvironmentVariables::FromJson("[1]"));
    EXPECT_FALSE(EnvironmentVariables::FromJson("not json"));
}

TEST(EnvironmentVariables, ReadsMembersEnumerationsByNameOrNumberAndPlatformRecords) {
    // enableAdsSdk and editorPlatformSetting come by name and androidIapPlugin by number, where 1
    // is Amazon. unknownMember has to be passed over without failing the parse.
    auto env = EnvironmentVariables::FromJson(
        R"({"enableNeverSleep":false,"enableAdsSdk":"ironSource","androidIapPlugin":1,"editorPlatformSetting":"iOS",
            "adsFlightTable":"Ads","ios":{"appName":"tower.ios","storeUrl":"https://store/ios"},"unknownMember":3})");
    ASSERT_TRUE(env);
    EXPECT_FALSE(env->EnableNeverSleep());
    EXPECT_EQ(env->EnableAdsSdk(), AdsSdkEnum::ironSource);
    EXPECT_EQ(env->AndroidIapPlugin(), AndroidIapPluginEnum::Amazon);
    EXPECT_EQ(env->PlatformSetting(), Platform::iOS);
    EXPECT_EQ(env->AdsFlightTable(), "Ads");
    EXPECT_EQ(env->iOS().appName, "tower.ios");
    EXPECT_EQ(env->iOS().storeUrl, "https://store/ios");
}

TEST(EnvironmentVariables, SecretsCanComeFromTheProcessEnvironment) {
    // The name joins LARKSPAN, the record if there is one, and the member with underscores, in
    // capitals. A capital inside the member starts a new word and a digit does not, so privateKey1
    // gives PRIVATE_KEY1. An empty record name stands for a member at the top level.
    EXPECT_EQ(EnvironmentVariables::SecretOverrideName("android", "privateKey1"), "LARKSPAN_ANDROID_PRIVATE_KEY1");
    EXPECT_EQ(EnvironmentVariables::SecretOverrideName("", "saveCipherKey"), "LARKSPAN_SAVE_CIPHER_KEY");
    EXPECT_EQ(EnvironmentVariables::SecretOverrideName("", "deviceSpyGeoIpAuthenticator"),
              "LARKSPAN_DEVICE_SPY_GEO_IP_AUTHENTICATOR");
    ::setenv("LARKSPAN_ANDROID_PRIVATE_KEY2", "fromenv", 1);
    ::setenv("LARKSPAN_DEVICE_SPY_GEO_IP_AUTHENTICATOR", "ffffffffffffffffffffffffffffffff", 1);
    // Overrides are taken in during parsing: the variables are gone before the checks run, so the
    // result must hold the values itself. privateKey2 is in both sources and privateKey3 in the
    // text alone, which shows that an override leaves its neighbours as they are.
    auto env = EnvironmentVariables::FromJson(
        R"({"android":{"privateKey2":"fromfile","privateKey3":"k3"},"deviceSpyGeoIpHost":"https://geo.example",)"
        R"("deviceSpyGeoIpAuthenticator":"00000000000000000000000000000000"})");
    ::unsetenv("LARKSPAN_ANDROID_PRIVATE_KEY2");
    ::unsetenv("LARKSPAN_DEVICE_SPY_GEO_IP_AUTHENTICATOR");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->Android().privateKey2, "fromenv");
    EXPECT_EQ(env->Android().privateKey3, "k3");
    EXPECT_EQ(env->DeviceSpyGeoIpHost(), "https://geo.example");
    EXPECT_EQ(env->DeviceSpyGeoIpAuthenticator(), "ffffffffffffffffffffffffffffffff");
}

// A resources folder of its own holding the tracked resource and, when given, the untracked
// override file beside it.
engine::testing::TestAppOptions WithResources(const std::string& resource, const std::string* local) {
    // A null local writes no second file, which differs from an empty text: that would leave an
    // empty file to be read. The writes use EXPECT because ASSERT returns without a value and
    // cannot stand in a function that returns one.
    engine::testing::TestAppOptions options;
    options.resourcesFolder = engine::testing::makeTempFolder("ls-resources");
    EXPECT_TRUE(engine::Files::writeText(options.resourcesFolder + "/EnvironmentVariables.json", resource));
    if (local) {
        EXPECT_TRUE(engine::Files::writeText(options.resourcesFolder + "/EnvironmentVariables.local.json", *local));
    }
    return options;
}

const std::string kTrackedResource =
    R"({"saveCipherKey":"development-cipher-key-000000000","isDebugBuild":true,)"
    R"("android":{"appName":"tower","privateKey1":"dev1","privateKey2":"dev2"},)"
    R"("trellisConsts":{"API_A":"dev-a","API_B":"dev-b"}})";

TEST(EnvironmentVariables, TheUntrackedOverrideFileReplacesTrackedValuesAndTheEnvironmentStillWins) {
    const std::string local = R"({"saveCipherKey":"DEPLOYED-cipher-key-111111111111","isDebugBuild":false,)"
                              R"("android":{"privateKey1":"DEPLOYED-1","privateKey2":"DEPLOYED-2"},)"
                              R"("trellisConsts":{"API_A":"DEPLOYED-a"}})";
    // privateKey2 is given in all three sources, privateKey1 in two, appName and API_B in the
    // tracked one alone. The merge therefore has to go member by member inside android and
    // trellisConsts; replacing a whole record would lose appName and API_B.
    engine::testing::TestApp app(WithResources(kTrackedResource, &local));
    engine::LogCapture capture;
    ::setenv("LARKSPAN_ANDROID_PRIVATE_KEY2", "FROM-ENVIRONMENT", 1);
    auto env = EnvironmentVariables::LoadBuiltIn();
    ::unsetenv("LARKSPAN_ANDROID_PRIVATE_KEY2");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->SaveCipherKey(), "DEPLOYED-cipher-key-111111111111");
    // Read as the plain member, since IsDebugBuild() also depends on the platform and the kind of
    // build.
    EXPECT_FALSE(env->isDebugBuild);
    EXPECT_EQ(env->Android().appName, "tower");  // members the file leaves out stay
    EXPECT_EQ(env->Android().privateKey1, "DEPLOYED-1");
    EXPECT_EQ(env->Android().privateKey2, "FROM-ENVIRONMENT");
    EXPECT_EQ(env->trellisConsts.at("API_A"), "DEPLOYED-a");
    EXPECT_EQ(env->trellisConsts.at("API_B"), "dev-b");
    EXPECT_FALSE(capture.contains("DEPLOYED"));
}

TEST(EnvironmentVariables, AnUnreadableOverrideFileIsIgnoredWithAWarningThatShowsNoValue) {
    {
        // The text breaks off before its closing brace. The cipher key in it is complete, yet the
        // file counts as a whole or not at all, so the tracked key stays in use. The enclosing
        // block ends this app before the second one starts.
        const std::string local = R"({"saveCipherKey":"DEPLOYED-cipher-key-111111111111",)";
        engine::testing::TestApp app(WithResources(kTrackedResource, &local));
        engine::LogCapture capture;
        auto env = EnvironmentVariables::LoadBuiltIn();
        ASSERT_TRUE(env);
        EXPECT_EQ(env->SaveCipherKey(), "development-cipher-key-000000000");
        EXPECT_EQ(capture.count("\"EnvironmentVariables.local\" is no JSON object and is ignored"), 1);
        EXPECT_FALSE(capture.contains("DEPLOYED"));
    }
    engine::testing::TestApp app(WithResources(kTrackedResource, nullptr));
    engine::LogCapture capture;
    auto env = EnvironmentVariables::LoadBuiltIn();
    ASSERT_TRUE(env);
    EXPECT_EQ(env->Android().privateKey1, "dev1");
    EXPECT_EQ(capture.count("EnvironmentVariables.local"), 0);  // no file is the usual case
}

TEST(EnvironmentVariables, DebugBuildAndCurrentPlatformFollowTheDevice) {
    struct Case {
        const char* label;
        engine::Platform platform;
        bool developmentBuild;
        bool isDebugBuild;
        const char* editorPlatform;
        bool expectedDebug;
        const char* expectedAppName;
    };
    // In the editor the result is the isDebugBuild switch itself, and the record is the one
    // editorPlatform names. Elsewhere debug needs both the switch and a development build: the
    // release Android device has the switch on and still gives false. Its record follows the
    // device, so android.app comes out although the setting says iOS.
    const Case cases[] = {
        {"editor takes the switch", engine::Platform::Editor, false, true, "iOS", true, "ios.app"},
        {"editor on android record", engine::Platform::Editor, false, true, "Android", true, "android.app"},
        {"release device", engine::Platform::Android, false, true, "iOS", false, "android.app"},
        {"development device, switch off", engine::Platform::Android, true, false, "iOS", false, "android.app"},
        {"development iPhone", engine::Platform::IOS, true, true, "Android", true, "ios.app"},
        {"release build headless", engine::Platform::Headless, false, true, "Android", false, "android.app"},
        {"development build headless", engine::Platform::Headless, true, true, "Android", true, "android.app"},
        {"release build in a desktop window", engine::Platform::Desktop, false, true, "Android", false, "android.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        engine::testing::TestAppOptions options;
        options.identity.platform = c.platform;
        options.identity.developmentBuild = c.developmentBuild;
        // The platform comes from the options the app starts with, so a row needs an app of its
        // own, which ends with the turn of the loop.
        engine::testing::TestApp app(options);
        auto env = EnvironmentVariables::FromJson(std::string(R"({"android":{"appName":"android.app"},"ios":{"appName":"ios.app"},)") +
                                                  R"("isDebugBuild":)" + (c.isDebugBuild ? "true" : "false") +
                                                  R"(,"editorPlatformSetting":")" + c.editorPlatform + "\"}");
        ASSERT_TRUE(env);
        EXPECT_EQ(env->IsDebugBuild(), c.expectedDebug);
        EXPECT_EQ(env->CurrentPlatform().appName, c.expectedAppName);
    }
}

TEST(EnvironmentVariables, EnvironmentLoadsTheBuiltInResourceOnceAndTheShippedOneHasItsSettings) {
    engine::testing::TestAppOptions options;
    options.resourcesFolder = ShippedResourceFolder();
    engine::testing::TestApp app(options);
    EnvironmentVariables& env = GlobalContext::Environment();
    // Equal addresses show that the second call returned the object of the first instead of
    // loading another.
    EXPECT_EQ(&env, &GlobalContext::Environment());
    EXPECT_EQ(env.SaveCipherKey().size(), 32u);
    // An exact count, so adding an endpoint to the shipped resource or removing one means changing
    // it here.
    EXPECT_EQ(env.trellisConsts.size(), 17u);
    EXPECT_FALSE(env.Android().privateKey1.empty());
    // rfind with position 0 looks at the start alone, so a result of 0 means that the text begins
    // with the prefix.
    EXPECT_EQ(env.DeviceSpyGeoIpHost().rfind("https://", 0), 0u);
    EXPECT_EQ(env.DeviceSpyGeoIpAuthenticator().size(), 32u);
    EXPECT_TRUE(env.EnableNeverSleep());
    EXPECT_FALSE(env.AutoApplyDownloadedFlight());
    // Endpoints are stored enciphered with the shipped key and resolve to addresses.
    std::string stored = TrellisConsts::API_FLIGHT2_GET_DATA();
    EXPECT_EQ(stored.find("http"), std::string::npos);
    EXPECT_EQ(AES::Decrypt(stored).rfind("https://", 0), 0u);
    EXPECT_EQ(TrellisConsts::Stored("NO_SUCH_ENDPOINT"), "");
    // The tracked file says what its keys are.
    auto tracked = engine::Files::readText(ShippedResourceFolder() + "/EnvironmentVariables.json");
    ASSERT_TRUE(tracked);
    auto raw = engine::Json::parse(tracked.value);
    ASSERT_TRUE(raw && raw->isMap());
    // find gives a pointer that is null when the member is absent, hence the check before it is
    // used.
    const engine::Value* marker = raw->asMap().find("_development");
    ASSERT_TRUE(marker && marker->isText());
    EXPECT_EQ(marker->asText().rfind("Development values only", 0), 0u);
}

TEST(EnvironmentVariables, AMissingResourceIsReportedOnceAndTheDefaultsStandIn) {
    engine::testing::TestApp app;
    engine::LogCapture capture;
    EXPECT_TRUE(GlobalContext::Environment().EnableNeverSleep());
    EXPECT_TRUE(GlobalContext::Environment().IsDebugBuild());
    // Two calls and one message: the failed load is remembered, so the second call uses the same
    // defaults without reporting again.
    EXPECT_EQ(capture.count("\"EnvironmentVariables\" is missing"), 1);
    // false is the opposite of the default checked above, so the next line can pass only if the
    // new settings have replaced the defaults.
    testing::UseEnvironment({{"enableNeverSleep", engine::Value(false)}});
    EXPECT_FALSE(GlobalContext::Environment().EnableNeverSleep());  // found on the next use
}

}  // namespace
}  // namespace Larkspan
