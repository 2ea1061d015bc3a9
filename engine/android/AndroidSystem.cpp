#include "engine/android/AndroidSystem.h"

#include <string_view>

#include "engine/android/JavaRuntime.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/io/Files.h"
#include "engine/loop/Application.h"
#include "engine/loop/MainThreadQueue.h"

namespace engine {

// The reset assigns a fresh value to the same static object, so references handed out earlier stay
// valid and simply read the defaults again. It is registered on the first call, before which there
// is nothing to restore.
AndroidSystem& AndroidSystem::current() {
    static AndroidSystem s;
    static ResetOnTestReset reset{"engine.AndroidSystem", [] { s = AndroidSystem{}; }};
    return s;
}

// Reads the field straight from the class definition, because going through JavaClass would add
// entries to the call record. An undefined class or a missing field gives a null object.
JavaObject AndroidSystem::activity() {
    JavaValue value;
    JavaClassDefinition* player = JavaRuntime::find(kPlayerClass);
    if (!player || !player->readStaticField("currentActivity", value)) return {};
    return JavaObject(value.asObject());
}

namespace detail {
namespace {

AndroidSystem& facts() { return AndroidSystem::current(); }

// Makes an instance and fills its state. These entries are seen by handlers through stateOf but
// not by JavaObject::getField, which looks in fields.
JavaValue object(const char* className, std::initializer_list<std::pair<const char*, JavaValue>> state = {}) {
    auto made = JavaRuntime::make(className);
    for (const auto& [key, value] : state) made->state[key] = value;
    return JavaValue(made);
}

// The receiver as a result, for the Intent setters that Java code chains.
JavaValue self(const JavaCall& call) { return JavaValue(call.self); }

const JavaValue& stateOf(const JavaCall& call, const char* key) { return call.self->stateOf(key); }

// Texts arrive as String or as a java.lang.String object (a CharSequence).
std::string charSequence(const JavaCall& call, size_t index) {
    // The index is tested before args is read. A missing argument or a plain String falls through
    // to call.string; a java.lang.String object has its text under "value", where
    // javaResult<JavaObject> puts it.
    if (index < call.args.size() && call.args[index].kind() == JavaKind::Object)
        return call.object(index, "java.lang.String")->stateOf("value").asString();
    return call.string(index);
}

void defineActivity() {
    JavaRuntime::define("android.content.ContentResolver");
    JavaRuntime::define("android.app.Activity")
        .method("getSystemService",
                [](const JavaCall& call) -> JavaValue {
                    // Methods are looked up by name alone, so the number of arguments is checked
                    // only where a handler does it itself.
                    call.expectArity(1);
                    const std::string service = call.string(0);
                    if (service == "activity") return object("android.app.ActivityManager");
                    if (service == "phone") return object("android.telephony.TelephonyManager");
                    return {};
                })
        .method("getPackageManager", [](const JavaCall&) { return object("android.content.pm.PackageManager"); })
        .method("getContentResolver", [](const JavaCall&) { return object("android.content.ContentResolver"); })
        .method("getPackageName", [](const JavaCall&) { return JavaValue(Application::identity().bundleId); })
        .method("runOnUiThread",
                [](const JavaCall& call) {
                    call.expectArity(1);
                    // The UI thread runs it later, never inside the call.
                    MainThreadQueue::post([runnable = call.proxy(0)] { runnable->invoke("run"); });
                    return JavaValue();
                })
        .method("startActivity", [](const JavaCall& call) {
            // Nothing is launched. The result is dropped, so this only checks that an Intent was
            // passed; the call itself can be seen in the call record.
            call.object(0, "android.content.Intent");
            return JavaValue();
        });
    // One instance is made here and stored as the field's value, so repeated reads give the same
    // activity. Its class is defined just above.
    JavaRuntime::define(AndroidSystem::kPlayerClass)
        .staticField("currentActivity", JavaValue(JavaRuntime::make("android.app.Activity")));
}

void defineMemory() {
    // The initial values also fix the kinds: JavaObject::set refuses a value of another kind, so
    // the sizes have to start as 64-bit integers.
    JavaRuntime::define("android.app.ActivityManager$MemoryInfo")
        .constructor([](const JavaCall& call) { call.expectArity(0); })
        .field("totalMem", int64_t{0})
        .field("availMem", int64_t{0})
        .field("threshold", int64_t{0})
        .field("lowMemory", false);
    // Like Android, getMemoryInfo returns nothing and fills in the object it is given; the caller
    // constructs a MemoryInfo, passes it and then reads its fields.
    JavaRuntime::define("android.app.ActivityManager")
        .method("getMemoryInfo",
                [](const JavaCall& call) {
                    call.expectArity(1);
                    auto info = call.object(0, "android.app.ActivityManager$MemoryInfo");
                    const AndroidSystem& f = facts();
                    // Zero counts as a set total; only a negative one falls back to the identity.
                    // 4096 megabytes become 4,096,000,000 bytes, which does not fit in 32 bits, so
                    // the value is widened before it is multiplied.
                    info->fields["totalMem"] =
                        f.totalMemory >= 0 ? f.totalMemory
                                           : int64_t{Application::identity().systemMemoryMegabytes} * 1'000'000;
                    info->fields["availMem"] = f.availableMemory;
                    info->fields["threshold"] = f.lowMemoryThreshold;
                    info->fields["lowMemory"] = f.lowMemory;
                    return JavaValue();
                })
        .method("isLowRamDevice", [](const JavaCall&) { return JavaValue(facts().lowRamDevice); });
}

void defineTelephony() {
    JavaRuntime::define("android.telephony.TelephonyManager")
        .method("getNetworkOperatorName", [](const JavaCall& call) {
            call.expectArity(0);
            return JavaValue(facts().networkOperatorName);
        });
}

void defineSecureSettings() {
    JavaRuntime::define("android.provider.Settings$Secure")
        .staticMethod("getString",
                      [](const JavaCall& call) -> JavaValue {
                          call.expectArity(2);
                          // Fetched only to check the argument; the resolver plays no part in the
                          // lookup.
                          call.object(0, "android.content.ContentResolver");
                          auto it = facts().secureStrings.find(call.string(1));
                          // A missing string is null and raises nothing, unlike the two-argument
                          // getInt below.
                          return it == facts().secureStrings.end() ? JavaValue() : JavaValue(it->second);
                      })
        .staticMethod("getInt", [](const JavaCall& call) -> JavaValue {
            // Accepts two or three arguments. With two the check is skipped; any other count has
            // to pass as three.
            if (call.arity() != 2) call.expectArity(3);
            call.object(0, "android.content.ContentResolver");
            const std::string name = call.string(1);
            auto it = facts().secureInts.find(name);
            // A stored value wins over the caller's default. With an empty table, getInt(resolver,
            // name, 5) answers 5, while getInt(resolver, name) throws with the name as its
            // message.
            if (it != facts().secureInts.end()) return it->second;
            if (call.arity() == 3) return call.int32(2);
            throw JavaException("android.provider.Settings$SettingNotFoundException", name);
        });
}

// Shared by both flag classes: call.className says which one was asked, and the result is an
// instance of that class. The value is kept, but the package handlers below check only the type of
// the flags and do not act on them.
JavaValue flagsOf(const JavaCall& call) {
    call.expectArity(1);
    return object(call.className.c_str(), {{"value", call.int64(0)}});
}

void definePackages() {
    JavaRuntime::define("android.content.pm.PackageManager$ResolveInfoFlags").staticMethod("of", flagsOf);
    JavaRuntime::define("android.content.pm.PackageManager$ApplicationInfoFlags").staticMethod("of", flagsOf);
    JavaRuntime::define("android.content.pm.ResolveInfo").method("loadLabel", [](const JavaCall& call) {
        call.expectArity(1);
        call.object(0, "android.content.pm.PackageManager");
        // The label was put there by resolveActivity, so it is the one in force when the intent
        // was resolved.
        return stateOf(call, "label");
    });
    // packageName starts as null, which has no kind to compare with, so JavaObject::set accepts a
    // first value of any kind.
    JavaRuntime::define("android.content.pm.ApplicationInfo")
        .field("targetSdkVersion", int32_t{0})
        .field("packageName", JavaValue());
    JavaRuntime::define("android.content.pm.PackageManager")
        .method("resolveActivity",
                [](const JavaCall& call) -> JavaValue {
                    call.expectArity(2);
                    auto intent = call.object(0, "android.content.Intent");
                    // Android has one overload taking an int and one taking a flags object. Both
                    // arrive at this handler, so anything that is not an int must be the flags
                    // object.
                    if (call.args[1].kind() != JavaKind::Int)
                        call.object(1, "android.content.pm.PackageManager$ResolveInfoFlags");
                    // Only the action decides; data, type and extras are ignored. With the default
                    // table a VIEW intent resolves to "Browser" and a SEND intent to null.
                    auto it = facts().activityLabels.find(intent->stateOf("action").asString());
                    if (it == facts().activityLabels.end()) return {};
                    return object("android.content.pm.ResolveInfo", {{"label", it->second}});
                })
        .method("getApplicationInfo", [](const JavaCall& call) {
            call.expectArity(2);
            const std::string package = call.string(0);
            if (call.args[1].kind() != JavaKind::Int)
                call.object(1, "android.content.pm.PackageManager$ApplicationInfoFlags");
            // The app's own package is the only one installed here, so any other name is reported
            // as not found.
            if (package != Application::identity().bundleId)
                throw JavaException("android.content.pm.PackageManager$NameNotFoundException", package);
            auto info = JavaRuntime::make("android.content.pm.ApplicationInfo");
            // Written to fields and not to state, because callers read these with getField.
            info->fields["targetSdkVersion"] = facts().targetSdkVersion;
            info->fields["packageName"] = package;
            return JavaValue(info);
        });
}

void defineIntent() {
    // State holds "action", "type" and "data", with extras under "extra:" plus their name. The
    // prefix keeps an extra called "action" from overwriting the intent's own action.
    JavaRuntime::define("android.content.Intent")
        .constructor([](const JavaCall& call) {
            // The steps build on each other: no arguments leave the intent empty, one sets the
            // action, two add the Uri.
            if (call.arity() >= 1) call.self->state["action"] = call.string(0);
            if (call.arity() >= 2) call.self->state["data"] = JavaValue(call.object(1, "android.net.Uri"));
            if (call.arity() > 2) call.noSuchMethod("takes at most an action and a URI");
        })
        .staticField("ACTION_SEND", "android.intent.action.SEND")
        .staticField("ACTION_VIEW", "android.intent.action.VIEW")
        .staticField("ACTION_CHOOSER", "android.intent.action.CHOOSER")
        .staticField("EXTRA_STREAM", "android.intent.extra.STREAM")
        .staticField("EXTRA_TEXT", "android.intent.extra.TEXT")
        .staticField("EXTRA_INTENT", "android.intent.extra.INTENT")
        .staticField("EXTRA_TITLE", "android.intent.extra.TITLE")
        .method("setAction",
                [](const JavaCall& call) {
                    call.expectArity(1);
                    call.self->state["action"] = call.string(0);
                    return self(call);
                })
        .method("setType",
                [](const JavaCall& call) {
                    call.expectArity(1);
                    call.self->state["type"] = call.string(0);
                    return self(call);
                })
        .method("setData",
                [](const JavaCall& call) {
                    call.expectArity(1);
                    call.self->state["data"] = JavaValue(call.object(0, "android.net.Uri"));
                    return self(call);
                })
        .method("putExtra",
                [](const JavaCall& call) {
                    call.expectArity(2);
                    // The value is stored as it came, whatever its kind, and a second put under
                    // the same name replaces the first.
                    call.self->state["extra:" + call.string(0)] = call.args[1];
                    return self(call);
                })
        .method("getAction", [](const JavaCall& call) { return stateOf(call, "action"); })
        .method("getType", [](const JavaCall& call) { return stateOf(call, "type"); })
        .method("getData", [](const JavaCall& call) { return stateOf(call, "data"); })
        .method("getStringExtra",
                [](const JavaCall& call) -> JavaValue {
                    const JavaValue& extra = call.self->stateOf("extra:" + call.string(0));
                    // An extra of another kind reads as null and raises no error, so a Uri stored
                    // under this name is not turned into text.
                    return extra.kind() == JavaKind::String ? extra : JavaValue();
                })
        .method("getParcelableExtra",
                [](const JavaCall& call) -> JavaValue {
                    const JavaValue& extra = call.self->stateOf("extra:" + call.string(0));
                    // The counterpart for objects: a text extra reads as null here. Only the first
                    // argument is looked at.
                    return extra.kind() == JavaKind::Object ? extra : JavaValue();
                })
        .staticMethod("createChooser", [](const JavaCall& call) {
            call.expectArity(2);
            auto target = call.object(0, "android.content.Intent");
            // The keys are spelled just as putExtra would build them from EXTRA_INTENT and
            // EXTRA_TITLE, so the ordinary getters find the target and the title. The title is
            // reduced to a plain text first, or getStringExtra would answer null for it.
            return object("android.content.Intent", {{"action", "android.intent.action.CHOOSER"},
                                                      {"extra:android.intent.extra.INTENT", JavaValue(target)},
                                                      {"extra:android.intent.extra.TITLE", charSequence(call, 1)}});
        });
}

void defineFilesAndUris() {
    // The path is kept as given. getAbsolutePath returns the same text, so a relative path stays
    // relative.
    JavaRuntime::define("java.io.File")
        .constructor([](const JavaCall& call) {
            call.expectArity(1);
            call.self->state["path"] = call.string(0);
        })
        .method("getPath", [](const JavaCall& call) { return stateOf(call, "path"); })
        .method("getAbsolutePath", [](const JavaCall& call) { return stateOf(call, "path"); })
        .method("getName",
                [](const JavaCall& call) { return JavaValue(Files::fileName(stateOf(call, "path").asString())); })
        .method("exists", [](const JavaCall& call) {
            const std::string path = stateOf(call, "path").asString();
            // In Java exists is true for directories too, so both are asked.
            return JavaValue(Files::exists(path) || Files::directoryExists(path));
        });
    // The whole text sits under "value", the key that JavaObject::invoke falls back on for
    // toString, which is why no toString is defined here.
    JavaRuntime::define("android.net.Uri")
        .staticMethod("parse",
                      [](const JavaCall& call) {
                          call.expectArity(1);
                          return object("android.net.Uri", {{"value", call.string(0)}});
                      })
        .staticMethod("fromFile",
                      [](const JavaCall& call) {
                          call.expectArity(1);
                          auto file = call.object(0, "java.io.File");
                          return object("android.net.Uri", {{"value", "file://" + file->stateOf("path").asString()}});
                      })
        .method("getScheme",
                [](const JavaCall& call) -> JavaValue {
                    const std::string text = stateOf(call, "value").asString();
                    const size_t colon = text.find(':');
                    return colon == std::string::npos ? JavaValue() : JavaValue(text.substr(0, colon));
                })
        .method("getPath", [](const JavaCall& call) -> JavaValue {
            std::string text = stateOf(call, "value").asString();
            const size_t scheme = text.find("://");
            if (scheme == std::string::npos) return JavaValue(text);
            const size_t path = text.find('/', scheme + 3);
            return path == std::string::npos ? JavaValue() : JavaValue(text.substr(path));
        });
    // Needs no methods of its own: it exists so that a text can be wrapped as an object, and
    // toString finds the text under "value".
    JavaRuntime::define("java.lang.String");
}

void defineLocale() {
    JavaRuntime::define("java.util.Locale")
        .constructor([](const JavaCall& call) {
            if (call.arity() != 1) call.expectArity(2);
            call.self->state["language"] = call.string(0);
            // An empty country is stored when only a language is given, and toString then leaves
            // out the underscore: "pt" stays "pt", while "pt" with "BR" gives "pt_BR".
            call.self->state["country"] = call.arity() == 2 ? call.string(1) : std::string();
        })
        .staticMethod("getDefault",
                      [](const JavaCall& call) {
                          call.expectArity(0);
                          // The facts are copied into the object, so a Locale already handed out
                          // keeps its values when the device's language changes later.
                          return object("java.util.Locale", {{"language", facts().language},
                                                             {"country", facts().country},
                                                             {"iso3", facts().iso3Language}});
                      })
        .method("getLanguage", [](const JavaCall& call) { return stateOf(call, "language"); })
        .method("getCountry", [](const JavaCall& call) { return stateOf(call, "country"); })
        .method("getISO3Language",
                [](const JavaCall& call) {
                    const JavaValue& iso3 = stateOf(call, "iso3");
                    // Only getDefault stores an iso3 entry. A Locale made by the constructor
                    // answers with its language as given.
                    return iso3.isNull() ? stateOf(call, "language") : iso3;
                })
        .method("toString", [](const JavaCall& call) {
            const std::string country = stateOf(call, "country").asString();
            return JavaValue(stateOf(call, "language").asString() + (country.empty() ? "" : "_" + country));
        });
}

void defineBuildAndAdvertising() {
    // These are functions and not values, so they run at each read and follow later changes to the
    // facts. The Intent constants can be plain values because they don't change.
    JavaRuntime::define("android.os.Build$VERSION")
        .staticField("SDK_INT", [] { return JavaValue(facts().sdkInt); })
        .staticField("RELEASE", [] { return JavaValue(facts().release); });
    JavaRuntime::define("com.google.android.gms.ads.identifier.AdvertisingIdClient$Info")
        .method("getId", [](const JavaCall& call) { return stateOf(call, "id"); })
        .method("isLimitAdTrackingEnabled", [](const JavaCall& call) { return stateOf(call, "limited"); });
    JavaRuntime::define("com.google.android.gms.ads.identifier.AdvertisingIdClient")
        .staticMethod("getAdvertisingIdInfo", [](const JavaCall& call) {
            call.expectArity(1);
            // The context has to be an Activity instance, such as the one in currentActivity.
            call.object(0, "android.app.Activity");
            return object("com.google.android.gms.ads.identifier.AdvertisingIdClient$Info",
                          {{"id", facts().advertisingId}, {"limited", facts().limitAdTracking}});
        });
}

}  // namespace

// The groups can run in any order: their handlers make objects of each other's classes only when
// called. The one instance made during installation is the activity, and its class is defined
// within the same group. The facts themselves are left alone; their reset belongs to
// AndroidSystem::current.
void installAndroidStandIns() {
    defineActivity();
    defineMemory();
    defineTelephony();
    defineSecureSettings();
    definePackages();
    defineIntent();
    defineFilesAndUris();
    defineLocale();
    defineBuildAndAdvertising();
}

}  // namespace detail
}  // namespace engine
