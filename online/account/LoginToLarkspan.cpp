#include "online/account/LoginToLarkspan.h"

#include "engine/http/WebRequest.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/util/ApplicationInfo.h"
#include "online/account/LsAuthentication.h"

namespace Larkspan {

void LoginToLarkspan::Initialize() { InitFlightTableData(); }

void LoginToLarkspan::InitFlightTableData() {
    enableLoginToLarkspan = true;
    loginLarkspanTimeout = FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "loginLarkspanTimeout",
                                                       FlightColumns::VALUE, LOGIN_LARKSPAN_TIMEOUT);
}

void LoginToLarkspan::Finish(bool loggedIn, const ResultCallback& callback) {
    isDone = true;
    if (callback) callback(loggedIn);
}

void LoginToLarkspan::TryLogin(ResultCallback resultCallback) {
    if (engine::Internet::reachability() == engine::Reachability::NotReachable) return Finish(false, resultCallback);
    if (LsAuthentication::Instance().IsLogin()) return Finish(true, resultCallback);
    if (!enableLoginToLarkspan) return Finish(false, resultCallback);
    LsDebug::Log("LoginToLarkspan: start...");
    LsAuthentication::Instance().LoginWithUdid(
        ApplicationInfo::Udid(),
        [this, resultCallback](const LsAuthentication::LoginWithUdidResult&) {
            LsDebug::Log("LoginToLarkspan: login success");
            Finish(true, resultCallback);
        },
        [this, resultCallback] { Finish(false, resultCallback); },
        [this] {
            isDone = true;
            isTimeout = true;
        },
        loginLarkspanTimeout);
}

}  // namespace Larkspan
