#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/PlatformData.h"
#include "framework/core/Singleton.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// Asks the maker's server for the credits it holds for this device (gems, a skin, a level jump,
// an opt-out, which sets the user's opt-out at once) and reports each unclaimed one of this app
// and device. The server never hears that a credit was used, so the ids of applied credits are
// kept in the save and such a credit is never reported again.
class RedeemCreditHelper : public Singleton<RedeemCreditHelper> {
public:
    static constexpr const char* TAG = "RedeemCredit";
    static constexpr const char* APP_NAME = "appName";
    static constexpr const char* UID = "uid";
    static constexpr const char* APPLIED_CREDITS_KEY = "Larkspan_RedeemCredit_APPLIED";
    static constexpr int REQUEST_TIME_OUT = 30;

    // (type, amount, metaData, creditId); ("", 0, "", "") reports a failure.
    using RedeemCreditCallback =
        std::function<void(const std::string& type, int amount, const std::string& metaData, const std::string& creditId)>;
    using FinishCallback = std::function<void()>;

    void Initialize() override;

    // A customUdid of none asks for the device id; "" is sent as it is.
    engine::RoutineHandle GetRedeemCredit(RedeemCreditCallback callback, FinishCallback finishCallback,
                                          const std::optional<std::string>& customUdid);
    void OnRedeemFinished(bool isSuccess, const std::string& result, const std::string& error);

    // Records that a reported credit took effect; it is then never reported again.
    void MarkCreditApplied(const std::string& creditId);
    bool IsCreditApplied(const std::string& creditId) const;

    const std::string& Udid() const { return udid; }

private:
    void ReportFailure(std::vector<RedeemCreditCallback>& waiting);

    std::vector<RedeemCreditCallback> onRedeemCreditCallback;
    FinishCallback onFinishCallback;
    std::string udid;
    PlatformData platform;
};

}  // namespace Larkspan
