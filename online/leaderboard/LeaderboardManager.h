#pragma once

#include "framework/core/Singleton.h"

namespace Larkspan {

// The leaderboards' front door for the game. The game hands its best score after every game;
// the boards themselves (stages, profile, uploads) join with the leaderboard service, which
// reads the best handed over here.
class LeaderboardManager : public Singleton<LeaderboardManager> {
public:
    // Keeps a new best to upload; a score that is no better than the kept one changes nothing.
    void UpdateLeaderboard(int bestScore);

    int BestToUpload() const { return bestToUpload; }
    int UpdateRequests() const { return updateRequests; }

private:
    int bestToUpload = 0;
    int updateRequests = 0;
};

}  // namespace Larkspan
