/*
 * Logs the device account in and, when that login fails other than by a time-out, creates a guest
 * account and tries once more. TryLogin settles the cases that need no request, then Login starts
 * a routine whose work continues in the callbacks handed to LsAuthentication. createAccountState
 * ends the chain: it is set after a successful create, so a further failure is reported instead of
 * creating again. The time limit comes from a remote table, read at Initialize and again after
 * each download event.
 */
#include "online/account/LoginToLarkspan.h"

#include "engine/http/WebRequest.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightEvents.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/SceneObjectApi.h"
#include "online/account/LsAuthentication.h"

#include <utility>

namespace Larkspan {

void LoginToLarkspan::Initialize() {
    InitFlightTableData();
    EventCenter::RegisterEvent<OnFlightDownloadedEvent>(this, &LoginToLarkspan::OnFlightDownloaded);
}

void LoginToLarkspan::OnFlightDownloaded(OnFlightDownloadedEvent&) { InitFlightTableData(); }

void LoginToLarkspan::InitFlightTableData() {
    enableLoginToLarkspan = true;
    // A negative time-out gives the client's default. 0 would wait for good and a long one holds
    // the start-up as long: both are bounded.
    const int remote = FlightHelper::GetValue<int>(FlightTables::GAME_CONFIG, "loginLarkspanTimeout",
                                                   FlightColumns::VALUE, LOGIN_LARKSPAN_TIMEOUT, true);
    loginLarkspanTimeout = remote;
    // With 5 as the default and 30 as the maximum, 0 becomes 5, 45 becomes 30, and 12 or -1 pass
    // unchanged. The error line appears only when the value was changed.
    if (remote == 0) loginLarkspanTimeout = LOGIN_LARKSPAN_TIMEOUT;
    if (remote > MAX_LOGIN_LARKSPAN_TIMEOUT) loginLarkspanTimeout = MAX_LOGIN_LARKSPAN_TIMEOUT;
    if (loginLarkspanTimeout != remote)
        LsDebug::LogError("LoginToLarkspan: the remote loginLarkspanTimeout " + std::to_string(remote) +
                          " is out of range; " + std::to_string(loginLarkspanTimeout) + " s is used");
}

void LoginToLarkspan::Finish(bool loggedIn, const ResultCallback& callback) {
    // Set before the callback runs, so a callback that asks IsDone() gets true.
    isDone = true;
    if (callback) callback(loggedIn);
}

void LoginToLarkspan::TryLogin(ResultCallback resultCallback) {
    // Checked first, so an offline call reports false even while a token is held.
    if (engine::Internet::reachability() == engine::Reachability::NotReachable) return Finish(false, resultCallback);
    if (LsAuthentication::Instance().IsLogin()) return Finish(true, resultCallback);
    if (!enableLoginToLarkspan) return Finish(false, resultCallback);
    LsDebug::Log("LoginToLarkspan: start...");
    Login([this, resultCallback] { Finish(true, resultCallback); }, [this, resultCallback] { Finish(false, resultCallback); });
}

void LoginToLarkspan::Login(std::function<void()> successCallback, std::function<void()> failedCallback) {
    SceneObjectApi::LsStartCoroutine(GlobalContext::Instance(),
                                     LoginRoutine(std::move(successCallback), std::move(failedCallback)));
}

// The functions are taken by value and copied into the handlers, because a reply can arrive after
// this routine has ended.
engine::Routine LoginToLarkspan::LoginRoutine(std::function<void()> success, std::function<void()> failed) {
    LsAuthentication::Instance().LoginWithUdid(
        ApplicationInfo::Udid(),
        [success](const LsAuthentication::LoginWithUdidResult&) {
            LsDebug::Log("LoginToLarkspan: login success");
            if (success) success();
        },
        [this, success, failed] {
            if (createAccountState) {
                LsDebug::LogError("LoginToLarkspan: already create an account, but login failed!");
                if (failed) failed();
                return;
            }
            // A missing password also leads here; the create then fails at once for the same
            // reason, and failed runs.
            LsAuthentication::Instance().CreateWithUdid(
                ApplicationInfo::Udid(), "Guest", "",
                [this, success, failed](const LsAuthentication::CreateWithUdidResult& created) {
                    if (!created.isSuccess) {
                        LsDebug::Log("LoginToLarkspan: create account failed");
                        if (failed) failed();
                        return;
                    }
                    // A new routine: the guest account is made at most once per process.
                    createAccountState = true;
                    Login(success, failed);
                });
        },
        [this] {
            isDone = true;
            isTimeout = true;
        },
        loginLarkspanTimeout);
    // Makes the function a coroutine. It waits one frame, not for the reply, so the routine's end
    // says nothing about the login.
    co_await engine::nextFrame();
}

}  // namespace Larkspan
