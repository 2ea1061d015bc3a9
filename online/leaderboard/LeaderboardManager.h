#pragma once

#include "engine/text/Number.h"
#include "framework/core/Singleton.h"

#include <limits>
#include <map>
#include <string>

namespace Larkspan {

// The game's leaderboard rules: which stage the main board uses, each level's best-time board,
// and what is uploaded when. The game hands in the best score of the running mode, since this
// module sits below the game.
class LeaderboardManager : public Singleton<LeaderboardManager> {
public:
    static constexpr const char* TAG = "Leaderboard";
    static constexpr int LEVEL_STAGE_OFFSET = 20000;
    static constexpr int DEBUG_STAGE_NUMBER = 11;
    static constexpr int DEFAULT_STAGE_NUMBER = 202408;

    // 11 in a debug build; with the monthly switch on, year * 100 + month of the server clock
    // (the device's UTC clock while unsynced); else 202408.
    static int StageNumber();
    // A saved level near the int range's end keeps the last board instead of wrapping.
    static int GetLevelStageNumber(int level) {
        return engine::checkedAdd(level, LEVEL_STAGE_OFFSET).value_or(std::numeric_limits<int>::max());
    }

    // Uploads the best score to the main board when it beats one of the local bests.
    void UpdateLeaderboard(int bestScore);
    // Uploads a level's completion time in whole hundredths of a second to the level's board; the
    // caller has already compared it with the stored record. A time that is not a positive number
    // is no record.
    void UpdateLevelRecord(int level, float timeRecord);

    // What every upload carries as its tag: the player's public id and picture id.
    static std::map<std::string, std::string> GenerateMetaData();
};

}  // namespace Larkspan
