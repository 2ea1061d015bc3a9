#include "online/account/LsAuthentication.h"

#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/http/ResultParser.h"

#include <utility>

namespace Larkspan {

std::string LsAuthentication::LoginWithUdidResult::ToString() const {
    return "isSuccess=" + std::string(isSuccess ? "True" : "False") + ",lsUserId=" + lsUserId +
           ",expire=" + std::to_string(expire) + ",name=" + name + ",userGlobalData=" + userGlobalData.value_or("");
}

void LsAuthentication::LoginWithUdid(const std::string& udid, LoginCallback callback,
                                     std::function<void()> onCheckFail, std::function<void()> onCheckTimeout,
                                     int timeoutSeconds) {
    loginUdidCallback = std::move(callback);
    onCheckFailCallback = std::move(onCheckFail);
    onCheckTimeoutCallback = std::move(onCheckTimeout);
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    FormFields fields{{"appName", platform.appName}, {"udid", udid}, {"password", platform.appName}};
    HttpRequest::Request(
        TrellisConsts::API_LOGIN_WITH_UDID(), fields, platform,
        [](bool isSuccess, const std::string& result, const std::string& error) {
            LsAuthentication::Instance().OnLoginUdidFinished(isSuccess, result, error);
        },
        timeoutSeconds);
}

void LsAuthentication::OnLoginUdidFinished(bool isSuccess, const std::string& result, const std::string& error) {
    auto record = ResultParser::ParseResult<LoginWithUdidResult>(isSuccess, result, error);
    if (!record.isSuccess) {
        loginUdidCallback = nullptr;
        std::size_t colon = error.find(':');
        bool timedOut = colon != std::string::npos && error.substr(colon + 1) == "Request timeout";
        if (timedOut && onCheckTimeoutCallback) onCheckTimeoutCallback();
        if (!timedOut && onCheckFailCallback) onCheckFailCallback();
        LsDebug::LogErrorFormat(TAG, "Login with UDID failed: result = {0}, error = {1}", result, error);
        return;
    }
    std::optional<engine::ValueMap> payload = ResultParser::ParseDictionary(result);
    const engine::Value* userId = payload ? payload->find("lsUserId") : nullptr;
    if (!userId) return;
    auto text = [&](const char* key) {
        const engine::Value* value = payload->find(key);
        const std::string* s = value ? value->ifText() : nullptr;
        return s ? *s : std::string();
    };
    record.lsUserId = text("lsUserId");
    record.authToken = text("token");
    if (const engine::Value* expire = payload->find("expire"); expire && expire->isInt()) record.expire = expire->asInt();
    record.name = text("name");
    if (const engine::Value* data = payload->find("userGlobalData"); data && data->ifText()) record.userGlobalData = *data->ifText();
    lsUserId = record.lsUserId;
    authToken = record.authToken;
    userName = record.name;
    if (auto once = std::exchange(loginUdidCallback, nullptr)) once(record);
}

}  // namespace Larkspan
