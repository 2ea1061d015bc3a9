#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"

#include <functional>

namespace Larkspan {

struct OnFlightDownloadedEvent;

// The start-up login of the device-id account; not awaited by the start-up. A failed login
// creates a guest account once per process and logs in again.
class LoginToLarkspan : public Singleton<LoginToLarkspan> {
public:
    static constexpr int LOGIN_LARKSPAN_TIMEOUT = 5;
    // The longest remote time-out taken: the requests' own default.
    static constexpr int MAX_LOGIN_LARKSPAN_TIMEOUT = 30;
    using ResultCallback = std::function<void(bool loggedIn)>;

    void Initialize() override;
    // Reports at once when offline or switched off (false) or already logged in (true);
    // otherwise logs in and reports how it ended. A login that timed out reports nothing.
    void TryLogin(ResultCallback resultCallback = {});
    // Starts the login routine on the global context.
    void Login(std::function<void()> successCallback, std::function<void()> failedCallback);
    bool IsDone() const { return isDone; }
    bool IsTimeout() const { return isTimeout; }
    bool CreateAccountState() const { return createAccountState; }

    bool enableLoginToLarkspan = true;
    int loginLarkspanTimeout = LOGIN_LARKSPAN_TIMEOUT;

private:
    void InitFlightTableData();
    void OnFlightDownloaded(OnFlightDownloadedEvent& e);
    engine::Routine LoginRoutine(std::function<void()> success, std::function<void()> failed);
    void Finish(bool loggedIn, const ResultCallback& callback);

    bool createAccountState = false;
    bool isDone = false;
    bool isTimeout = false;
};

}  // namespace Larkspan
