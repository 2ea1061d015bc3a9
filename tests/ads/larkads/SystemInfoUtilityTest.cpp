/*
 * Exercises the system queries of SystemInfoUtility by planting values in a simulated app and
 * reading them back through the static methods. The answers come from three places: the Android
 * level, a Java class defined by the test, and the screen set on the device. Version and region
 * are kept in process-wide state after the first successful fetch, so within a test the order of
 * planting and reading matters. The country and the device type follow the current source on each
 * call.
 */
#include "ads/larkads/SystemInfoUtility.h"

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaRuntime.h"
#include "engine/device/Device.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Larkspan::Larkads {
namespace {

engine::testing::TestAppOptions OnAndroid() {
    engine::testing::TestAppOptions options;
    options.identity.platform = engine::Platform::Android;
    return options;
}

TEST(SystemInfoUtility, TheApiLevelIsComparedAsAWholeNumberAndOnlyOnAndroid) {
    {
        engine::testing::TestApp app;
        EXPECT_EQ(SystemInfoUtility::SystemVersion(), "");
        // Off Android the version text is empty, so even the lowest minimum, "1", is refused. That
        // empty answer is not kept: the Android app below still gets "33".
        EXPECT_FALSE(SystemInfoUtility::IsOsVersionGreaterThanOrEqual("1")) << "no level to compare off Android";
    }
    engine::testing::TestApp app(OnAndroid());
    engine::AndroidSystem::current().sdkInt = 33;
    EXPECT_EQ(SystemInfoUtility::SystemVersion(), "33");
    struct Case {
        const char* minimum;
        bool compatible;
    };
    // The minimum must parse completely as a whole number and be no greater than 33. "21.5" fails
    // although 33 exceeds it, because the text is not a whole number. The twenty nines do not fit
    // in 64 bits and must give false, not an exception or a wrapped value.
    for (const Case& c : {Case{"21", true}, Case{"33", true}, Case{"34", false}, Case{"21.5", false},
                          Case{"new", false}, Case{"", false}, Case{"99999999999999999999", false}}) {
        EXPECT_EQ(SystemInfoUtility::IsSystemVersionCompatible(c.minimum), c.compatible) << c.minimum;
    }
    EXPECT_TRUE(SystemInfoUtility::IsSystemVersionCompatible("21", "30")) << "the upper level plays no part";
    // Lowering the level after the first fetch shows that the stored text is used: a fresh read
    // would give "20".
    engine::AndroidSystem::current().sdkInt = 20;
    EXPECT_EQ(SystemInfoUtility::SystemVersion(), "33") << "fetched once per process";
}

TEST(SystemInfoUtility, AnEmptyRegionIsUsForTheRestOfTheProcessAndTheCountryIsAskedEachTime) {
    engine::testing::TestApp app(OnAndroid());
    int countryCalls = 0;
    // The region answer is an empty text, while the country answer changes from "FR" to "BE" on
    // the second call, so a stored country would be noticed.
    engine::JavaRuntime::define(SystemInfoUtility::REGION_CLASS)
        .staticMethod("getRegion", engine::JavaRuntime::returns(engine::JavaValue(std::string())))
        .staticMethod("getLocaleCountry", [&](const engine::JavaCall&) {
            ++countryCalls;
            return engine::JavaValue(std::string(countryCalls == 1 ? "FR" : "BE"));
        });
    EXPECT_EQ(SystemInfoUtility::Region(), "US");
    EXPECT_EQ(SystemInfoUtility::Region(), "US");
    // Two reads made one Java call, so the "US" chosen for the empty answer was stored, not worked
    // out again.
    EXPECT_EQ(engine::JavaRuntime::callsTo(SystemInfoUtility::REGION_CLASS, "getRegion").size(), 1u);
    EXPECT_EQ(SystemInfoUtility::Country(), "FR");
    EXPECT_EQ(SystemInfoUtility::Country(), "BE");
    // defaultCountry holds the latest country answer, here that of the second call.
    EXPECT_EQ(SystemInfoUtility::defaultCountry, "BE");
}

TEST(SystemInfoUtility, AFailedRegionCallReachesTheCallerAndIsTriedAgain) {
    engine::testing::TestApp app(OnAndroid());
    engine::JavaRuntime::remove(SystemInfoUtility::REGION_CLASS);
    EXPECT_ANY_THROW(SystemInfoUtility::Region());
    // A throwing call must leave REGION empty, since a stored fallback would stop the next call
    // from asking Java again. The check needs REGION to be empty beforehand.
    EXPECT_EQ(SystemInfoUtility::REGION, "");
    engine::JavaRuntime::define(SystemInfoUtility::REGION_CLASS)
        .staticMethod("getRegion", engine::JavaRuntime::returns(engine::JavaValue(std::string("DE"))));
    EXPECT_EQ(SystemInfoUtility::Region(), "DE");
}

TEST(SystemInfoUtility, ATabletIsWideAndLarge) {
    engine::testing::TestApp app;
    struct Case {
        int width, height;
        float dpi;
        MobileDeviceType type;
    };
    // The diagonal of 2048 by 1536 is 2560 pixels, so this density, about 324, makes the screen
    // 7.9 inches.
    const float tabletDpi = std::sqrt(2048.f * 2048.f + 1536.f * 1536.f) / 7.9f;
    // Both orientations of the same screen must count as a tablet. A large diagonal alone is not
    // enough, nor is a squarish shape alone. The last two rows cover a density of zero and a
    // screen without pixels, which must end as a phone despite the zero divisors.
    for (const Case& c : {Case{2048, 1536, tabletDpi, MobileDeviceType::Tablet},
                          Case{1536, 2048, tabletDpi, MobileDeviceType::Tablet},
                          Case{2048, 1536, 500, MobileDeviceType::MobilePhone},  // 5.1 inches
                          Case{2400, 1080, 100, MobileDeviceType::MobilePhone},  // ratio 2 at 26 inches
                          Case{1080, 1920, 0, MobileDeviceType::MobilePhone},
                          Case{0, 0, 420, MobileDeviceType::MobilePhone}}) {
        engine::ScreenInfo screen;
        screen.width = c.width;
        screen.height = c.height;
        screen.dpi = c.dpi;
        engine::Device::setScreen(screen);
        EXPECT_EQ(SystemInfoUtility::GetDeviceType(), c.type) << c.width << "x" << c.height << " at " << c.dpi;
    }
    engine::ScreenInfo screen;
    screen.width = 2048;
    screen.height = 1536;
    screen.dpi = tabletDpi;
    engine::Device::setScreen(screen);
    EXPECT_NEAR(SystemInfoUtility::DeviceDiagonalSizeInInches(), 7.9f, 1e-3);
}

TEST(SystemInfoUtility, TheEditorVersionIsTheLastWordOfTheSystemDescription) {
    // The doubled and trailing blanks in the first description must not produce an empty last
    // word. An empty description gives an empty version.
    for (auto [description, version] : {std::pair{"Mac OS X  14.1 ", "14.1"}, std::pair{"Windows 11", "11"},
                                        std::pair{"", ""}}) {
        engine::testing::TestAppOptions options;
        options.identity.operatingSystem = description;
        engine::testing::TestApp app(options);
        EXPECT_EQ(SystemInfoUtility::GetEditorSystemVersion(), version) << description;
    }
}

}  // namespace
}  // namespace Larkspan::Larkads
