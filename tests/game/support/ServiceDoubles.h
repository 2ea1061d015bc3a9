#pragma once

#include "ads/manager/AdsManager.h"
#include "engine/settings/Settings.h"
#include "framework/core/Installed.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "online/cloudsave/IGamesService.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ScriptedGamesService.h"

#include <memory>
#include <vector>

namespace game_testing {

// The switches game and screen tests turn for what lies outside the program: the ads client,
// the device class, the install's first launch, the games service and cloud save. Make it after
// the test's app (a reset drops the ads client); what it installs goes with it.
//   game_testing::GameTestApp t;
//   game_testing::ServiceDoubles doubles;
//   doubles.RewardedVideoReady(true);
//   doubles.LowEndDevice(false);
class ServiceDoubles {
public:
    ServiceDoubles() : m_PreviousGames(Larkspan::Installed<Larkspan::IGamesService>::Get()) {
        Larkspan::Installed<Larkspan::IGamesService>::Install(&games);
    }
    ~ServiceDoubles() { Larkspan::Installed<Larkspan::IGamesService>::Install(m_PreviousGames); }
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
    void SignedIn(bool signedIn) { games.signedIn = signedIn; }
    // The player's switch now, and the remote one as the row to put into the test's flight.
    FlightRow CloudSave(bool on) {
        Larkspan::SaveDataHelper::Instance().SetBool("LsCloudSave_On", on);
        return {"EnableFeatures", std::string("pk_id=enableLsCloudSave;value=") + (on ? "True" : "False") + ";"};
    }

    std::shared_ptr<test_support::ScriptedAdsClient> ads = test_support::ScriptedAdsClient::Install();
    test_support::ScriptedGamesService games;

private:
    Larkspan::IGamesService* m_PreviousGames;
};

}  // namespace game_testing
