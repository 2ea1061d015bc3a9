#pragma once

#include "framework/core/PlatformData.h"

#include "engine/value/Value.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Larkspan {

enum class Platform { Android = 0, iOS = 1 };
enum class AdsSdkEnum { None = 0, ironSource = 1, AppLovinMax = 2, TestAll = 99 };
enum class AndroidIapPluginEnum { Google = 0, Amazon = 1 };

// The build's configuration asset. It ships as the built-in resource "EnvironmentVariables"
// (a JSON object whose members are named as the fields below); fields it leaves out keep the
// defaults set here. The tracked resource holds development keys only: a build or deployment
// supplies its own in the untracked resource "EnvironmentVariables.local" beside it, and each
// secret can be overridden from the process environment too (see SecretOverrideName), which
// wins over both. Keys never live in code.
class EnvironmentVariables {
public:
    static constexpr std::string_view RESOURCE_NAME = "EnvironmentVariables";
    static constexpr std::string_view LOCAL_OVERRIDE_NAME = "EnvironmentVariables.local";

    Platform editorPlatformSetting = Platform::Android;
    bool isDebugBuild = true;
    std::string bundleVersion;
    PlatformData android;
    PlatformData ios;
    std::string maxSdkKey;  // secret: never logged
    std::string tenjinApiKey;  // secret: never logged
    std::string localizationCsvFile;
    std::string localizationSpreadsheetLink;
    bool enableAddressableHelper = false;
    AdsSdkEnum enableAdsSdk = AdsSdkEnum::AppLovinMax;
    bool enableCrossPromoHelper = false;
    bool enableFpsCalculator = false;
    bool enableGoogleRateMeHelper = false;
    bool enableIDFA = false;
    bool enableLsCrashLogger = true;
    bool enableLoggingTcrHelper = true;
    bool enableNeverSleep = true;
    bool enableHalcyonHelper = false;
    bool enableTenjinHelper = true;
    bool enableNotificationBadge = false;
    bool enableVibrationHelper = true;
    AndroidIapPluginEnum androidIapPlugin = AndroidIapPluginEnum::Google;
    bool enableCmpHelper = false;
    bool enableTenjinOptInOutUsingCmp = false;
    bool enableTenjinConsentDMA = false;
    bool enableFirebaseAdImpressionLogging = true;
    bool debugLog = true;
    bool showHttpRequestDebugLog = false;
    bool encryptSaveData = true;
    bool saveKeyNotFoundWarning = false;
    bool enableFlightLastHash = true;
    bool autoApplyDownloadedFlight = false;
    std::string adsFlightTable;
    std::string adsFlightColumn;
    std::string enableFeatureFlightTable;
    std::string enableFeatureFlightColumn;
    std::string enableHalcyonCloudFlightKey = "EnableHalcyonCloud";
    std::string enableTenjinAdImpressionLoggingFlightKey = "EnableTenjinAdImpressionLogging";
    std::string enableTenjinOptInOutUsingCmpFlightKey = "EnableTenjinOptInOutUsingCMP";
    std::string enableTenjinConsentDMAFlightKey = "EnableTenjinConsentDMA";
    std::string enableCmpHelperFlightKey;
    std::string loggingTcrFlightTable;
    std::string loggingTcrFlightColumn;
    std::string notificationFlightTable;
    std::string notificationFlightColumn;
    std::string rateMeFlightTable;
    std::string rateMeFlightColumn;
    std::string cmpFlightTable;
    std::string cmpFlightColumn;
    std::string idfaFlightTable;
    std::string idfaFlightColumn;

    // The save and endpoint cipher key: 32 characters whose UTF-8 bytes are the AES-256 key.
    std::string saveCipherKey;  // secret: never logged
    // The stored (enciphered) text of each server endpoint, by TrellisConsts constant name.
    std::map<std::string, std::string> trellisConsts;

    // The device facts' country lookup: the platform server it posts to (scheme and host) and the
    // 32-hexadecimal-digit authenticator that ends its request body.
    std::string deviceSpyGeoIpHost;
    std::string deviceSpyGeoIpAuthenticator;  // secret: never logged
    // The host (no scheme) of the maker's more-games page.
    std::string moreGamesHost;

    // Every field has a read-only property of the same name with a capital first letter.
    Platform PlatformSetting() const { return editorPlatformSetting; }
    const std::string& MaxSdkKey() const { return maxSdkKey; }
    const std::string& TenjinApiKey() const { return tenjinApiKey; }
    const std::string& LocalizationCsvFile() const { return localizationCsvFile; }
    const std::string& LocalizationSpreadsheetLink() const { return localizationSpreadsheetLink; }
    bool EnableAddressableHelper() const { return enableAddressableHelper; }
    AdsSdkEnum EnableAdsSdk() const { return enableAdsSdk; }
    bool EnableCrossPromoHelper() const { return enableCrossPromoHelper; }
    bool EnableFpsCalculator() const { return enableFpsCalculator; }
    bool EnableGoogleRateMeHelper() const { return enableGoogleRateMeHelper; }
    bool EnableIDFA() const { return enableIDFA; }
    bool EnableLsCrashLogger() const { return enableLsCrashLogger; }
    bool EnableLoggingTcrHelper() const { return enableLoggingTcrHelper; }
    bool EnableNeverSleep() const { return enableNeverSleep; }
    bool EnableHalcyonHelper() const { return enableHalcyonHelper; }
    bool EnableTenjinHelper() const { return enableTenjinHelper; }
    bool EnableNotificationBadge() const { return enableNotificationBadge; }
    bool EnableVibrationHelper() const { return enableVibrationHelper; }
    AndroidIapPluginEnum AndroidIapPlugin() const { return androidIapPlugin; }
    bool EnableCmpHelper() const { return enableCmpHelper; }
    bool EnableTenjinOptInOutUsingCmp() const { return enableTenjinOptInOutUsingCmp; }
    bool EnableTenjinConsentDMA() const { return enableTenjinConsentDMA; }
    bool EnableFirebaseAdImpressionLogging() const { return enableFirebaseAdImpressionLogging; }
    bool ShouldLogDebugInfo() const { return debugLog; }
    bool ShowHttpRequestDebugLog() const { return showHttpRequestDebugLog; }
    bool ShouldEncryptSaveData() const { return encryptSaveData; }
    bool SaveKeyNotFoundWarning() const { return saveKeyNotFoundWarning; }
    bool EnableFlightLastHash() const { return enableFlightLastHash; }
    bool AutoApplyDownloadedFlight() const { return autoApplyDownloadedFlight; }
    const std::string& AdsFlightTable() const { return adsFlightTable; }
    const std::string& AdsFlightColumn() const { return adsFlightColumn; }
    const std::string& EnableFeatureFlightTable() const { return enableFeatureFlightTable; }
    const std::string& EnableFeatureFlightColumn() const { return enableFeatureFlightColumn; }
    const std::string& EnableHalcyonCloudFlightKey() const { return enableHalcyonCloudFlightKey; }
    const std::string& EnableTenjinAdImpressionLoggingFlightKey() const { return enableTenjinAdImpressionLoggingFlightKey; }
    const std::string& EnableTenjinOptInOutUsingCmpFlightKey() const { return enableTenjinOptInOutUsingCmpFlightKey; }
    const std::string& EnableTenjinConsentDMAFlightKey() const { return enableTenjinConsentDMAFlightKey; }
    const std::string& EnableCmpHelperFlightKey() const { return enableCmpHelperFlightKey; }
    const std::string& LoggingTcrFlightTable() const { return loggingTcrFlightTable; }
    const std::string& LoggingTcrFlightColumn() const { return loggingTcrFlightColumn; }
    const std::string& NotificationFlightTable() const { return notificationFlightTable; }
    const std::string& NotificationFlightColumn() const { return notificationFlightColumn; }
    const std::string& RateMeFlightTable() const { return rateMeFlightTable; }
    const std::string& RateMeFlightColumn() const { return rateMeFlightColumn; }
    const std::string& CmpFlightTable() const { return cmpFlightTable; }
    const std::string& CmpFlightColumn() const { return cmpFlightColumn; }
    const std::string& IdfaFlightTable() const { return idfaFlightTable; }
    const std::string& IdfaFlightColumn() const { return idfaFlightColumn; }

    const PlatformData& Android() const { return android; }
    const PlatformData& iOS() const { return ios; }
    void SetAndroid(PlatformData record) { android = std::move(record); }
    void SetiOS(PlatformData record) { ios = std::move(record); }
    const std::string& SaveCipherKey() const { return saveCipherKey; }
    const std::string& DeviceSpyGeoIpHost() const { return deviceSpyGeoIpHost; }
    const std::string& DeviceSpyGeoIpAuthenticator() const { return deviceSpyGeoIpAuthenticator; }
    const std::string& MoreGamesHost() const { return moreGamesHost; }

    // In the editor the isDebugBuild switch alone; everywhere else (a device, and the built game
    // headless or in a desktop window) the switch and the engine's development-build flag together.
    bool IsDebugBuild() const;
    // A copy of the record of the platform the app runs on (in the editor: editorPlatformSetting).
    PlatformData CurrentPlatform() const;

    // Builds an asset from the resource's JSON text: unknown members are ignored, missing ones keep
    // their defaults, and secrets given in the process environment replace the resource's values.
    // Returns none when the text is no JSON object.
    static std::unique_ptr<EnvironmentVariables> FromJson(std::string_view json);
    // Loads the built-in resource "EnvironmentVariables" with the members of the override resource
    // "EnvironmentVariables.local" on top when there is one (its objects merged member by member;
    // one that is no JSON object is ignored with a warning). None (and nothing logged) when the
    // resource is missing or no JSON object.
    static std::unique_ptr<EnvironmentVariables> LoadBuiltIn();

    // Name of the process-environment variable that overrides a secret: "LARKSPAN_" and the
    // field's name in upper case with underscores, the platform record's name first for its
    // fields ("LARKSPAN_ANDROID_PRIVATE_KEY1", "LARKSPAN_SAVE_CIPHER_KEY").
    static std::string SecretOverrideName(std::string_view record, std::string_view field);

private:
    // FromJson from members already read.
    static std::unique_ptr<EnvironmentVariables> FromMembers(const engine::ValueMap& root);
};

}  // namespace Larkspan
