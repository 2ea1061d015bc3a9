/*
 * Checks the bridge to Android's Java side against a scripted JavaRuntime, which records the calls
 * made to it. The tests look at the values returned and also at how often Java was asked, since
 * the bridge keeps the target API and several object references. Those references are dropped at a
 * low-memory notice, which reaches the bridge when a frame is run. The call record is cleared
 * wherever earlier calls would blur a count.
 */
#include "mantle/Static/AndroidBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaRuntime.h"
#include "mantle/Static/GitStamp.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

using engine::JavaRuntime;

class AndroidBridgeTest : public Testing::ConsoleRuntimeFixture {
protected:
    // Counts the recorded calls to one member of one Java class, which is how the caching test
    // tells a kept reference from a new request.
    static size_t Calls(std::string_view className, std::string_view member) {
        return JavaRuntime::callsTo(className, member).size();
    }
};

// A new TestApp is built for each case, because the value read is stored and would otherwise
// answer the next case. A target of 0 and a Java exception both lead to 31, but a real 30 is
// returned as it is, so 31 is a fallback and not a lower bound.
TEST(AndroidBridge, TheTargetApiIsReadOnceAndAZeroOrAFailureGivesTheMinimum) {
    struct Case {
        const char* name;
        int scripted;
        bool fails;
        int expected;
    };
    const Case cases[] = {{"zero", 0, false, 31}, {"older", 30, false, 30}, {"newer", 34, false, 34},
                          {"unreadable", 34, true, 31}};
    for (const Case& c : cases) {
        engine::testing::TestApp app;
        MConsole* console = nullptr;
        ASSERT_TRUE(MConsole::TryGuarantee(console));
        engine::LogCapture capture;
        engine::AndroidSystem::current().targetSdkVersion = c.scripted;
        if (c.fails)
            JavaRuntime::define("android.content.pm.PackageManager")
                .method("getApplicationInfo", JavaRuntime::raises("java.lang.SecurityException", "denied"));
        EXPECT_EQ(AndroidBridge::TargetAPI(), c.expected) << c.name;
        EXPECT_EQ(capture.count("SecurityException"), c.fails ? 1 : 0) << c.name;
        // From here on the record must stay empty. In the failing case this shows that the
        // fallback is stored too and that the lookup is not tried again.
        JavaRuntime::clearCalls();
        EXPECT_EQ(AndroidBridge::TargetAPI(), c.expected) << c.name;
        EXPECT_TRUE(JavaRuntime::calls().empty()) << c.name << ": the stored value answers";
    }
}

TEST_F(AndroidBridgeTest, TheVersionCodeIsTheNumberBeforeTheBundleSuffix) {
    EXPECT_EQ(AndroidBridge::VersionCode(), 0) << "no build stamp";
    const std::string bundle = engine::Application::identity().bundleId;
    // The text before the first ".aab" must be a whole number: "42.aab.aab" gives 42, while
    // "1.2.aab" gives 0 and so does "1234", which lacks the suffix.
    const std::pair<const char*, int> cases[] = {{"1234.aab", 1234}, {".aab", 0},   {"1234", 0},
                                                 {"1.2.aab", 0},     {"x7.aab", 0}, {"42.aab.aab", 42}};
    for (const auto& [version, code] : cases) {
        GitStamp::SetData({{bundle, {"", "", "h", "", version}}});
        EXPECT_EQ(AndroidBridge::VersionCode(), code) << version;
    }
}

TEST_F(AndroidBridgeTest, IntentsTakeTheActionAndTheGivenArguments) {
    engine::JavaObject uri = AndroidBridge::MakeUri("https://www.example.com");
    EXPECT_EQ(uri.call<std::string>("toString"), "https://www.example.com");
    // Clears what making and reading the URI recorded, so that the constructions listed below come
    // from MakeIntent.
    JavaRuntime::clearCalls();
    const engine::JavaArgs withUri{uri};
    const engine::JavaArgs none;
    engine::JavaObject view = AndroidBridge::MakeIntent("android.intent.action.VIEW", &withUri);
    AndroidBridge::MakeIntent("android.intent.action.SEND", &none);
    AndroidBridge::MakeIntent("android.intent.action.MAIN");
    std::vector<size_t> arities;
    for (const auto& call : JavaRuntime::calls())
        if (call.kind == engine::JavaCallRecord::Kind::Construct) arities.push_back(call.args.size());
    // The action is always the first constructor argument. An empty argument list and no list at
    // all both leave it alone there, and the URI makes it two.
    EXPECT_EQ(arities, (std::vector<size_t>{2, 1, 1}));
    EXPECT_EQ(view.call<std::string>("getAction"), "android.intent.action.VIEW");
}

TEST_F(AndroidBridgeTest, ReferencesAreCachedUntilTheFirstLowMemoryNotice) {
    AndroidBridge::OnAppLaunch();
    engine::JavaObject activity = AndroidBridge::Activity();
    AndroidBridge::PackageManager();
    AndroidBridge::SystemLocale();
    // Asking for the package manager as well did not read the current activity a second time.
    EXPECT_EQ(Calls(engine::AndroidSystem::kPlayerClass, "currentActivity"), 1u);
    AndroidBridge::Activity();
    EXPECT_EQ(AndroidBridge::SystemLocale().call<std::string>("getLanguage"), "en");
    EXPECT_EQ(Calls(engine::AndroidSystem::kPlayerClass, "currentActivity"), 1u) << "cached";
    EXPECT_EQ(Calls("java.util.Locale", "getDefault"), 1u);

    // The notice is merely queued here; the frame below delivers it.
    app->platform().queueLowMemory();
    Frames(1);
    EXPECT_TRUE(activity.disposed()) << "released at low memory";
    engine::JavaObject fresh = AndroidBridge::Activity();
    EXPECT_FALSE(fresh.disposed());
    EXPECT_EQ(Calls(engine::AndroidSystem::kPlayerClass, "currentActivity"), 2u) << "made anew";

    app->platform().queueLowMemory();
    Frames(1);
    EXPECT_FALSE(fresh.disposed()) << "only the first notice releases";
}

TEST_F(AndroidBridgeTest, RunnablesRunLaterOnTheUiThread) {
    int ran = 0;
    AndroidBridge::RunOnUIThread(std::make_shared<engine::JavaRunnable>([&] { ++ran; }));
    // Nothing runs inside the call itself, so a caller cannot count on the result before the next
    // frame.
    EXPECT_EQ(ran, 0);
    Frames(1);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace Larkspan::Mantle
