#pragma once

#include "framework/core/Singleton.h"

#include <cstdint>
#include <map>

namespace Larkspan {

// The leaderboards' front door for the game. The game hands its best score after every game;
// the boards themselves (stages, profile, uploads) join with the leaderboard service, which
// reads the best handed over here.
class LeaderboardManager : public Singleton<LeaderboardManager> {
public:
    // Keeps a new best to upload; a score that is no better than the kept one changes nothing.
    void UpdateLeaderboard(int bestScore);

    // A level's best time goes to its own board (level + 20000) as whole hundredths of a second,
    // the smallest first.
    static constexpr int LEVEL_STAGE_OFFSET = 20000;
    static int GetLevelStageNumber(int level) { return level + LEVEL_STAGE_OFFSET; }
    // Keeps the time to upload to the level's board; a time that is not a positive number is
    // no record.
    void UpdateLevelRecord(int level, float timeRecord);

    int BestToUpload() const { return bestToUpload; }
    // Stage number to the score kept for it.
    const std::map<int, std::int64_t>& LevelRecordsToUpload() const { return levelRecordsToUpload; }
    int UpdateRequests() const { return updateRequests; }

private:
    int bestToUpload = 0;
    int updateRequests = 0;
    std::map<int, std::int64_t> levelRecordsToUpload;
};

}  // namespace Larkspan
