#include "plugins/utils/DeviceInfoUtility.h"
#include "plugins/utils/TrellisApi.h"

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaRuntime.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

using DeviceType = DeviceInfoUtility::DeviceType;

TEST(DeviceInfoUtilityTest, TheDeviceTypeFollowsThePlatformAndTheModel) {
    struct Case {
        engine::Platform platform;
        const char* model;
        DeviceType type;
    };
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
    EXPECT_FALSE(device.IsOsVersionGreaterThanOrEqual("21.5"));
    EXPECT_TRUE(device.IsOsVersionGreaterThanOrEqual("20"));
    EXPECT_THROW(device.IsOsVersionGreaterThanOrEqual("new"), std::invalid_argument);
}

TEST(TrellisApiTest, TheInstalledCheckAsksThePluginAndIsFalseWithoutIt) {
    engine::testing::TestApp app;
    engine::LogCapture log;
    EXPECT_FALSE(TrellisApi::Instance().IsAppInstalled("com.other"));
    EXPECT_TRUE(log.contains("TrellisApi: IsAppInstalled failed!"));
    engine::JavaRuntime::define(TrellisApi::UTILITIES_PLUGIN).staticMethod("isPackageInstalled", [](const engine::JavaCall& call) {
        return engine::JavaValue(call.string(0) == "com.other");
    });
    EXPECT_TRUE(TrellisApi::Instance().IsAppInstalled("com.other"));
    EXPECT_FALSE(TrellisApi::Instance().IsAppInstalled("com.none"));
}

}  // namespace
}  // namespace Larkspan
