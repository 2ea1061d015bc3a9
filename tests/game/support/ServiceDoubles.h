#pragma once

#include "ads/manager/AdsManager.h"
#include "engine/sdk/GamesService.h"
#include "engine/settings/Settings.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"

#include <memory>
#include <vector>

namespace game_testing {

// The switches game and screen tests turn for what lies outside the program: the ads client,
// the device class, the install's first launch, the games service and cloud save. Make it after
// the test's app (a reset drops the ads client and the games service's script).
//   game_testing::GameTestApp t;
//   game_testing::ServiceDoubles doubles;
//   doubles.RewardedVideoReady(true);
//   doubles.LowEndDevice(false);
class ServiceDoubles {
public:
    ServiceDoubles() = default;
    ServiceDoubles(const ServiceDoubles&) = delete;
    ServiceDoubles& operator=(const ServiceDoubles&) = delete;

    void RewardedVideoReady(bool ready) { ads->rewardedReady = ready; }
    // A shown interstitial closes at once unless the test closes it (ads->CloseInterstitial()).
    void InterstitialReady(bool ready, bool closesAtOnce = true) {
        ads->interstitialReady = ready;
        ads->interstitialClosesAtOnce = closesAtOnce;
    }
    void MediationStarts(bool starts) { ads->mediationStarts = starts; }
    void LowEndDevice(bool lowEnd) { AdsManager::SetLEDDecision(lowEnd); }
    // Before anything asks (the global context keeps the answer for the run).
    void FirstLaunch(bool first) {
        if (first)
            engine::Settings::deleteKey(Larkspan::SaveKeys::IS_FIRST_LAUNCH);
        else
            engine::Settings::setInt(Larkspan::SaveKeys::IS_FIRST_LAUNCH, 1);
    }
    // The games service's answer to the next sign-in.
    void SignedIn(bool signedIn) {
        engine::GamesService::script().signIn = signedIn ? engine::SignInStatus::Success : engine::SignInStatus::Canceled;
    }
    // The player's switch now, and the remote one as the row to put into the test's flight.
    FlightRow CloudSave(bool on) {
        Larkspan::SaveDataHelper::Instance().SetBool("LsCloudSave_On", on);
        return {"EnableFeatures", std::string("pk_id=enableLsCloudSave;value=") + (on ? "True" : "False") + ";"};
    }

    std::shared_ptr<test_support::ScriptedAdsClient> ads = test_support::ScriptedAdsClient::Install();
};

}  // namespace game_testing
