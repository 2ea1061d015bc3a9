/*
 * On start the component takes its turn at the update check, runs the redeem check, then sets up
 * the support chat before testing for a notification tap.
 */
#include "game/core/LsFeatures.h"

#include "engine/log/Log.h"
#include "game/meta/RedeemCreditManager.h"
#include "online/appupdate/AppUpdateHelper.h"
#include "plugins/localization/LocalizationHelper.h"
#include "plugins/support/ParleyboxPlugin.h"

void LsFeatures::OnCheckUpdateFinished() { engine::Log::info("CheckFInished"); }

void LsFeatures::onStart() {
    if (Larkspan::AppUpdateHelper::TakeStartupCheckTurn()) {
        // The three callbacks are the same log-only function, so no outcome of the check changes
        // what follows.
        Larkspan::AppUpdateHelper::Instance().CheckAppUpdateWithCustomPopup(
            optionalUpdatePrefab.get(), forceUpdatePrefab.get(), &LsFeatures::OnCheckUpdateFinished,
            &LsFeatures::OnCheckUpdateFinished, &LsFeatures::OnCheckUpdateFinished, CHECK_TIMEOUT_SECONDS);
    }
    RedeemCreditManager::Instance().CheckRedeem();
    if (!Larkspan::ParleyboxPlugin::IsInit()) {
        Larkspan::ParleyboxPlugin::Init("Coilfall engine user", "");
        Larkspan::ParleyboxPlugin::SetInitMessage(Larkspan::LocalizationHelper::GetText("ParleyboxInitMessage"),
                                                  "Customer Support");
        Larkspan::ParleyboxPlugin::EnableFAQ(false);
    }
    // Stays after the block above, so that the plugin has been initialised before the chat opens.
    if (Larkspan::ParleyboxPlugin::IsTapRemoteNotification()) Larkspan::ParleyboxPlugin::OpenParleybox(nullptr);
}
