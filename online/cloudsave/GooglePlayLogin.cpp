#include "online/cloudsave/GooglePlayLogin.h"

#include "engine/http/WebRequest.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "online/cloudsave/IGamesService.h"

#include <utility>

namespace Larkspan {

void GooglePlayLogin::Init(std::function<void()> callback) {
    bool enabled = FlightHelper::GetValue<bool>(FlightTables::ENABLE_FEATURES, "enableLsCloudSave", FlightColumns::VALUE, false);
    IGamesService* service = Installed<IGamesService>::Get();
    if (!enabled || !engine::Internet::isReachable() || !service) {
        if (callback) callback();
        return;
    }
    initCallback = std::move(callback);
    service->Authenticate([this](IGamesService::SignInStatus status) {
        isLogin = status == IGamesService::SignInStatus::Success;
        if (auto once = std::exchange(initCallback, nullptr)) once();
        LsDebug::LogFormat("Google login: {0}", {IGamesService::StatusName(status)});
    });
}

}  // namespace Larkspan
