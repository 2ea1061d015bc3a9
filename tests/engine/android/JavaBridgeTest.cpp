/*
 * Pins down how C++ code talks to Java: which value kinds are accepted, how long objects live,
 * which errors are raised and what is recorded. JavaClass and JavaObject issue the calls, while
 * JavaRuntime holds the class definitions and the call record. Mistakes in using the bridge
 * surface as BridgeError, and exceptions thrown by Java code as JavaException. JavaProxy covers
 * the other direction, in which Java code calls back into C++. A TestApp must exist before a test
 * defines or removes classes, since building one restores the shipped definitions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaObject.h"
#include "engine/android/JavaRuntime.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Besides the returned values, this test compares the whole call record, so an additional bridge
// call anywhere in the body would break it.
TEST(JavaBridge, StaticCallsAndFieldsTakeBoxedArgumentsAndAnswerTheDeclaredKind) {
    testing::TestApp app;
    AndroidSystem::current().sdkInt = 30;
    AndroidSystem::current().secureStrings["android_id"] = "a1b2c3";
    // Starts the record here, so the exact list at the end covers the calls of this test body
    // alone.
    JavaRuntime::clearCalls();

    JavaClass version("android.os.Build$VERSION");
    EXPECT_TRUE(version.valid());
    EXPECT_EQ(version.getStatic<int32_t>("SDK_INT"), 30);
    JavaObject resolver = AndroidSystem::activity().call<JavaObject>("getContentResolver");
    JavaClass secure("android.provider.Settings$Secure");
    EXPECT_EQ(secure.callStatic<std::string>("getString", resolver, "android_id"), "a1b2c3");
    EXPECT_EQ(secure.callStatic<std::string>("getString", resolver, "bluetooth_name"), "") << "null reads as empty";
    // The last argument is the fallback. No number is stored under this name, so 7 comes back
    // where the form without a fallback would raise.
    EXPECT_EQ(secure.callStatic<int32_t>("getInt", resolver, "limit_ad_tracking", 7), 7);
    version.dispose();

    // Class lookups, field reads, calls and dispose each leave an entry, while valid() and
    // activity() leave none. The number after # identifies an object: the activity is 1 and the
    // resolver 2, and the resolver keeps its number in later argument lists. Creating another
    // object before the resolver would shift these texts.
    EXPECT_THAT(JavaRuntime::callTexts(),
                ElementsAre("class android.os.Build$VERSION", "android.os.Build$VERSION.SDK_INT",
                            "android.app.Activity#1.getContentResolver()", "class android.provider.Settings$Secure",
                            "android.provider.Settings$Secure.getString(android.content.ContentResolver#2, "
                            "\"android_id\")",
                            "android.provider.Settings$Secure.getString(android.content.ContentResolver#2, "
                            "\"bluetooth_name\")",
                            "android.provider.Settings$Secure.getInt(android.content.ContentResolver#2, "
                            "\"limit_ad_tracking\", 7)",
                            "android.os.Build$VERSION.dispose()"));
}

TEST(JavaBridge, ObjectsAreConstructedCalledReadAndDisposed) {
    testing::TestApp app;
    // This value does not fit in 32 bits, so totalMem has to be asked for as int64_t.
    AndroidSystem::current().totalMemory = 5'724'000'000;
    AndroidSystem::current().lowMemory = true;
    JavaObject info = JavaObject::create("android.app.ActivityManager$MemoryInfo");
    JavaObject manager = AndroidSystem::activity().call<JavaObject>("getSystemService", "activity");
    ASSERT_FALSE(manager.isNull());
    // Copies the device's figures into info. The object is a snapshot from then on, and setting
    // lowMemory below changes the field of this object.
    manager.call("getMemoryInfo", info);
    EXPECT_EQ(info.get<int64_t>("totalMem"), 5'724'000'000);
    EXPECT_EQ(info.get<int64_t>("threshold"), 200'000'000);
    EXPECT_TRUE(info.get<bool>("lowMemory"));
    info.set("lowMemory", false);
    EXPECT_FALSE(info.get<bool>("lowMemory"));
    EXPECT_TRUE(AndroidSystem::activity().call<JavaObject>("getSystemService", "wifi").isNull())
        << "a service the device lacks is null";

    JavaObject copy = info;
    // The second dispose is deliberate: disposing an object again must be accepted quietly.
    info.dispose();
    info.dispose();
    EXPECT_TRUE(copy.disposed()) << "copies refer to the same Java object";
    // Reading through the surviving copy is a bridge mistake, because the shared Java object is
    // gone.
    EXPECT_THROW(copy.get<int64_t>("totalMem"), BridgeError);
    // The failed read above adds no entry for this class, so dispose is still the last one. The
    // object is number 2 although it is the first one this test creates, as the activity holds
    // number 1.
    EXPECT_EQ(JavaRuntime::callsTo("android.app.ActivityManager$MemoryInfo", "").back().describe(),
              "android.app.ActivityManager$MemoryInfo#2.dispose()")
        << "disposed once";
}

TEST(JavaBridge, MissingClassesMembersAndWrongKindsAreBridgeErrorsNeverACrash) {
    testing::TestApp app;
    // Looking up an unknown class does not throw. The lookup is recorded with a "(missing)" mark
    // and the object reports itself invalid; the error comes with the first call made through it.
    JavaClass plugin("com.larkspan.trellis.utils.Utilities");
    EXPECT_FALSE(plugin.valid());
    EXPECT_EQ(JavaRuntime::calls().back().describe(), "class com.larkspan.trellis.utils.Utilities (missing)");

    // One row of the table: a label for failure messages, the call to make and the Java error
    // class that the resulting BridgeError must name.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* javaClass;
    };
    JavaClass secure("android.provider.Settings$Secure");
    JavaObject resolver = AndroidSystem::activity().call<JavaObject>("getContentResolver");
    // The lambdas capture plugin, secure and resolver by reference, so these must be declared
    // before the table and outlive it. Wrong argument counts, argument kinds and result kinds are
    // reported as NoSuchMethodError, since a Java method is found by its name together with its
    // signature. Asking getString for an int64_t therefore looks for a method that does not exist.
    const Case cases[] = {
        {"a missing class", [&] { plugin.callStatic<std::string>("getRegion"); }, "java.lang.ClassNotFoundException"},
        {"constructing a missing class", [] { JavaObject::create("com.example.Nothing"); },
         "java.lang.ClassNotFoundException"},
        {"a missing static method", [&] { secure.callStatic("putString", resolver, "a", "b"); },
         "java.lang.NoSuchMethodError"},
        {"a missing method", [&] { resolver.call("query"); }, "java.lang.NoSuchMethodError"},
        {"a missing field", [&] { secure.getStatic<int32_t>("ANDROID_ID"); }, "java.lang.NoSuchFieldError"},
        {"the wrong argument count", [&] { secure.callStatic<std::string>("getString", resolver); },
         "java.lang.NoSuchMethodError"},
        {"an argument of the wrong kind", [&] { secure.callStatic<std::string>("getString", resolver, 7); },
         "java.lang.NoSuchMethodError"},
        {"a result of the wrong kind", [&] { secure.callStatic<int64_t>("getString", resolver, "android_id"); },
         "java.lang.NoSuchMethodError"},
        {"a class without constructor", [] { JavaObject::create("android.app.ActivityManager"); },
         "java.lang.NoSuchMethodError"},
    };
    // Each row has its own try block, so a call that fails to raise is reported and the remaining
    // rows still run. An exception of another type is not caught here and would end the test.
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << " did not raise";
        } catch (const BridgeError& e) {
            EXPECT_EQ(e.javaClass(), c.javaClass) << c.what << ": " << e.what();
        }
    }
}

TEST(JavaBridge, JavaExceptionsAreTheirOwnErrorAndNullObjectsRaiseNullPointer) {
    testing::TestApp app;
    // Replaces getString with a body that throws. This has to follow the TestApp, whose
    // construction would otherwise put the shipped definition back.
    JavaRuntime::define("android.provider.Settings$Secure")
        .staticMethod("getString", JavaRuntime::raises("java.lang.SecurityException", "no access to secure settings"));
    JavaObject resolver = AndroidSystem::activity().call<JavaObject>("getContentResolver");
    try {
        JavaClass("android.provider.Settings$Secure").callStatic<std::string>("getString", resolver, "android_id");
        ADD_FAILURE() << "no exception";
    } catch (const BridgeError&) {
        ADD_FAILURE() << "a Java exception is not a bridge error";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaClass(), "java.lang.SecurityException");
        // The message is the Java class name, a colon and the text given to raises.
        EXPECT_STREQ(e.what(), "java.lang.SecurityException: no access to secure settings");
    }
    // The missing service gives a null object, which may be held and tested. Calling a method on
    // it is what raises, and it does so as Java would.
    JavaObject none = AndroidSystem::activity().call<JavaObject>("getSystemService", "wifi");
    try {
        none.call<std::string>("getConnectionInfo");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaClass(), "java.lang.NullPointerException");
        // The handler takes a JavaException by reference, so the cast is needed to show that the
        // object's real type is not BridgeError.
        EXPECT_EQ(dynamic_cast<const BridgeError*>(&e), nullptr);
    }
}

TEST(JavaBridge, ProxiesAnswerTheJavaSideByMethodName) {
    testing::TestApp app;
    // Handlers are registered by Java method name in the constructor. They capture this, so a
    // copied or moved listener would have handlers pointing at the old object; make_shared builds
    // it in place. Methods with a result use onReturning, the others use on.
    struct Listener final : JavaProxy {
        std::vector<std::string> heard;
        Listener() : JavaProxy("com.larkspan.trellis.alertview.AlertViewPluginListener") {
            on("OnAccept", [this](const JavaArgs&) { heard.push_back("accept"); });
            onReturning("OnChoice", [this](const JavaArgs& args) {
                heard.push_back("choice " + args.at(0).asString());
                return JavaValue(true);
            });
        }
    };
    auto listener = std::make_shared<Listener>();
    // A plug-in stand-in that calls its listener back.
    JavaRuntime::define("com.larkspan.trellis.alertview.AlertViewPlugin")
        .staticMethod("showAlertView", [](const JavaCall& call) {
            // Argument 0 is the "data" string and argument 1 the listener. Both callbacks run
            // inside showAlertView, so heard is complete when callStatic returns. The true from
            // OnChoice passes through this return and becomes the result of the static call.
            auto proxy = call.proxy(1);
            proxy->invoke("OnAccept");
            return proxy->invoke("OnChoice", {JavaValue("later")});
        });
    JavaClass plugin("com.larkspan.trellis.alertview.AlertViewPlugin");
    EXPECT_TRUE(plugin.callStatic<bool>("showAlertView", "data", listener));
    EXPECT_THAT(listener->heard, ElementsAre("accept", "choice later"));
    EXPECT_THROW(listener->invoke("OnCancel"), BridgeError) << "a method the proxy does not handle";
    // The call is recorded even though no handler took it.
    EXPECT_EQ(JavaRuntime::calls().back().describe(),
              "proxy com.larkspan.trellis.alertview.AlertViewPluginListener.OnCancel()");
}

TEST(JavaBridge, RunOnUiThreadRunsTheRunnableLaterNotInsideTheCall) {
    testing::TestApp app;
    int runs = 0;
    // The runnable is queued by this call and run by the next step. The count goes 0, 1, 1: the
    // second step shows that it is taken off the queue once run.
    AndroidSystem::activity().call("runOnUiThread", std::make_shared<JavaRunnable>([&] { ++runs; }));
    EXPECT_EQ(runs, 0);
    app.step();
    EXPECT_EQ(runs, 1);
    app.step();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(JavaRuntime::calls().back().describe(), "proxy java.lang.Runnable.run()");
}

TEST(JavaBridge, ATestResetBringsBackTheShippedStandInsAndAnEmptyRecord) {
    {
        // The inner scope destroys this app before the next is built. SDK_INT is altered in two
        // ways, by a redefined field (21) and by the device value (26), and neither may survive.
        testing::TestApp app;
        JavaRuntime::remove("android.content.Intent");
        JavaRuntime::define("android.os.Build$VERSION").staticField("SDK_INT", 21);
        AndroidSystem::current().sdkInt = 26;
        EXPECT_FALSE(JavaClass("android.content.Intent").valid());
    }
    testing::TestApp app;
    // The record has to be checked before the lookups below, because each of them adds an entry.
    EXPECT_TRUE(JavaRuntime::calls().empty());
    EXPECT_TRUE(JavaClass("android.content.Intent").valid());
    EXPECT_EQ(JavaClass("android.os.Build$VERSION").getStatic<int32_t>("SDK_INT"), AndroidSystem{}.sdkInt);
}

}  // namespace
}  // namespace engine
