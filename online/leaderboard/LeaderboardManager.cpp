#include "online/leaderboard/LeaderboardManager.h"

namespace Larkspan {

void LeaderboardManager::UpdateLeaderboard(int bestScore) {
    ++updateRequests;
    if (bestScore > bestToUpload) bestToUpload = bestScore;
}

}  // namespace Larkspan
