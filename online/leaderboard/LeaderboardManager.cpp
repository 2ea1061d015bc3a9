#include "online/leaderboard/LeaderboardManager.h"

#include <cmath>

namespace Larkspan {

void LeaderboardManager::UpdateLeaderboard(int bestScore) {
    ++updateRequests;
    if (bestScore > bestToUpload) bestToUpload = bestScore;
}

void LeaderboardManager::UpdateLevelRecord(int level, float timeRecord) {
    if (!(timeRecord > 0) || !std::isfinite(timeRecord)) return;
    levelRecordsToUpload[GetLevelStageNumber(level)] = static_cast<std::int64_t>(std::llround(timeRecord * 100.0));
}

}  // namespace Larkspan
