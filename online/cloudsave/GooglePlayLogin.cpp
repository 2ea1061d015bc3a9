/*
 * Asks the games service to sign in when the remote switch is on and the device is online;
 * otherwise the callback runs at once and isLogin keeps its value.
 */
#include "online/cloudsave/GooglePlayLogin.h"

#include "engine/http/WebRequest.h"
#include "engine/sdk/GamesService.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"

#include <utility>

namespace Larkspan {

void GooglePlayLogin::Init(std::function<void()> callback) {
    bool enabled =
        FlightHelper::GetValue<bool>(FlightTables::ENABLE_FEATURES, "enableLsCloudSave", FlightColumns::VALUE, false, true);
    if (!enabled || !engine::Internet::isReachable()) {
        if (callback) callback();
        return;
    }
    initCallback = std::move(callback);
    engine::GamesService::authenticate([this](engine::SignInStatus status) {
        isLogin = status == engine::SignInStatus::Success;
        // Emptied before the call, so a repeated reply finds nothing to run; isLogin is already
        // set when the caller continues.
        if (auto once = std::exchange(initCallback, nullptr)) once();
        LsDebug::LogFormat("Google login: {0}", {engine::statusName(status)});
    });
}

}  // namespace Larkspan
