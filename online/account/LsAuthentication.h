#pragma once

#include "framework/core/Singleton.h"
#include "framework/http/HttpRequestResult.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Larkspan {

struct PlatformData;

// The device-id account at the maker's account service. Logged in while an auth token is held;
// the user id and token are read only then. Nothing of it is stored: every process logs in again.
// Each request kind keeps one pending callback: a second request before the reply replaces it.
class LsAuthentication : public Singleton<LsAuthentication> {
public:
    static constexpr const char* TAG = "LsAppAuthentication";

    class CreateWithUdidResult : public HttpRequestResult {
    public:
        std::string lsUserId;
        std::string ToString() const override;
    };

    class LoginWithUdidResult : public HttpRequestResult {
    public:
        std::string lsUserId;
        std::string authToken;
        std::int64_t expire = 0;
        std::string name;
        std::optional<std::string> userGlobalData;
        // The token is never part of it.
        std::string ToString() const override;
    };

    using CreateCallback = std::function<void(const CreateWithUdidResult& result)>;
    using LoginCallback = std::function<void(const LoginWithUdidResult& result)>;
    using DeleteCallback = std::function<void(const HttpRequestResult& result)>;

    const std::string& UserId() const { return lsUserId; }
    const std::string& AuthToken() const { return authToken; }
    const std::optional<std::string>& UserName() const { return userName; }
    bool IsLogin() const { return !authToken.empty(); }

    // Posts the create form; the callback runs once with the reply, whatever it says. A create sets
    // only the user id: it does not log in.
    void CreateWithUdid(const std::string& udid, const std::string& name, const std::string& userGlobalData,
                        CreateCallback callback);
    // Posts the login form; the callback runs once with a reply that names the account and carries
    // a token. A failed login runs onCheckTimeoutCallback for a time-out and onCheckFailCallback
    // otherwise, and drops the callback.
    void LoginWithUdid(const std::string& udid, LoginCallback callback, std::function<void()> onCheckFailCallback,
                       std::function<void()> onCheckTimeoutCallback, int timeoutSeconds);
    // Posts the delete form; the callback sees the old identity, which is cleared afterwards.
    void DeleteWithUdid(const std::string& udid, DeleteCallback callback);

    void OnCreateUdidFinished(bool isSuccess, const std::string& result, const std::string& error);
    void OnLoginUdidFinished(bool isSuccess, const std::string& result, const std::string& error);
    void OnDeleteUdidFinished(bool isSuccess, const std::string& result, const std::string& error);

    std::string lsUserId;
    std::string authToken;
    std::optional<std::string> userName;

private:
    // The configured account password; none, after an error line, when the build has none.
    static std::optional<std::string> Password(const PlatformData& platform);

    CreateCallback createUdidCallback;
    DeleteCallback deleteUdidCallback;
    LoginCallback loginUdidCallback;
    std::function<void()> onCheckFailCallback;
    std::function<void()> onCheckTimeoutCallback;
};

}  // namespace Larkspan
