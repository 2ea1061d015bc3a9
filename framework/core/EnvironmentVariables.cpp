/*
 * Builds the game's settings from JSON and answers two questions that also depend on the running
 * application. LoadBuiltIn() parses the shipped resource, lays the optional local file over it and
 * hands the result to FromMembers(); FromJson() goes there directly, without the local file.
 * FromMembers() starts from the defaults, reads members through typed helpers that leave a default
 * standing when a member is missing or of the wrong type, and lets process variables replace the
 * secrets last. The order of precedence is therefore process environment, local file, resource,
 * default.
 */
#include "framework/core/EnvironmentVariables.h"

#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace Larkspan {

namespace {

// Accepts a real boolean or an integer, where anything but 0 is true. Other types, the text "true"
// among them, leave the default as it was.
void readBool(const engine::ValueMap& root, const char* name, bool& out) {
    if (const engine::Value* v = root.find(name)) {
        if (v->isBool()) out = v->asBool();
        else if (v->isInt()) out = v->asInt() != 0;
    }
}

// An empty text is still a text and replaces the default; a number is not converted.
void readText(const engine::ValueMap& root, const char* name, std::string& out) {
    if (const engine::Value* v = root.find(name); v && v->isText()) out = v->asText();
}

// Enumerations are written by member name or by number.
template <class E>
void readEnum(const engine::ValueMap& root, const char* name, E& out,
              std::initializer_list<std::pair<const char*, E>> members) {
    // A number is stored as given, without a look at the member list. A name has to match exactly,
    // case included, and one that is not listed leaves the default.
    const engine::Value* v = root.find(name);
    if (!v) return;
    if (v->isInt()) {
        out = static_cast<E>(v->asInt());
        return;
    }
    if (!v->isText()) return;
    for (const auto& [memberName, value] : members)
        if (v->asText() == memberName) out = value;
}

// Fills one platform's record from the object of that name. When it is absent or not an object,
// the record keeps its defaults, and so does any single field the object lacks. Members of the
// object that are not read here are passed over without a message.
void readPlatform(const engine::ValueMap& root, const char* name, PlatformData& record) {
    const engine::Value* v = root.find(name);
    const engine::ValueMap* map = v ? v->ifMap() : nullptr;
    if (!map) return;
    readText(*map, "appName", record.appName);
    readText(*map, "publicKey", record.publicKey);
    readText(*map, "privateKey1", record.privateKey1);
    readText(*map, "privateKey2", record.privateKey2);
    readText(*map, "privateKey3", record.privateKey3);
    readText(*map, "storeUrl", record.storeUrl);
    readText(*map, "accountPassword", record.accountPassword);
    readText(*map, "ironSourceKey", record.ironSourceKey);
    readText(*map, "ironSourceInterstitialAdUnitId", record.ironSourceInterstitialAdUnitId);
    readText(*map, "ironSourceRewardedAdUnitId", record.ironSourceRewardedAdUnitId);
    readText(*map, "ironSourceBannerAdUnitId", record.ironSourceBannerAdUnitId);
    readText(*map, "ironSourceInterstitialHighAdUnitId", record.ironSourceInterstitialHighAdUnitId);
    readText(*map, "ironSourceInterstitialMedAdUnitId", record.ironSourceInterstitialMedAdUnitId);
    readText(*map, "ironSourceInterstitialLowAdUnitId", record.ironSourceInterstitialLowAdUnitId);
    readText(*map, "ironSourceBannerHighAdUnitId", record.ironSourceBannerHighAdUnitId);
    readText(*map, "ironSourceBannerMedAdUnitId", record.ironSourceBannerMedAdUnitId);
    readText(*map, "ironSourceBannerLowAdUnitId", record.ironSourceBannerLowAdUnitId);
    readText(*map, "maxSdkInterstitialAdUnitId", record.maxSdkInterstitialAdUnitId);
    readText(*map, "maxSdkRewardedAdUnitId", record.maxSdkRewardedAdUnitId);
    readText(*map, "maxSdkBannerAdUnitId", record.maxSdkBannerAdUnitId);
    readText(*map, "maxSdkLegacyInterstitialAdUnitId", record.maxSdkLegacyInterstitialAdUnitId);
    readText(*map, "maxSdkLegacyRewardedAdUnitId", record.maxSdkLegacyRewardedAdUnitId);
    readText(*map, "maxSdkLegacyBannerAdUnitId", record.maxSdkLegacyBannerAdUnitId);
    readText(*map, "halcyonCloudApiKey", record.halcyonCloudApiKey);
}

// Secrets may come from the process environment instead of the shipped resource (CI and
// deployment builds inject theirs this way).
void overrideSecret(std::string_view record, std::string_view field, std::string& out) {
    // The variable's name comes from the same public function that others can call to learn which
    // one to set. Only an unset variable leaves the value alone; one set to an empty text replaces
    // it where the platform allows such variables.
    std::string name = EnvironmentVariables::SecretOverrideName(record, field);
    if (const char* value = std::getenv(name.c_str())) out = value;
}

// The override file's members replace the resource's; its objects (the platform records, the
// endpoint table) replace member by member, so it need hold only what a deployment changes.
void overlay(engine::ValueMap& root, const engine::ValueMap& overrides) {
    // With android {appName: A, publicKey: P} in the resource and android {publicKey: Q} in the
    // override, the result is android {appName: A, publicKey: Q}.
    for (const auto& [name, value] : overrides) {
        engine::Value* present = root.find(name);
        engine::ValueMap* presentMap = present ? present->ifMap() : nullptr;
        // Members are merged one level deep: an object inside such an object is replaced whole.
        // The merge also needs an object on both sides; otherwise the override takes the place of
        // the old value, or is added when there was none.
        if (presentMap && value.isMap()) {
            for (const auto& [member, memberValue] : value.asMap()) presentMap->set(member, memberValue);
        } else {
            root.set(name, value);
        }
    }
}

}  // namespace

// Turns a camel case name into a variable name by putting an underscore before each capital:
// "android" and "publicKey" give LARKSPAN_ANDROID_PUBLIC_KEY, and an empty record with
// "saveCipherKey" gives LARKSPAN_SAVE_CIPHER_KEY. Digits start no new word, so "privateKey1" ends
// in PRIVATE_KEY1. Deployments depend on these names, so a change here or to a field's spelling
// silently cuts off the variables they set.
std::string EnvironmentVariables::SecretOverrideName(std::string_view record, std::string_view field) {
    std::string name = "LARKSPAN_";
    auto append = [&](std::string_view word) {
        for (char c : word) {
            // The check for an underscore avoids a double one when a word itself starts with a
            // capital. The casts matter because isupper and toupper are undefined for negative
            // char values.
            if (std::isupper(static_cast<unsigned char>(c)) && !name.empty() && name.back() != '_') name += '_';
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    };
    if (!record.empty()) {
        append(record);
        name += '_';
    }
    append(field);
    return name;
}

// Null means the text did not parse or its top level is no object. The local file plays no part
// here, but the process variables still apply through FromMembers().
std::unique_ptr<EnvironmentVariables> EnvironmentVariables::FromJson(std::string_view json) {
    auto parsed = engine::Json::parse(json);
    if (!parsed || !parsed->isMap()) return nullptr;
    return FromMembers(parsed->asMap());
}

std::unique_ptr<EnvironmentVariables> EnvironmentVariables::FromMembers(const engine::ValueMap& root) {
    // From here on nothing fails: an empty map gives the defaults, changed only by the process
    // variables. A new setting needs its line below, or its JSON member is ignored.
    auto env = std::make_unique<EnvironmentVariables>();
    readEnum(root, "editorPlatformSetting", env->editorPlatformSetting, {{"Android", Platform::Android}, {"iOS", Platform::iOS}});
    readBool(root, "isDebugBuild", env->isDebugBuild);
    readText(root, "bundleVersion", env->bundleVersion);
    readPlatform(root, "android", env->android);
    readPlatform(root, "ios", env->ios);
    readText(root, "maxSdkKey", env->maxSdkKey);
    readText(root, "tenjinApiKey", env->tenjinApiKey);
    readText(root, "localizationCsvFile", env->localizationCsvFile);
    readText(root, "localizationSpreadsheetLink", env->localizationSpreadsheetLink);
    readBool(root, "enableAddressableHelper", env->enableAddressableHelper);
    // The names here are the spellings accepted in the JSON and are matched case by case;
    // "IronSource" would not be found and would leave the default.
    readEnum(root, "enableAdsSdk", env->enableAdsSdk, {{"None", AdsSdkEnum::None}, {"ironSource", AdsSdkEnum::ironSource}, {"AppLovinMax", AdsSdkEnum::AppLovinMax}, {"TestAll", AdsSdkEnum::TestAll}});
    readBool(root, "enableCrossPromoHelper", env->enableCrossPromoHelper);
    readBool(root, "enableFpsCalculator", env->enableFpsCalculator);
    readBool(root, "enableGoogleRateMeHelper", env->enableGoogleRateMeHelper);
    readBool(root, "enableIDFA", env->enableIDFA);
    readBool(root, "enableLsCrashLogger", env->enableLsCrashLogger);
    readBool(root, "enableLoggingTcrHelper", env->enableLoggingTcrHelper);
    readBool(root, "enableNeverSleep", env->enableNeverSleep);
    readBool(root, "enableHalcyonHelper", env->enableHalcyonHelper);
    readBool(root, "enableTenjinHelper", env->enableTenjinHelper);
    readBool(root, "enableNotificationBadge", env->enableNotificationBadge);
    readBool(root, "enableVibrationHelper", env->enableVibrationHelper);
    readEnum(root, "androidIapPlugin", env->androidIapPlugin, {{"Google", AndroidIapPluginEnum::Google}, {"Amazon", AndroidIapPluginEnum::Amazon}});
    readBool(root, "enableCmpHelper", env->enableCmpHelper);
    readBool(root, "enableTenjinOptInOutUsingCmp", env->enableTenjinOptInOutUsingCmp);
    readBool(root, "enableTenjinConsentDMA", env->enableTenjinConsentDMA);
    readBool(root, "enableFirebaseAdImpressionLogging", env->enableFirebaseAdImpressionLogging);
    readBool(root, "debugLog", env->debugLog);
    readBool(root, "showHttpRequestDebugLog", env->showHttpRequestDebugLog);
    readBool(root, "encryptSaveData", env->encryptSaveData);
    readBool(root, "saveKeyNotFoundWarning", env->saveKeyNotFoundWarning);
    readBool(root, "enableFlightLastHash", env->enableFlightLastHash);
    readBool(root, "autoApplyDownloadedFlight", env->autoApplyDownloadedFlight);
    readText(root, "adsFlightTable", env->adsFlightTable);
    readText(root, "adsFlightColumn", env->adsFlightColumn);
    readText(root, "enableFeatureFlightTable", env->enableFeatureFlightTable);
    readText(root, "enableFeatureFlightColumn", env->enableFeatureFlightColumn);
    readText(root, "enableHalcyonCloudFlightKey", env->enableHalcyonCloudFlightKey);
    readText(root, "enableTenjinAdImpressionLoggingFlightKey", env->enableTenjinAdImpressionLoggingFlightKey);
    readText(root, "enableTenjinOptInOutUsingCmpFlightKey", env->enableTenjinOptInOutUsingCmpFlightKey);
    readText(root, "enableTenjinConsentDMAFlightKey", env->enableTenjinConsentDMAFlightKey);
    readText(root, "enableCmpHelperFlightKey", env->enableCmpHelperFlightKey);
    readText(root, "loggingTcrFlightTable", env->loggingTcrFlightTable);
    readText(root, "loggingTcrFlightColumn", env->loggingTcrFlightColumn);
    readText(root, "notificationFlightTable", env->notificationFlightTable);
    readText(root, "notificationFlightColumn", env->notificationFlightColumn);
    readText(root, "rateMeFlightTable", env->rateMeFlightTable);
    readText(root, "rateMeFlightColumn", env->rateMeFlightColumn);
    readText(root, "cmpFlightTable", env->cmpFlightTable);
    readText(root, "cmpFlightColumn", env->cmpFlightColumn);
    readText(root, "idfaFlightTable", env->idfaFlightTable);
    readText(root, "idfaFlightColumn", env->idfaFlightColumn);
    readText(root, "saveCipherKey", env->saveCipherKey);
    readText(root, "deviceSpyGeoIpHost", env->deviceSpyGeoIpHost);
    readText(root, "deviceSpyGeoIpAuthenticator", env->deviceSpyGeoIpAuthenticator);
    readText(root, "moreGamesHost", env->moreGamesHost);
    // An open table: its names are not fixed here, so whatever the JSON holds is taken over.
    // Entries that are not text are skipped, and an entry of the same name already in the table is
    // overwritten.
    if (const engine::Value* consts = root.find("trellisConsts"); consts && consts->isMap())
        for (const auto& [name, stored] : consts->asMap())
            if (stored.isText()) env->trellisConsts[name] = stored.asText();

    // These have to come after all the reads, or the JSON would overwrite what the process
    // environment supplied. The empty record name marks a setting outside the platform records and
    // leaves that part out of the variable's name.
    overrideSecret("", "saveCipherKey", env->saveCipherKey);
    overrideSecret("", "maxSdkKey", env->maxSdkKey);
    overrideSecret("", "tenjinApiKey", env->tenjinApiKey);
    overrideSecret("", "deviceSpyGeoIpAuthenticator", env->deviceSpyGeoIpAuthenticator);
    // The pairs hold pointers into env, so copying them in the loops is harmless and the values
    // written land in the records themselves. Both platforms are covered whichever one is running,
    // each under its own names, such as LARKSPAN_IOS_PUBLIC_KEY.
    for (auto [recordName, record] : {std::pair{"android", &env->android}, std::pair{"ios", &env->ios}}) {
        // Of a platform's fields only these can come from the process environment; the rest, such
        // as storeUrl or the ad unit ids, are taken from JSON alone. A new secret field has to be
        // added both here and in readPlatform().
        for (auto [field, value] : {std::pair{"publicKey", &record->publicKey}, std::pair{"privateKey1", &record->privateKey1},
                                    std::pair{"privateKey2", &record->privateKey2}, std::pair{"privateKey3", &record->privateKey3},
                                    std::pair{"accountPassword", &record->accountPassword},
                                    std::pair{"ironSourceKey", &record->ironSourceKey},
                                    std::pair{"halcyonCloudApiKey", &record->halcyonCloudApiKey}})
            overrideSecret(recordName, field, *value);
    }
    return env;
}

// The shipped resource is required: if it is missing, unreadable as JSON or no object, the result
// is null and callers have to handle that. The local file is optional, and a bad one costs a
// warning but not the settings.
std::unique_ptr<EnvironmentVariables> EnvironmentVariables::LoadBuiltIn() {
    auto text = engine::Resources::loadText(RESOURCE_NAME);
    if (!text) return nullptr;
    auto parsed = engine::Json::parse(*text);
    if (!parsed || !parsed->isMap()) return nullptr;
    // A reference into the parsed document, so the overlay edits it in place and FromMembers()
    // below sees the merged members.
    engine::ValueMap& root = parsed->asMap();
    // A missing local file is the ordinary case and passes without a message.
    if (auto local = engine::Resources::loadText(LOCAL_OVERRIDE_NAME)) {
        auto overrides = engine::Json::parse(*local);
        if (overrides && overrides->isMap()) {
            overlay(root, overrides->asMap());
        } else {
            // The file's name only: its text is the deployment's secrets.
            engine::Log::warning(std::string("EnvironmentVariables: \"") + std::string(LOCAL_OVERRIDE_NAME) +
                                 "\" is no JSON object and is ignored");
        }
    }
    return FromMembers(root);
}

bool EnvironmentVariables::IsDebugBuild() const {
    // The built game is a player's build wherever it runs, headless included: only the editor
    // lets the switch decide alone.
    if (engine::Application::identity().platform == engine::Platform::Editor) return isDebugBuild;
    // Outside the editor both have to agree: the setting switched on in a build that is not a
    // development build still gives false, and so does a development build with the setting off.
    return isDebugBuild && engine::Application::identity().developmentBuild;
}

// Returns a copy, so changing the result does not alter these settings. On Android and iOS the
// running platform decides and editorPlatformSetting is not consulted.
PlatformData EnvironmentVariables::CurrentPlatform() const {
    switch (engine::Application::identity().platform) {
        case engine::Platform::Android: return android;
        case engine::Platform::IOS: return ios;
        // The editor and any other platform have no record of their own and borrow one by the
        // setting: Android picks that record, any other value the iOS one.
        default: return editorPlatformSetting == Platform::Android ? android : ios;
    }
}

}  // namespace Larkspan
