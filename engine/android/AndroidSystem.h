#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/android/JavaObject.h"

namespace engine {

// What the shipped stand-ins of the Android system classes answer. A test changes these to
// script the device (or redefines a member through JavaRuntime::define for anything else); a
// test reset restores them. The stand-ins:
//   com.larkspan.engine.PlayerActivity   static currentActivity
//   android.app.Activity                 getSystemService("activity", "phone"), getPackageManager,
//                                        getContentResolver, getPackageName, runOnUiThread,
//                                        startActivity
//   android.app.ActivityManager          getMemoryInfo, isLowRamDevice
//   android.app.ActivityManager$MemoryInfo   totalMem, availMem, threshold, lowMemory
//   android.telephony.TelephonyManager   getNetworkOperatorName
//   android.provider.Settings$Secure     static getString, getInt
//   android.content.pm.PackageManager    resolveActivity, getApplicationInfo
//   android.content.pm.PackageManager$ResolveInfoFlags, $ApplicationInfoFlags   static of
//   android.content.pm.ResolveInfo       loadLabel
//   android.content.pm.ApplicationInfo   targetSdkVersion, packageName
//   android.content.Intent               constructors, ACTION_*, EXTRA_*, setAction, setType,
//                                        setData, putExtra, get*, static createChooser
//   android.net.Uri                      static parse, fromFile; toString, getScheme, getPath
//   java.io.File                         constructor, getPath, getAbsolutePath, getName, exists
//   java.util.Locale                     static getDefault; getLanguage, getCountry,
//                                        getISO3Language
//   android.os.Build$VERSION             SDK_INT, RELEASE
//   com.google.android.gms.ads.identifier.AdvertisingIdClient (and $Info)
//                                        static getAdvertisingIdInfo; getId,
//                                        isLimitAdTrackingEnabled
//   java.lang.String                     what a text is when asked for as an object
struct AndroidSystem {
    static constexpr const char* kPlayerClass = "com.larkspan.engine.PlayerActivity";

    int sdkInt = 33;
    std::string release = "13";
    int targetSdkVersion = 34;

    // android.app.ActivityManager$MemoryInfo, in bytes; a negative total is the identity's system
    // memory.
    int64_t totalMemory = -1;
    int64_t availableMemory = 2'000'000'000;
    int64_t lowMemoryThreshold = 200'000'000;
    bool lowMemory = false;
    bool lowRamDevice = false;

    // TelephonyManager.getNetworkOperatorName: empty without a SIM.
    std::string networkOperatorName = "T-Mobile";

    // Settings.Secure; getInt of a missing name raises Settings$SettingNotFoundException.
    std::map<std::string, std::string> secureStrings = {{"android_id", "9774d56d682e549c"}};
    std::map<std::string, int32_t> secureInts;

    std::string language = "en";
    std::string iso3Language = "eng";
    std::string country = "US";

    // The label of the app that resolves an intent, by the intent's action; no entry resolves
    // to nothing.
    std::map<std::string, std::string> activityLabels = {{"android.intent.action.VIEW", "Browser"}};

    std::string advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    bool limitAdTracking = false;

    static AndroidSystem& current();
    // The player's current activity (what PlayerActivity.currentActivity holds), not recorded.
    static JavaObject activity();
};

namespace detail {
// Defines the stand-ins above; the runtime runs it whenever it starts afresh.
void installAndroidStandIns();
}  // namespace detail

}  // namespace engine
