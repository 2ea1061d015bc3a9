#pragma once

#include "framework/core/Singleton.h"
#include "framework/http/HttpRequestResult.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Larkspan {

// The device-id account at the maker's account service. Logged in while an auth token is held;
// the user id and token are read only then. Nothing of it is stored: every process logs in again.
class LsAuthentication : public Singleton<LsAuthentication> {
public:
    static constexpr const char* TAG = "LsAppAuthentication";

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
    using LoginCallback = std::function<void(const LoginWithUdidResult& result)>;

    bool IsLogin() const { return !authToken.empty(); }

    // Posts the login form; the callback runs once with a reply that names the account. A failed
    // login runs onCheckTimeoutCallback for a time-out and onCheckFailCallback otherwise.
    void LoginWithUdid(const std::string& udid, LoginCallback callback, std::function<void()> onCheckFailCallback,
                       std::function<void()> onCheckTimeoutCallback, int timeoutSeconds);
    void OnLoginUdidFinished(bool isSuccess, const std::string& result, const std::string& error);

    std::string lsUserId;
    std::string authToken;
    std::optional<std::string> userName;

private:
    LoginCallback loginUdidCallback;
    std::function<void()> onCheckFailCallback;
    std::function<void()> onCheckTimeoutCallback;
};

}  // namespace Larkspan
