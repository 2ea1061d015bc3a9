/*
 * Checks how DeviceSpy derives, caches and stores its facts about the device, using a simulated
 * Android system, Java runtime, screen, clock and settings. Since facts are cached for a run, a
 * test usually builds a new DeviceRun per case, sets up the simulated sources, and only then reads
 * the fact for the first time. Expected values cover normal answers, fallbacks after failed Java
 * queries, and the number of queries made. The call records and the captured log show that results
 * are reused, errors are logged once and Java objects are given back. The last tests cover the
 * JSON dump and the reset of the whole set.
 */
#include "mantle/Static/DeviceSpy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaRuntime.h"
#include "engine/device/Device.h"
#include "engine/io/Files.h"
#include "engine/settings/Settings.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Static/JsonAuthority.h"

namespace Larkspan::Mantle {
namespace {

using engine::JavaRuntime;
using ::testing::ElementsAre;

// A fresh process on a device the identity describes, with the console on and the log captured.
struct DeviceRun {
    // The identity has to be complete before the app is constructed from these options, so the
    // callback runs here and not in the constructor body. An empty callback leaves the defaults.
    static engine::testing::TestAppOptions Options(const std::function<void(engine::AppIdentity&)>& describe) {
        engine::testing::TestAppOptions options;
        if (describe) describe(options.identity);
        return options;
    }
    // Both members exist by the time the body runs, so the console is requested with the app up
    // and the log already capturing.
    explicit DeviceRun(const std::function<void(engine::AppIdentity&)>& describe = {}) : app(Options(describe)) {
        MConsole* console = nullptr;
        MConsole::TryGuarantee(console);
    }
    // The order matters: the log starts capturing after the app is up and is destroyed before the
    // app goes down.
    engine::testing::TestApp app;
    engine::LogCapture log;
};

// Counts the recorded Java calls to one member, which lets a test tell a cached answer from a
// repeated query.
size_t Calls(std::string_view className, std::string_view member) {
    return JavaRuntime::callsTo(className, member).size();
}

// Counts only the dispose records of a class, so 1 means given back exactly once: 0 would be a
// leak and 2 a double release.
size_t Disposed(std::string_view className) {
    size_t n = 0;
    for (const auto& c : JavaRuntime::calls())
        if (c.kind == engine::JavaCallRecord::Kind::Dispose && c.className == className) ++n;
    return n;
}

TEST(DeviceSpy, BrandAndModelSplitTheDeviceModelAtTheFirstBlankOrDash) {
    struct Case {
        const char* model;
        const char* brand;
        const char* code;
    };
    // Only the first separator splits: "samsung SM-A105F" breaks at the blank and keeps its dash,
    // and "Google Pixel 7" keeps the later blank in "Pixel 7". Without a separator the whole text
    // serves as both brand and model, and "n/a" gives two empty strings.
    const Case cases[] = {{"samsung SM-A105F", "samsung", "SM-A105F"}, {"Pixel", "Pixel", "Pixel"},
                          {"n/a", "", ""},                           {"OnePlus-IN2013", "OnePlus", "IN2013"},
                          {"Google Pixel 7", "Google", "Pixel 7"}};
    for (const Case& c : cases) {
        // A new run for each model, because both facts stay cached once they have been read.
        DeviceRun run([&](engine::AppIdentity& id) { id.deviceModel = c.model; });
        EXPECT_EQ(DeviceSpy::Brand(), c.brand) << c.model;
        EXPECT_EQ(DeviceSpy::Model(), c.code) << c.model;
    }
}

// An id needs at least 16 characters to be accepted, whether it comes from the settings or the
// platform. The sources are tried in the order stored id, platform id, generated fallback. In the
// last case both the stored id (5 characters) and the platform id (15) are too short.
TEST(DeviceSpy, TheDeviceIdIsStoredOnceAndAShortOrMissingOneIsReplaced) {
    const std::string platformId = "a1b2c3d4e5f6a7b8c9d0";
    struct Case {
        const char* name;
        const char* stored;    // nullptr: no key
        const char* platform;  // the engine's device id
        const char* expected;  // nullptr: a fresh GUID
    };
    const Case cases[] = {
        {"a stored id of 16 characters is used", "0123456789abcdef", "a1b2c3d4e5f6a7b8c9d0", "0123456789abcdef"},
        {"one of 15 is replaced", "0123456789abcde", "a1b2c3d4e5f6a7b8c9d0", "a1b2c3d4e5f6a7b8c9d0"},
        {"no stored id takes the platform's", nullptr, "a1b2c3d4e5f6a7b8c9d0", "a1b2c3d4e5f6a7b8c9d0"},
        {"a platform id n/a takes the fallback", nullptr, "n/a", nullptr},
        {"a short platform id takes the fallback", "short", "0123456789abcde", nullptr},
    };
    for (const Case& c : cases) {
        DeviceRun run([&](engine::AppIdentity& id) { id.deviceId = c.platform; });
        if (c.stored) {
            engine::Settings::setString(DeviceSpy::PREFKEY_UDID, c.stored);
            // Must succeed before the fact is read, so that the case starts from an id that an
            // earlier run really left behind.
            ASSERT_TRUE(engine::Settings::save());
        }
        const std::string udid = DeviceSpy::UDID();
        if (c.expected) {
            EXPECT_EQ(udid, c.expected) << c.name;
        } else {
            // A generated id is 32 lowercase hex digits without dashes, and the same text serves
            // as fallback id and device id.
            EXPECT_EQ(udid.size(), 32u) << c.name;
            EXPECT_EQ(udid.find_first_not_of("0123456789abcdef"), std::string::npos) << c.name << ": " << udid;
            EXPECT_EQ(DeviceSpy::FallbackID(), udid) << c.name;
            EXPECT_EQ(engine::Settings::getString(DeviceSpy::PREFKEY_FBID), udid) << c.name;
        }
        // Saved at once: a restarted app that was killed still finds it.
        run.app.restart(false);
        EXPECT_EQ(engine::Settings::getString(DeviceSpy::PREFKEY_UDID), udid) << c.name;
        EXPECT_EQ(DeviceSpy::UDID(), udid) << c.name << ": the same id next run";
    }
}

TEST(DeviceSpy, AStoredFallbackIdIsKeptAndANewOneWaitsForTheNextSave) {
    {
        // In its own scope, so that the second run starts without the stored fallback and has to
        // make one.
        DeviceRun run;
        engine::Settings::setString(DeviceSpy::PREFKEY_FBID, "fedcba9876543210");
        EXPECT_EQ(DeviceSpy::FallbackID(), "fedcba9876543210");
    }
    DeviceRun run;
    const std::string made = DeviceSpy::FallbackID();
    EXPECT_EQ(engine::Settings::getString(DeviceSpy::PREFKEY_FBID), made);
    // Restarting with false drops settings that were not saved. The fallback id alone does not
    // trigger a save, whereas reading UDID does, which is why the ids in the test above survive
    // the same restart.
    run.app.restart(false);
    EXPECT_FALSE(engine::Settings::hasKey(DeviceSpy::PREFKEY_FBID)) << "no explicit save";
}

TEST(DeviceSpy, TheCountryIsTheLookupsStoredCodeOrIv) {
    {
        DeviceRun run;
        EXPECT_EQ(DeviceSpy::CountryISOString(), "iv");
        // Written after the first read, so the cached "iv" must win until a new run reads the
        // stored code.
        engine::Settings::setString(DeviceSpy::GeoIP::CACHED, "DE");
        EXPECT_EQ(DeviceSpy::CountryISOString(), "iv") << "cached for the run";
    }
    DeviceRun run;
    engine::Settings::setString(DeviceSpy::GeoIP::CACHED, "DE");
    EXPECT_EQ(DeviceSpy::CountryISOString(), "DE");
}

// A frame is slow only when it is longer than 1.5 periods of both the refresh rate and a positive
// target. At 60 Hz the limit is 1.5 / 60 = 0.025 s, and exactly 0.025 is not slow. A target of 30
// raises the limit to 0.05 s, while a target of 120 (0.0125 s) leaves the refresh limit in force.
// Targets 0 and -1 do not count. At 20 Hz the floor of 30 gives 0.05 s, so 0.045 passes.
TEST(DeviceSpy, ASlowFrameTakesLongerThanOneAndAHalfRefreshAndTargetPeriods) {
    struct Case {
        int refresh;
        int target;
        double seconds;
        bool slow;
    };
    const Case cases[] = {{60, 0, 0.03, true},   {60, 0, 0.025, false}, {60, -1, 0.026, true},
                          {60, 30, 0.03, false}, {60, 30, 0.0501, true}, {60, 120, 0.026, true},
                          {20, 0, 0.045, false}, {20, 0, 0.051, true}};  // a refresh rate below 30 counts as 30
    // One run serves all cases, because screen and target are read afresh on each call and not
    // cached as facts.
    DeviceRun run;
    for (const Case& c : cases) {
        engine::Device::setScreen({.refreshRate = c.refresh});
        engine::Application::setTargetFrameRate(c.target);
        EXPECT_EQ(DeviceSpy::IsSlowFrame(c.seconds), c.slow)
            << c.refresh << " Hz, target " << c.target << ", " << c.seconds << " s";
    }
    // Puts back a known limit of 0.025 s after the last case, so that the 0.03 s step counts as
    // slow when the call without an argument takes its time from the last frame.
    engine::Device::setScreen({.refreshRate = 60});
    engine::Application::setTargetFrameRate(0);
    run.app.step(0.03);
    EXPECT_TRUE(DeviceSpy::IsSlowFrame()) << "of the last frame";
}

// The divisor is the lower of refresh rate and target, with a target of 0 ignored, and the result
// stops at 1. So 45 fps at target 30 gives 1 and not 1.5, 45 of 60 gives 0.75, and with target 120
// the screen still limits: 30 / 60 = 0.5.
TEST(DeviceSpy, FrameRatesAreNormalisedToWhatTheAppCanReach) {
    struct Case {
        int refresh;
        int target;
        float fps;
        float normalised;
    };
    const Case cases[] = {{60, 30, 45, 1.0f}, {60, 0, 45, 0.75f}, {60, 120, 30, 0.5f}, {60, 0, 0, 0.0f}, {60, 0, 59.99999f, 1.0f}};
    DeviceRun run;
    for (const Case& c : cases) {
        engine::Device::setScreen({.refreshRate = c.refresh});
        engine::Application::setTargetFrameRate(c.target);
        EXPECT_FLOAT_EQ(DeviceSpy::NormalizeFPS(c.fps), c.normalised) << c.fps << " at target " << c.target;
    }
}

// One query supplies available, total and threshold figures as well as the low-memory flag, so
// four reads cost a single Java call. Bytes become decimal megabytes: 2,500,000,000 / 1,000,000 =
// 2500.
TEST(DeviceSpy, MemoryComesFromTheActivityManagerReusedForFewerThan38Frames) {
    DeviceRun run;
    auto& android = engine::AndroidSystem::current();
    android.totalMemory = 6'000'000'000;
    android.availableMemory = 2'500'000'000;
    android.lowMemoryThreshold = 300'000'000;
    run.app.runFrames(3);
    EXPECT_FLOAT_EQ(DeviceSpy::AvailableRAM(), 2500);
    EXPECT_FLOAT_EQ(DeviceSpy::TotalRAM(), 6000);
    EXPECT_FLOAT_EQ(DeviceSpy::LowRAMThreshold(), 300);
    EXPECT_FALSE(DeviceSpy::IsRAMLow());
    EXPECT_EQ(Calls("android.app.ActivityManager", "getMemoryInfo"), 1u);

    // Every figure changes at once, so that any value still showing the old number must come from
    // the earlier query.
    android.totalMemory = 8'000'000'000;
    android.availableMemory = 100'000'000;
    android.lowMemoryThreshold = 400'000'000;
    android.lowMemory = true;
    // The first query was made after 3 frames. After 37 more it is still reused; the next 3 bring
    // its age to 40 and force a new one.
    run.app.runFrames(37);
    EXPECT_FLOAT_EQ(DeviceSpy::AvailableRAM(), 2500) << "37 frames later the query is reused";
    run.app.runFrames(3);
    EXPECT_FLOAT_EQ(DeviceSpy::AvailableRAM(), 100) << "40 frames later it is made again";
    EXPECT_TRUE(DeviceSpy::IsRAMLow());
    EXPECT_FLOAT_EQ(DeviceSpy::TotalRAM(), 8000) << "a fresh query overwrites the total";
    EXPECT_FLOAT_EQ(DeviceSpy::LowRAMThreshold(), 400);
    // Only 10 frames after the second query, so this read must not cause a third.
    run.app.runFrames(10);
    DeviceSpy::AvailableRAM();
    EXPECT_EQ(Calls("android.app.ActivityManager", "getMemoryInfo"), 2u);
}

TEST(DeviceSpy, AFailedMemoryQueryFallsBackToTheSystemFiguresForTheRestOfTheRun) {
    struct Case {
        int systemMegabytes;
        float threshold;
    };
    // The fallback threshold is half the system memory but not below 250: 3000 gives 1500, while
    // 400 would give 200 and is raised to 250.
    for (const Case c : {Case{3000, 1500}, Case{400, 250}}) {
        DeviceRun run([&](engine::AppIdentity& id) { id.systemMemoryMegabytes = c.systemMegabytes; });
        JavaRuntime::define("android.app.ActivityManager")
            .method("getMemoryInfo", JavaRuntime::raises("java.lang.SecurityException", "no memory for you"));
        // With no memory query to rely on, available memory is the system figure less this 100 MB:
        // 2900 and 300. Both are above their thresholds of 1500 and 250, so neither case counts as
        // low.
        engine::Device::setReservedMemoryBytes(100'000'000);
        run.app.runFrames(2);
        EXPECT_FLOAT_EQ(DeviceSpy::TotalRAM(), static_cast<float>(c.systemMegabytes));
        EXPECT_FLOAT_EQ(DeviceSpy::LowRAMThreshold(), c.threshold) << "half the total, at least 250";
        EXPECT_FLOAT_EQ(DeviceSpy::AvailableRAM(), static_cast<float>(c.systemMegabytes) - 100);
        EXPECT_EQ(DeviceSpy::IsRAMLow(), c.systemMegabytes - 100 < c.threshold);
        // Goes well past the 38-frame reuse, which shows that a failure is remembered for the run
        // and not retried when a good answer would have expired.
        run.app.runFrames(50);
        DeviceSpy::AvailableRAM();
        EXPECT_EQ(Calls("android.app.ActivityManager", "getMemoryInfo"), 1u) << "not asked again this run";
        EXPECT_EQ(run.log.count("no memory for you"), 1);
    }
}

// The same byte count divided by 1,000,000 is 157.2864 and by 1,048,576 is exactly 150; the
// integer versions drop the fraction. The percent call returns a fraction rounded to two decimals:
// 157.2864 / 3000 = 0.0524, so 0.05. A step of 0.025 s gives 1 / 0.025 = 40 fps.
TEST(DeviceSpy, MemoryInUseIsTheProcessFigureInMegabytesAndMebibytes) {
    DeviceRun run;
    engine::Device::setReservedMemoryBytes(157'286'400);  // 150 MiB
    EXPECT_FLOAT_EQ(DeviceSpy::CurrentRAM(), 157.2864f);
    EXPECT_EQ(DeviceSpy::CalcRAMUsageMB(), 157);
    EXPECT_EQ(DeviceSpy::CalcRAMUsageMiB(), 150);
    engine::AndroidSystem::current().totalMemory = 3'000'000'000;
    EXPECT_FLOAT_EQ(DeviceSpy::CalcRAMUsagePercent(), 0.05f);
    run.app.step(0.025);
    EXPECT_FLOAT_EQ(DeviceSpy::CurrentFPS(), 40);
}

// The sign is written once, in front, and applies to the minutes too: three and a half hours
// behind is "-0330". Zero takes a plus. The two American offsets are standard time, so the
// simulated date must lie outside daylight saving.
TEST(DeviceSpy, TheTimezoneIsWrittenAsSignAndHoursAndMinutes) {
    const std::pair<const char*, const char*> cases[] = {
        {"Asia/Kolkata", "+0530"}, {"America/St_Johns", "-0330"}, {"UTC", "+0000"}, {"America/New_York", "-0500"}};
    for (const auto& [zone, text] : cases) {
        DeviceRun run;
        run.app.clock().setTimeZone(zone);
        EXPECT_EQ(DeviceSpy::TimezoneISOString(), text) << zone;
    }
}

TEST(DeviceSpy, TheLanguageComesFromTheEngineThenTheLocaleAndFilipinoIsTagalog) {
    struct Case {
        const char* systemLanguage;
        const char* localeLanguage;
        const char* iso3;
        const char* expected;
    };
    // The engine's name normally decides, and an unknown one falls through to the locale, as "pt"
    // gives PT. "Finnish" is ambiguous, so the locale settles it: fil becomes TL and fi stays FI.
    // An engine that itself says "Filipino" gives FIL, not TL. Simplified Chinese carries a region
    // suffix, ZH-CN.
    const Case cases[] = {{"English", "en", "eng", "EN"},  {"Finnish", "fil", "fil", "TL"},
                          {"Finnish", "fi", "fin", "FI"},  {"Filipino", "fil", "fil", "FIL"},
                          {"Unknown", "pt", "por", "PT"},  {"ChineseSimplified", "zh", "zho", "ZH-CN"}};
    for (const Case& c : cases) {
        DeviceRun run([&](engine::AppIdentity& id) { id.systemLanguage = c.systemLanguage; });
        engine::AndroidSystem::current().language = c.localeLanguage;
        engine::AndroidSystem::current().iso3Language = c.iso3;
        EXPECT_EQ(DeviceSpy::LanguageISOString(), c.expected) << c.systemLanguage << "/" << c.localeLanguage;
    }
    // With neither an engine language nor a locale the answer is an empty string, and the Java
    // error is logged once.
    DeviceRun run([](engine::AppIdentity& id) { id.systemLanguage = "Unknown"; });
    JavaRuntime::define("java.util.Locale").staticMethod("getDefault", JavaRuntime::raises("java.lang.Error", "no locale"));
    EXPECT_EQ(DeviceSpy::LanguageISOString(), "");
    EXPECT_EQ(run.log.count("no locale"), 1);
}

TEST(DeviceSpy, HardwareFactsReadTheIdentityAndTheScreen) {
    struct Case {
        const char* cpu;
        bool os64;
        ABI abi;
        bool is64;
    };
    // The processor text picks the family and the 64-bit flag separates the two x86 forms:
    // "x86-64" gives x86_64, while "Intel Atom" on a 32-bit system gives x86.
    const Case cases[] = {{"ARM64 FP ASIMD AES", true, ABI::ARM64, true},
                          {"ARMv7 VFPv3 NEON", false, ABI::ARMv7, false},
                          {"x86-64", true, ABI::x86_64, true},
                          {"Intel Atom", false, ABI::x86, false}};
    for (const Case& c : cases) {
        DeviceRun run([&](engine::AppIdentity& id) {
            id.processorType = c.cpu;
            id.operatingSystemIs64Bit = c.os64;
        });
        EXPECT_EQ(DeviceSpy::ABI(), c.abi) << c.cpu;
        EXPECT_EQ(DeviceSpy::Is64Bit(), c.is64) << c.cpu;
    }
    DeviceRun run([](engine::AppIdentity& id) {
        id.graphicsDeviceVersion = "OpenGL ES 3.2 V@0615.0 (GIT@1234)";
        id.graphicsTier = 1;
    });
    // The diagonal is sqrt(1080² + 2400²) = 2632 pixels, and 2632 / 400 dpi = 6.58 inches. The
    // aspect ratio is the long side over the short one, about 2.22.
    engine::Device::setScreen({.width = 1080, .height = 2400, .dpi = 400});
    EXPECT_FLOAT_EQ(DeviceSpy::AspectRatio(), 2400.0f / 1080.0f);
    EXPECT_FLOAT_EQ(DeviceSpy::DPI(), 400);
    EXPECT_NEAR(DeviceSpy::DiagonalInches(), 6.58f, 0.01f);
    EXPECT_FALSE(DeviceSpy::IsTablet()) << "long and narrow";
    EXPECT_TRUE(DeviceSpy::IsT1Graphics());
    // Whole words are kept while the text fits in 16 characters. "OpenGL ES 3.2" has 13, and
    // adding the next word would make 22, so the driver details are dropped.
    EXPECT_EQ(DeviceSpy::GLVersion().ToString(), "OpenGL ES 3.2") << "words up to 16 characters";
    EXPECT_EQ(DeviceSpy::GLVersion().Major(), 3);
}

TEST(DeviceSpy, TabletsAreIPadsOrLargeScreensThatAreNotTooLong) {
    struct Case {
        const char* model;
        int width, height;
        float dpi;
        bool tablet;
    };
    // The iPad measures only about 5.2 inches with these numbers, so its name decides. The SM-X200
    // has about 10.3 inches at a ratio of 1.6 and passes on size. The SM-A105F is about 6 inches,
    // and "Xiaomi Wide" is 24 inches but 2.2 times as long as wide, so it is rejected for its
    // shape.
    const Case cases[] = {{"Apple iPad13,1", 1080, 1920, 420, true}, {"samsung SM-X200", 1200, 1920, 220, true},
                          {"samsung SM-A105F", 720, 1520, 280, false}, {"Xiaomi Wide", 1000, 2200, 100, false}};
    for (const Case& c : cases) {
        DeviceRun run([&](engine::AppIdentity& id) { id.deviceModel = c.model; });
        engine::Device::setScreen({.width = c.width, .height = c.height, .dpi = c.dpi});
        EXPECT_EQ(DeviceSpy::IsTablet(), c.tablet) << c.model;
    }
}

// The Android expectation is built with the same extraction function, so this checks that the
// system text is passed through it, not what the parser makes of it. On macOS the whole text is
// kept unchanged.
TEST(DeviceSpy, TheOperatingSystemVersionIsExtractedExceptOnTheDesktopAppleSystem) {
    {
        DeviceRun run([](engine::AppIdentity& id) { id.operatingSystem = "Android OS 13 / API-33 (TQ3A.230805.001)"; });
        EXPECT_EQ(DeviceSpy::OSVersion(), SerialVersion::ExtractOSVersion("Android OS 13 / API-33 (TQ3A.230805.001)"));
    }
    DeviceRun run([](engine::AppIdentity& id) {
        id.operatingSystem = "Mac OS X 14.1.1";
        id.operatingSystemFamily = engine::OperatingSystemFamily::MacOS;
    });
    EXPECT_EQ(DeviceSpy::OSVersion().ToString(), "Mac OS X 14.1.1");
}

TEST(DeviceSpy, AdvertisingIdsFollowTheTrackingFlagOnEitherSource) {
    struct Case {
        const char* model;
        bool limit;
        const char* id;
    };
    const Case cases[] = {{"Google Pixel 7", false, "38400000-8cf0-11bd-b23e-10b96e40000d"},
                          {"Google Pixel 7", true, ""},
                          {"Amazon KFTRWI", false, "amazon-ad-id"},
                          {"Amazon KFTRWI", true, ""}};
    // Both sources are filled on each run, so the model name alone decides which one answers. A
    // limited device gives an empty id although the source still holds one.
    for (const Case& c : cases) {
        DeviceRun run([&](engine::AppIdentity& id) { id.deviceModel = c.model; });
        auto& android = engine::AndroidSystem::current();
        android.limitAdTracking = c.limit;
        android.secureInts["limit_ad_tracking"] = c.limit ? 1 : 0;
        android.secureStrings["advertising_id"] = "amazon-ad-id";
        EXPECT_EQ(DeviceSpy::IsTrackingLimited(), c.limit) << c.model << " reads the id first";
        EXPECT_EQ(DeviceSpy::IDFA(), c.id) << c.model << " " << c.limit;
        // The flag and the id were both read above, yet an Amazon device asks for its setting
        // once: the first read fills both facts. Other devices never touch that setting.
        EXPECT_EQ(Calls("android.provider.Settings$Secure", "getInt"), std::string_view(c.model) == "Amazon KFTRWI" ? 1u : 0u);
    }
    DeviceRun run;
    // A failed lookup means no id and tracking not limited. The error is logged once, although two
    // facts depend on the lookup.
    JavaRuntime::define("com.google.android.gms.ads.identifier.AdvertisingIdClient")
        .staticMethod("getAdvertisingIdInfo", JavaRuntime::raises("java.io.IOException", "no play services"));
    EXPECT_EQ(DeviceSpy::IDFA(), "");
    EXPECT_FALSE(DeviceSpy::IsTrackingLimited());
    EXPECT_EQ(run.log.count("no play services"), 1);
}

TEST(DeviceSpy, JavaAnswersAreTrimmedAndTheQueriesGiveBackTheirObjects) {
    DeviceRun run;
    auto& android = engine::AndroidSystem::current();
    // The surrounding blanks and line break are deliberate; the answers below must come back
    // without them.
    android.activityLabels["android.intent.action.VIEW"] = "  Chrome \n";
    android.networkOperatorName = " Vodafone ";
    android.secureStrings["android_id"] = "9774d56d682e549c";
    android.lowRamDevice = true;
    EXPECT_EQ(DeviceSpy::Browser(), "Chrome");
    EXPECT_EQ(DeviceSpy::Carrier(), "Vodafone");
    EXPECT_EQ(DeviceSpy::IDFV(), "9774d56d682e549c");
    EXPECT_TRUE(DeviceSpy::IsAndroidGO());
    EXPECT_EQ(Disposed("android.net.Uri"), 1u) << "the query's own objects are given back";
    EXPECT_EQ(Disposed("android.content.Intent"), 1u);
    EXPECT_EQ(Disposed("android.telephony.TelephonyManager"), 1u);
    EXPECT_EQ(Disposed("android.content.ContentResolver"), 1u);
}

TEST(DeviceSpy, AFailedJavaQueryIsLoggedOnceAndGivesItsFallback) {
    // All four Java failures are set up before any fact is read, since a cached good answer would
    // hide them.
    DeviceRun failing;
    JavaRuntime::define("android.telephony.TelephonyManager")
        .method("getNetworkOperatorName", JavaRuntime::raises("java.lang.SecurityException", "carrier denied"));
    JavaRuntime::define("android.content.pm.PackageManager")
        .method("resolveActivity", JavaRuntime::raises("java.lang.SecurityException", "browser denied"));
    JavaRuntime::define("android.provider.Settings$Secure")
        .staticMethod("getString", JavaRuntime::raises("java.lang.SecurityException", "id denied"));
    JavaRuntime::define("android.app.ActivityManager")
        .method("isLowRamDevice", JavaRuntime::raises("java.lang.SecurityException", "go denied"));
    EXPECT_EQ(DeviceSpy::Browser(), "");
    EXPECT_EQ(DeviceSpy::Carrier(), "");
    EXPECT_EQ(DeviceSpy::IDFV(), "");
    EXPECT_FALSE(DeviceSpy::IsAndroidGO());
    for (const char* why : {"carrier denied", "browser denied", "id denied", "go denied"})
        EXPECT_EQ(failing.log.count(why), 1) << why;
    EXPECT_EQ(Disposed("android.net.Uri"), 1u) << "disposed when the query fails too";
    // A failed query is cached like a good one, so a second read must neither ask nor log again.
    DeviceSpy::Browser();
    EXPECT_EQ(failing.log.count("browser denied"), 1) << "the empty answer is cached";
}

TEST(DeviceSpy, TheBrowserIsResolvedWithTheFlagsObjectFromApi33On) {
    // The API level in the system text selects the call form: 32 passes plain integer flags, and
    // 33 builds a flags object first. The number in each pair is how many such objects are
    // expected.
    for (const auto& [os, flagsObjects] : {std::pair{"Android OS 12 / API-32 (S)", 0u}, std::pair{"Android OS 13 / API-33 (T)", 1u}}) {
        DeviceRun run([&](engine::AppIdentity& id) { id.operatingSystem = os; });
        EXPECT_EQ(DeviceSpy::Browser(), "Browser") << os;
        EXPECT_EQ(Calls("android.content.pm.PackageManager$ResolveInfoFlags", "of"), flagsObjects) << os;
        auto resolved = JavaRuntime::callsTo("android.content.pm.PackageManager", "resolveActivity");
        ASSERT_EQ(resolved.size(), 1u);
        // Argument 1 is the flags argument, after the intent. It must be an Int exactly when no
        // flags object was made.
        EXPECT_EQ(resolved[0].args.at(1).kind() == engine::JavaKind::Int, flagsObjects == 0) << os;
    }
}

TEST(DeviceSpy, BlueStacksIsKnownByItsSharedFolder) {
    // Answers only for the listed folders and records each path asked for, so the test can check
    // both the result and the number of lookups.
    struct Probe : engine::testing::FaultyFileSystem {
        std::vector<std::string> present;
        std::vector<std::string> asked;
        bool directoryExists(const std::string& path) override {
            asked.push_back(path);
            return std::find(present.begin(), present.end(), path) != present.end();
        }
    };
    for (const char* folder : {"", "/sdcard/windows/BstSharedFolder", "/mnt/windows/BstSharedFolder"}) {
        DeviceRun run;
        auto probe = std::make_shared<Probe>();
        if (*folder) probe->present.push_back(folder);
        // Installed before the fact is first read; afterwards the cached answer would never reach
        // the probe.
        engine::FileSystem::install(probe);
        EXPECT_EQ(DeviceSpy::IsBlueStacks(), *folder != '\0') << folder;
        // The /sdcard folder is checked first and ends the search, which makes one lookup. When it
        // is missing, the /mnt folder is checked as well, so both that hit and a complete miss
        // take two.
        const size_t asked = std::string_view(folder).rfind("/sdcard", 0) == 0 ? 1u : 2u;
        EXPECT_EQ(probe->asked.size(), asked) << folder << ": the second folder only when the first is missing";
    }
}

TEST(DeviceSpy, ToJsonWritesEveryFactInDeclarationOrderAndAFailedQueryKeepsItsKey) {
    DeviceRun run;
    // One failing query in the middle of the dump shows that an error neither stops the writing
    // nor removes the key; Carrier comes out as an empty string.
    JavaRuntime::define("android.telephony.TelephonyManager")
        .method("getNetworkOperatorName", JavaRuntime::raises("java.lang.SecurityException", "denied"));
    const std::string json = DeviceSpy::ToJson();
    JsonObjectPtr facts = JsonAuthority::ReadDictionary(json);
    ASSERT_TRUE(facts) << json;
    std::vector<std::string> keys;
    // Collects the keys in the order they were written, so the comparison also pins the sequence.
    // It has 31 keys, more than the 23 that Explode forgets, because live and derived values such
    // as CurrentFPS and Is64Bit are written too.
    facts->Each([&](const std::string& key, const JsonValue&) { keys.push_back(key); });
    EXPECT_THAT(keys, ElementsAre("LowRAMThreshold", "ABI", "AspectRatio", "AvailableRAM", "Brand", "Browser", "Carrier",
                                  "CountryISOString", "CurrentRAM", "CurrentFPS", "DiagonalInches", "DPI", "FallbackID",
                                  "GLVersion", "IDFA", "IDFV", "Is64Bit", "IsAndroidGO", "IsBlueStacks", "IsRAMLow",
                                  "IsT1Graphics", "IsTablet", "IsTrackingLimited", "LanguageISOString", "Model",
                                  "OSVersion", "ScreenRefreshHz", "TimezoneISOString", "TimezoneOffset", "TotalRAM",
                                  "UDID"));
    EXPECT_EQ((*facts)["Carrier"], JsonValue(""));
    EXPECT_EQ((*facts)["ABI"], JsonValue("x86_64"));
    EXPECT_EQ((*facts)["CountryISOString"], JsonValue("iv"));
    EXPECT_EQ((*facts)["ScreenRefreshHz"], JsonValue(60));
    EXPECT_EQ((*facts)["IsTablet"], JsonValue(false));
    EXPECT_EQ((*facts)["TimezoneOffset"], JsonValue(TimeInterval(0).ToString()));
    EXPECT_TRUE(engine::Settings::hasKey(DeviceSpy::PREFKEY_UDID)) << "reading every fact stores the ids";
}

TEST(DeviceSpy, ResetForgetsTheFactsAndTheIdsButNotTheMemoryQuery) {
    DeviceRun run;
    run.app.runFrames(2);
    const std::string udid = DeviceSpy::UDID();
    DeviceSpy::TotalRAM();
    // Stored before the first read of the country, so that DE is cached and Reset has both a
    // cached value and a key to clear.
    engine::Settings::setString(DeviceSpy::GeoIP::CACHED, "DE");
    engine::Settings::setString(DeviceSpy::PREFKEY_IDFV, "x");
    EXPECT_EQ(DeviceSpy::CountryISOString(), "DE");
    std::vector<std::string> heard;
    auto id = DeviceSpy::LittleBirdie::AddOnCheepCheep(
        [&](const std::string& name, const Object& value) { heard.push_back(name + (value ? "=?" : "=null")); });

    // Changed before Reset, so that the later read shows whether the id is fetched again.
    engine::AndroidSystem::current().secureStrings["android_id"] = "other";
    DeviceSpy::Reset();
    for (const char* key : {DeviceSpy::PREFKEY_UDID, DeviceSpy::PREFKEY_IDFV, DeviceSpy::PREFKEY_FBID,
                            DeviceSpy::GeoIP::CACHED, DeviceSpy::GeoIP::FETCHED_AT})
        EXPECT_FALSE(engine::Settings::hasKey(key)) << key;
    // The same 23 facts, in the same order, that Explode announces, starting with ABI.
    EXPECT_EQ(heard.size(), 23u);
    EXPECT_EQ(heard.front(), "ABI=null");
    EXPECT_EQ(DeviceSpy::CountryISOString(), "iv");
    EXPECT_EQ(DeviceSpy::IDFV(), "other") << "asked again";
    // The total itself was forgotten, but it is filled from the memory query made earlier in this
    // same frame, so the call count stays at 1.
    DeviceSpy::TotalRAM();
    EXPECT_EQ(Calls("android.app.ActivityManager", "getMemoryInfo"), 1u) << "the memory query's cache survives";
    EXPECT_NE(DeviceSpy::UDID(), udid) << "the headless id is too short: a new fallback once its key is gone";
    // The callback refers to the local list, so it has to be removed before that list goes out of
    // scope.
    DeviceSpy::LittleBirdie::RemoveOnCheepCheep(id);
}

}  // namespace
}  // namespace Larkspan::Mantle
