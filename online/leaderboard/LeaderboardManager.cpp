/*
 * Decides which board a result belongs to and in what form, then hands it to LeaderboardHelper for
 * upload. Main scores rank highest first and must pass the local bests, while level times become
 * whole numbers that rank lowest first. Both carry the same tag, which LeaderboardPopup reads back
 * from downloaded rows, and the popup asks StageNumber for the board to show.
 */
#include "online/leaderboard/LeaderboardManager.h"

#include "engine/time/DateTime.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "online/profile/EditProfileManager.h"
#include "online/server/ServerTimeHelper.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Larkspan {

int LeaderboardManager::StageNumber() {
    if (GlobalContext::Environment().IsDebugBuild()) return DEBUG_STAGE_NUMBER;
    if (FlightHelper::GetValue<int>("RevertConfig", "useMonthlyLeaderboard", "value", 0) != 1) return DEFAULT_STAGE_NUMBER;
    const ServerTimeHelper& clock = ServerTimeHelper::Instance();
    const engine::DateTime date = clock.IsServerTimeSynced() ? clock.ServerDateTime() : engine::DateTime::utcNow();
    // March 2025 gives 202503, so each new month opens a fresh board with its own local bests.
    return date.year() * 100 + date.month();
}

std::map<std::string, std::string> LeaderboardManager::GenerateMetaData() {
    return {{"udid", LeaderboardHelper::OwnPublicPlayerId()},
            {"picid", std::to_string(EditProfileManager::Instance().ProfileGetPictureID())}};
}

void LeaderboardManager::UpdateLeaderboard(int bestScore) {
    const std::int64_t score = bestScore;
    const int stage = StageNumber();
    LeaderboardHelper& boards = LeaderboardHelper::Instance();
    // This check has to precede UploadScore, which records the score in the same local bests.
    if (!boards.CanUploadScore(score, LeaderboardSortOrder::Descending, stage)) return;
    boards.UploadScore(EditProfileManager::Instance().ProfileGetPlayerName(), score, LeaderboardSortOrder::Descending,
                       GenerateMetaData(), stage);
}

void LeaderboardManager::UpdateLevelRecord(int level, float timeRecord) {
    // A float outside the int range has no defined conversion.
    const float hundredths = timeRecord * 100.0f;
    if (!(hundredths > 0) || !std::isfinite(hundredths)) {
        LsDebug::LogWarning(TAG, "Level time is no record: " + std::to_string(timeRecord));
        return;
    }
    // As a float the int32 maximum rounds up to 2147483648, so >= catches every value the cast
    // could not hold. Below that the fraction is dropped: 12.346 s gives 1234.
    const std::int64_t score = hundredths >= static_cast<float>(std::numeric_limits<std::int32_t>::max())
                                   ? std::numeric_limits<std::int32_t>::max()
                                   : static_cast<std::int32_t>(hundredths);
    LeaderboardHelper::Instance().UploadScore(EditProfileManager::Instance().ProfileGetPlayerName(), score,
                                              LeaderboardSortOrder::Ascending, GenerateMetaData(),
                                              GetLevelStageNumber(level));
}

}  // namespace Larkspan
