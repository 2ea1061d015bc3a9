/*
 * Starts the plug-ins in order and reports to the caller when both halves are done. InitAllFeature
 * runs the direct steps and sets initFlag; the analytics start answers through a callback that
 * runs attribution and mediation, and isInitTenjin is set on the way. Either half may finish last,
 * so both end in CheckInitCallback, which acts only when the two flags are set.
 */
#include "plugins/startup/TrellisPlugin.h"

#include "ads/manager/AdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/sdk/FirebaseHelper.h"
#include "analytics/sdk/LoggingTcrHelper.h"
#include "analytics/sdk/TenjinHelper.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "online/crosspromo/CrossPromoHelperBase.h"
#include "plugins/alerts/NativeAlertView.h"
#include "plugins/haptics/VibrationHelper.h"

#include <exception>
#include <utility>

namespace Larkspan {

namespace {

// Stops exceptions derived from std::exception; anything else passes through to the caller.
template <class Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        LsDebug::LogError(e);
    }
}

}  // namespace

void TrellisPlugin::InitAll(std::function<void()> callback) { Instance().InitAllFeature(std::move(callback)); }

void TrellisPlugin::InitAllFeature(std::function<void()> callback) {
    if (IsInit()) {
        if (callback) callback();
        return;
    }
    // Stored before the steps run, so it is in place even if the analytics start answers within
    // its own call.
    initCallback = std::move(callback);
    const EnvironmentVariables& env = GlobalContext::Environment();
    Guarded([] { NativeAlertView::Init(); });
    if (env.enableLoggingTcrHelper) Guarded([] { LoggingTcrHelper::Instance().Init(); });
    Guarded([this] { InitCmpAndIDFA(); });
    if (env.enableLsCrashLogger) Guarded([] { LsCrashLoggerBridge::Init(); });
    if (env.enableHalcyonHelper) Guarded([] { HalcyonHelper::Instance().Init(); });
    if (env.enableCrossPromoHelper) Guarded([] { CrossPromoHelper::Instance().Init(); });
    if (env.enableVibrationHelper) Guarded([] { VibrationHelper::Instance().Init(); });
    initFlag = true;
    CheckInitCallback();
}

void TrellisPlugin::InitCmpAndIDFA() {
    // The consent flow is not part of this build, so the chain goes on at once.
    InitAdsAndTenjin();
}

void TrellisPlugin::InitAdsAndTenjin() {
    Guarded([this] {
        FirebaseHelper::Instance().Init([this] {
            InitTenjin();
            if (AdsManager::ShouldInitMediation()) {
                if (AdsManager* ads = AdsManager::instance()) ads->InitializeMediation();
            }
            CheckInitCallback();
        });
    });
}

void TrellisPlugin::InitTenjin() {
    if (GlobalContext::Environment().enableTenjinHelper) Guarded([] { TenjinHelper::Instance().Init(); });
    // Set outside the guard, so a switched-off or failed attribution step still counts as ended
    // and cannot hold back the callback.
    isInitTenjin = true;
}

void TrellisPlugin::CheckInitCallback() {
    if (!IsInit()) return;
    // The member is emptied before the call, so a later check finds nothing to run.
    if (auto once = std::exchange(initCallback, nullptr)) once();
}

}  // namespace Larkspan
