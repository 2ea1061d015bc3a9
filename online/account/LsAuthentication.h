#pragma once

#include "framework/core/Singleton.h"

#include <string>

namespace Larkspan {

// The device-id account at the maker's account service. Logged in while an auth token is held;
// the user id and token are read only then.
class LsAuthentication : public Singleton<LsAuthentication> {
public:
    static constexpr const char* TAG = "LsAuthentication";

    bool IsLogin() const { return !authToken.empty(); }

    std::string lsUserId;
    std::string authToken;
};

}  // namespace Larkspan
