/*
 * Connects the framework's service interfaces to the online singletons, so the framework can start
 * downloads, logs and cloud saves without knowing those classes. The two adapters hold no state of
 * their own: each call looks up the singleton and passes the work on. Until
 * InstallOnlineFrameworkServices has run, these implementations are not there for the framework to
 * find.
 */
#include "online/framework/OnlineFrameworkServices.h"

#include "framework/core/GlobalContextServices.h"
#include "framework/core/Installed.h"
#include "framework/save/ICloudSaveAccount.h"
#include "online/account/LsAuthentication.h"
#include "online/account/LsMultiplayer.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "online/logs/LsCrashLoggerHelper.h"
#include "online/logs/LsErrorLoggerHelper.h"
#include "online/logs/LsLogsHelper.h"

#include <utility>

namespace Larkspan {

namespace {

class OnlineContextServices final : public IOnlineContextServices {
public:
    void DownloadCrossPromoFlight() override { CrossPromoFlightTable::Instance().DownloadFlight(); }
    // The returned reference is dropped on purpose: fetching the instance is what brings the
    // logger to life. The two log starters below work the same way.
    void StartCrashLog() override { LsCrashLoggerHelper::Instance(); }
    void StartErrorLog() override { LsErrorLoggerHelper::Instance(); }
    void StartSessionLog() override { LsLogsHelper::Instance(); }
};

// The cloud save is the account's shared user data, asked for by and for the logged-in user.
class CloudSaveAccount final : public ICloudSaveAccount {
public:
    bool IsLogin() const override { return LsAuthentication::Instance().IsLogin(); }

    void DownloadSave(DownloadCallback callback) override {
        // The user id and token are read at each call, so a change of login takes effect with the
        // next request.
        LsAuthentication& account = LsAuthentication::Instance();
        LsMultiplayer::Instance().GetUserShareData(
            account.lsUserId, account.authToken, account.lsUserId, true,
            [callback = std::move(callback)](const LsMultiplayer::GetUserShareDataResult& result) {
                // The result serves as the status and its data as the save text. An empty callback
                // is allowed and simply gets no answer.
                if (callback) callback(result, result.data);
            });
    }

    void UploadSave(const std::string& saveText, UploadCallback callback) override {
        LsAuthentication& account = LsAuthentication::Instance();
        LsMultiplayer::Instance().UpdateUserShareDataLarge(account.lsUserId, account.authToken, saveText,
                                                           std::move(callback));
    }
};

}  // namespace

void InstallOnlineFrameworkServices() {
    // Only pointers are handed to Installed, so the objects are static and outlive the call.
    // Calling again installs the same two objects.
    static OnlineContextServices contextServices;
    static CloudSaveAccount cloudSaveAccount;
    Installed<IOnlineContextServices>::Install(&contextServices);
    Installed<ICloudSaveAccount>::Install(&cloudSaveAccount);
}

}  // namespace Larkspan
