#pragma once

#include "framework/core/Singleton.h"

#include <functional>

namespace Larkspan {

// The start-up login of the device-id account; not awaited by the start-up.
class LoginToLarkspan : public Singleton<LoginToLarkspan> {
public:
    static constexpr int LOGIN_LARKSPAN_TIMEOUT = 5;
    using ResultCallback = std::function<void(bool loggedIn)>;

    void Initialize() override;
    // Reports at once when offline (false) or already logged in (true); otherwise logs in.
    void TryLogin(ResultCallback resultCallback = {});
    bool IsDone() const { return isDone; }
    bool IsTimeout() const { return isTimeout; }

    bool enableLoginToLarkspan = true;
    int loginLarkspanTimeout = LOGIN_LARKSPAN_TIMEOUT;

private:
    void InitFlightTableData();
    void Finish(bool loggedIn, const ResultCallback& callback);

    bool isDone = false;
    bool isTimeout = false;
};

}  // namespace Larkspan
