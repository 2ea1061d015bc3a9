/*
 * Creates, logs in and deletes a device account by posting forms, and holds the identity in
 * memory. Each request stores its callback in the singleton, adds the configured password and
 * posts; a captureless reply handler goes back through Instance() to the matching method, which
 * parses the reply and deals with identity and callback. Without a password that method is called
 * directly, so its callbacks run before the request call returns. A reply uses whichever callback
 * of its kind is pending, not the one its own request brought, so let one request end before
 * starting the next of that kind.
 */
#include "online/account/LsAuthentication.h"

#include "engine/http/WebRequest.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/http/ResultParser.h"

#include <utility>

namespace Larkspan {

namespace {

// What the client reports when a request was never sent for want of a password.
constexpr const char* NO_PASSWORD_ERROR = "0:no account password configured";

std::string TextOf(const engine::ValueMap& payload, const char* key) {
    // A missing key, a value of another kind and an empty text all give an empty string: a name
    // sent as the number 7 yields no name.
    const engine::Value* value = payload.find(key);
    const std::string* text = value ? value->ifText() : nullptr;
    return text ? *text : std::string();
}

}  // namespace

std::string LsAuthentication::CreateWithUdidResult::ToString() const {
    return "isSuccess=" + std::string(isSuccess ? "True" : "False") + ",lsUserId=" + lsUserId +
           ",errorMessage=" + errorMessage;
}

std::string LsAuthentication::LoginWithUdidResult::ToString() const {
    return "isSuccess=" + std::string(isSuccess ? "True" : "False") + ",lsUserId=" + lsUserId +
           ",expire=" + std::to_string(expire) + ",name=" + name + ",userGlobalData=" + userGlobalData.value_or("");
}

std::optional<std::string> LsAuthentication::Password(const PlatformData& platform) {
    if (!platform.accountPassword.empty()) return platform.accountPassword;
    // The setting's name only: its value is the secret.
    LsDebug::LogError(TAG, "No account password configured (accountPassword); the request is not sent");
    return std::nullopt;
}

void LsAuthentication::CreateWithUdid(const std::string& udid, const std::string& name,
                                      const std::string& userGlobalData, CreateCallback callback) {
    // Stored before the password check, because the early exit ends in OnCreateUdidFinished, which
    // takes the callback from this field.
    createUdidCallback = std::move(callback);
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    std::optional<std::string> password = Password(platform);
    if (!password) return OnCreateUdidFinished(false, "", NO_PASSWORD_ERROR);
    FormFields fields{{"appName", platform.appName},
                      {"udid", udid},
                      {"password", *password},
                      {"name", name},
                      {"userGlobalData", userGlobalData}};
    HttpRequest::Request(TrellisConsts::API_CREATE_WITH_UDID(), fields, platform,
                         [](bool isSuccess, const std::string& result, const std::string& error) {
                             LsAuthentication::Instance().OnCreateUdidFinished(isSuccess, result, error);
                         });
}

void LsAuthentication::LoginWithUdid(const std::string& udid, LoginCallback callback,
                                     std::function<void()> onCheckFail, std::function<void()> onCheckTimeout,
                                     int timeoutSeconds) {
    // All three are replaced together, so no handler of an earlier login is left to answer for
    // this one.
    loginUdidCallback = std::move(callback);
    onCheckFailCallback = std::move(onCheckFail);
    onCheckTimeoutCallback = std::move(onCheckTimeout);
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    std::optional<std::string> password = Password(platform);
    if (!password) return OnLoginUdidFinished(false, "", NO_PASSWORD_ERROR);
    FormFields fields{{"appName", platform.appName}, {"udid", udid}, {"password", *password}};
    HttpRequest::Request(
        TrellisConsts::API_LOGIN_WITH_UDID(), fields, platform,
        [](bool isSuccess, const std::string& result, const std::string& error) {
            LsAuthentication::Instance().OnLoginUdidFinished(isSuccess, result, error);
        },
        timeoutSeconds);
}

void LsAuthentication::DeleteWithUdid(const std::string& udid, DeleteCallback callback) {
    deleteUdidCallback = std::move(callback);
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    std::optional<std::string> password = Password(platform);
    if (!password) return OnDeleteUdidFinished(false, "", NO_PASSWORD_ERROR);
    FormFields fields{{"appName", platform.appName}, {"udid", udid}, {"password", *password}};
    HttpRequest::Request(TrellisConsts::API_DELETE_WITH_UDID(), fields, platform,
                         [](bool isSuccess, const std::string& result, const std::string& error) {
                             LsAuthentication::Instance().OnDeleteUdidFinished(isSuccess, result, error);
                         });
}

void LsAuthentication::OnCreateUdidFinished(bool isSuccess, const std::string& result, const std::string& error) {
    auto record = ResultParser::ParseResult<CreateWithUdidResult>(isSuccess, result, error);
    if (record.isSuccess) {
        std::optional<engine::ValueMap> payload = ResultParser::ParseDictionary(result);
        // A successful create without this key still reports success, with an empty id in the
        // record, and leaves the held lsUserId alone.
        if (payload && payload->contains("lsUserId")) {
            record.lsUserId = TextOf(*payload, "lsUserId");
            lsUserId = record.lsUserId;
        }
    }
    // The field is emptied before the callback runs, so a callback that starts another create does
    // not have its new callback wiped, and a repeated reply finds nothing to run.
    if (auto once = std::exchange(createUdidCallback, nullptr)) once(record);
}

void LsAuthentication::OnLoginUdidFinished(bool isSuccess, const std::string& result, const std::string& error) {
    auto record = ResultParser::ParseResult<LoginWithUdidResult>(isSuccess, result, error);
    // A failure and an ok reply without a token end alike: the account stays logged out, so the
    // caller must not hear of a success.
    auto fail = [&](const std::string& why) {
        loginUdidCallback = nullptr;
        // Errors are read as code:text, and only the text after the first colon is compared. "0:no
        // account password configured" is cut to "no account password configured"; "the reply
        // carries no token" has no colon, so it counts as a plain failure.
        std::size_t colon = why.find(':');
        bool timedOut = colon != std::string::npos && why.substr(colon + 1) == engine::WebErrors::Timeout;
        if (timedOut && onCheckTimeoutCallback) onCheckTimeoutCallback();
        if (!timedOut && onCheckFailCallback) onCheckFailCallback();
        // Replies carry the token: the line gives the reply's length, never its text.
        LsDebug::LogErrorFormat(TAG, "Login with UDID failed: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), why);
    };
    if (!record.isSuccess) return fail(error);
    std::optional<engine::ValueMap> payload = ResultParser::ParseDictionary(result);
    // A reply that names no account leaves everything as it was.
    if (!payload || !payload->contains("lsUserId")) return;
    // An id that is no text would log in an account nobody can name again.
    const engine::Value* id = payload->find("lsUserId");
    // ifText() gives null for a value of another kind, so it is tested before empty(). An id sent
    // as the number 42 fails here.
    if (!id->ifText() || id->ifText()->empty()) return fail("the reply's lsUserId is no text");
    std::string token = TextOf(*payload, "token");
    // Covers a missing, non-text or empty token. Letting an empty one through would run the
    // success callback while IsLogin() returns false.
    if (token.empty()) return fail("the reply carries no token");
    record.lsUserId = TextOf(*payload, "lsUserId");
    record.authToken = token;
    // Anything but an integer leaves expire at 0.
    if (const engine::Value* expire = payload->find("expire"); expire && expire->isInt()) record.expire = expire->asInt();
    record.name = TextOf(*payload, "name");
    // TextOf would turn a missing value into an empty text; the optional keeps the two apart.
    if (const engine::Value* data = payload->find("userGlobalData"); data && data->ifText()) record.userGlobalData = *data->ifText();
    // The identity changes only after the checks above have passed, and before the callback, which
    // can then rely on IsLogin() being true.
    lsUserId = record.lsUserId;
    authToken = record.authToken;
    userName = record.name;
    if (auto once = std::exchange(loginUdidCallback, nullptr)) once(record);
}

void LsAuthentication::OnDeleteUdidFinished(bool isSuccess, const std::string& result, const std::string& error) {
    auto record = ResultParser::ParseResult<HttpRequestResult>(isSuccess, result, error);
    if (auto once = std::exchange(deleteUdidCallback, nullptr)) once(record);
    lsUserId.clear();
    // IsLogin() tests the token alone, so this is the line that logs the account out.
    authToken.clear();
    // Leaves the optional holding an empty text: has_value() is true after a delete, but false
    // before the first login.
    userName = std::string();
}

}  // namespace Larkspan
