#pragma once

#include <string>

namespace Larkspan {

// What the analytics facade reads of the running game for its game start and end events. The
// game implements it and the app installs it (Installed<...>); without it those attributes are
// left out.
class IGameAnalyticsFacts {
public:
    virtual ~IGameAnalyticsFacts() = default;
    virtual int CurrentLevelId() = 0;
    // "normal", "bonus_level", "daily_challenge" or "live_event".
    virtual std::string GameMode() = 0;
};

}  // namespace Larkspan
