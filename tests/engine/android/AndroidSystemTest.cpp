/*
 * Calls Android classes by name through JavaClass and JavaObject and checks that they answer from
 * scripted device state. Each test builds a TestApp first. A test that scripts the device then
 * writes to AndroidSystem::current(), and the Java-side getters are expected to report those
 * values. The template argument of a call names the kind of result wanted. Where a call has no
 * result to inspect, as with startActivity, the test reads the arguments back from the record that
 * JavaRuntime keeps.
 */
#include "engine/android/AndroidSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/android/JavaRuntime.h"
#include "engine/io/Files.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// The path goes in through a File, a Uri and a send intent, which is then wrapped in a chooser.
// The checks unwrap the recorded argument in the opposite order, so a value lost at either level
// shows up as a failed getter.
TEST(AndroidSystem, TheShareSheetGetsAChooserAroundAnIntentWithTheFileAndTheText) {
    testing::TestApp app;
    const std::string path = Files::join(app.dataFolder(), "screenshot.png");
    // The file has to be on disk, because the exists call on the java.io.File below is expected to
    // find it.
    ASSERT_TRUE(Files::writeText(path, "png"));

    JavaClass intentClass("android.content.Intent");
    JavaObject intent = JavaObject::create("android.content.Intent");
    // Android's Intent setters return the intent itself, hence the JavaObject result kind. The
    // result can be dropped because the change is made on the object that was called, as the
    // getters at the end confirm.
    intent.call<JavaObject>("setAction", intentClass.getStatic<std::string>("ACTION_SEND"));
    JavaObject file = JavaObject::create("java.io.File", path);
    EXPECT_TRUE(file.call<bool>("exists"));
    JavaObject uri = JavaClass("android.net.Uri").callStatic<JavaObject>("fromFile", file);
    intent.call<JavaObject>("setType", "image/png");
    intent.call<JavaObject>("putExtra", intentClass.getStatic<std::string>("EXTRA_STREAM"), uri);
    intent.call<JavaObject>("putExtra", intentClass.getStatic<std::string>("EXTRA_TEXT"), "Play with me");
    JavaObject chooser = intentClass.callStatic<JavaObject>("createChooser", intent, "Share");
    AndroidSystem::activity().call("startActivity", chooser);

    // The size is asserted, not just expected, because the next step indexes the first call and
    // then its first argument.
    auto started = JavaRuntime::callsTo("android.app.Activity", "startActivity");
    ASSERT_EQ(started.size(), 1u);
    JavaObject shown(started[0].args.at(0).asObject());
    EXPECT_EQ(shown.call<std::string>("getAction"), "android.intent.action.CHOOSER");
    EXPECT_EQ(shown.call<std::string>("getStringExtra", "android.intent.extra.TITLE"), "Share");
    // What was started is the chooser, with its own action and title. The send intent travels
    // inside it as an extra, so type, text and stream must be read from this inner object.
    JavaObject target = shown.call<JavaObject>("getParcelableExtra", "android.intent.extra.INTENT");
    EXPECT_EQ(target.call<std::string>("getAction"), "android.intent.action.SEND");
    EXPECT_EQ(target.call<std::string>("getType"), "image/png");
    EXPECT_EQ(target.call<std::string>("getStringExtra", "android.intent.extra.TEXT"), "Play with me");
    JavaObject stream = target.call<JavaObject>("getParcelableExtra", "android.intent.extra.STREAM");
    EXPECT_EQ(stream.call<std::string>("toString"), "file://" + path);
    EXPECT_EQ(stream.call<std::string>("getPath"), path);
}

// Android has two resolveActivity overloads, one taking an int and one taking a flags object. Both
// calls here carry the same value, 65536, so a difference in the answers could come only from the
// overload.
TEST(AndroidSystem, TheAppThatOpensAWebAddressIsResolvedWithEitherFormOfFlags) {
    testing::TestApp app;
    // Labels are keyed by intent action, so this entry makes one app available for VIEW intents.
    AndroidSystem::current().activityLabels["android.intent.action.VIEW"] = "Chrome";
    JavaObject uri = JavaClass("android.net.Uri").callStatic<JavaObject>("parse", "https://www.example.com");
    EXPECT_EQ(uri.call<std::string>("getScheme"), "https");
    JavaObject intent = JavaObject::create("android.content.Intent", "android.intent.action.VIEW", uri);
    JavaObject packages = AndroidSystem::activity().call<JavaObject>("getPackageManager");

    JavaObject byInt = packages.call<JavaObject>("resolveActivity", intent, 65536);
    EXPECT_EQ(byInt.call<JavaObject>("loadLabel", packages).call<std::string>("toString"), "Chrome");
    // The Java method of takes a long, so the literal is given as int64_t to select that kind of
    // argument.
    JavaObject flags = JavaClass("android.content.pm.PackageManager$ResolveInfoFlags")
                           .callStatic<JavaObject>("of", int64_t{65536});
    JavaObject byFlags = packages.call<JavaObject>("resolveActivity", intent, flags);
    EXPECT_EQ(byFlags.call<JavaObject>("loadLabel", packages).call<std::string>("toString"), "Chrome");

    // The same package manager and intent are used again after clearing, which shows that the
    // labels are looked up at the time of the call. With no entry for the action the result is a
    // null object, not an exception.
    AndroidSystem::current().activityLabels.clear();
    EXPECT_TRUE(packages.call<JavaObject>("resolveActivity", intent, 65536).isNull()) << "no app for it";
}

TEST(AndroidSystem, DeviceAnswersFollowTheScriptAndTheIdentity) {
    testing::TestAppOptions options;
    // The identity is passed to the TestApp constructor, whereas the device fields further down
    // are changed once the app exists.
    options.identity.bundleId = "com.quenby.coilgp";
    options.identity.systemMemoryMegabytes = 3000;
    testing::TestApp app(options);
    // This must stay a reference. Assignments to a copy would not reach the device that the Java
    // calls consult, and the operator name set later in the test relies on the same link.
    AndroidSystem& device = AndroidSystem::current();
    device.language = "fil";
    device.iso3Language = "fil";
    device.country = "PH";
    device.advertisingId = "ad-id";
    device.limitAdTracking = true;
    device.lowRamDevice = true;
    device.targetSdkVersion = 30;

    JavaObject activity = AndroidSystem::activity();
    EXPECT_EQ(activity.call<std::string>("getPackageName"), "com.quenby.coilgp");
    JavaObject locale = JavaClass("java.util.Locale").callStatic<JavaObject>("getDefault");
    EXPECT_EQ(locale.call<std::string>("getLanguage"), "fil");
    EXPECT_EQ(locale.call<std::string>("getISO3Language"), "fil");
    // Locale joins language and country with an underscore, so "fil" and "PH" give "fil_PH".
    EXPECT_EQ(locale.call<std::string>("toString"), "fil_PH");
    JavaObject info = JavaClass("com.google.android.gms.ads.identifier.AdvertisingIdClient")
                          .callStatic<JavaObject>("getAdvertisingIdInfo", activity);
    EXPECT_EQ(info.call<std::string>("getId"), "ad-id");
    EXPECT_TRUE(info.call<bool>("isLimitAdTrackingEnabled"));
    JavaObject manager = activity.call<JavaObject>("getSystemService", "activity");
    EXPECT_TRUE(manager.call<bool>("isLowRamDevice"));
    device.networkOperatorName = "Globe";
    EXPECT_EQ(activity.call<JavaObject>("getSystemService", "phone").call<std::string>("getNetworkOperatorName"), "Globe");
    EXPECT_TRUE(activity.call<JavaObject>("getSystemService", "wifi").isNull()) << "no stand-in for it";
    // getMemoryInfo returns nothing and fills the object it is handed, so the object is created
    // first and its field is read after the call.
    JavaObject memory = JavaObject::create("android.app.ActivityManager$MemoryInfo");
    manager.call("getMemoryInfo", memory);
    // Megabytes are decimal here: 3000 times 1,000,000 is 3,000,000,000. That is above the int32_t
    // maximum of 2,147,483,647, so the field is read as int64_t.
    EXPECT_EQ(memory.get<int64_t>("totalMem"), 3'000'000'000) << "the identity's system memory";
    JavaObject packages = activity.call<JavaObject>("getPackageManager");
    EXPECT_EQ(packages.call<JavaObject>("getApplicationInfo", "com.quenby.coilgp", 0).get<int32_t>("targetSdkVersion"),
              30);
    // The identity's own package is answered, while a different package name raises on the Java
    // side.
    EXPECT_THROW(packages.call<JavaObject>("getApplicationInfo", "com.other.app", 0), JavaException);
}

TEST(AndroidSystem, SecureSettingsAnswerWhatIsScriptedAndRaiseForAMissingNumber) {
    testing::TestApp app;
    AndroidSystem::current().secureInts["limit_ad_tracking"] = 1;
    JavaObject resolver = AndroidSystem::activity().call<JavaObject>("getContentResolver");
    JavaClass secure("android.provider.Settings$Secure");
    EXPECT_EQ(secure.callStatic<int32_t>("getInt", resolver, "limit_ad_tracking"), 1);
    // A try block is used instead of EXPECT_THROW because the Java class name inside the exception
    // is checked too. ADD_FAILURE records a failure without throwing, so the handler does not
    // swallow it.
    try {
        secure.callStatic<int32_t>("getInt", resolver, "advertising_id");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaClass(), "android.provider.Settings$SettingNotFoundException");
    }
    // The expected id is read from a freshly made AndroidSystem, so the test follows the default
    // value instead of repeating it.
    EXPECT_EQ(secure.callStatic<std::string>("getString", resolver, "android_id"),
              AndroidSystem{}.secureStrings.at("android_id"));
}

}  // namespace
}  // namespace engine
