#pragma once

#include "framework/core/Singleton.h"

#include <string>

// Turns each credit the maker's server holds for this device into a native alert and its effect
// (gems, a skin, a level jump), then asks again. A credit is recorded as applied once its effect
// ran, so it is never granted twice.
class RedeemCreditManager : public Larkspan::Singleton<RedeemCreditManager> {
public:
    static constexpr const char* USER_LEVEL = "User_Level";

    void CheckRedeem();
    void OnGetRedeemCredit(const std::string& type, int amount, const std::string& metaData,
                           const std::string& creditId);
};
