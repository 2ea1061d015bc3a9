#pragma once

#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "online/leaderboard/LeaderboardHelper.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Larkspan::Leaderboard {

// A downloaded ranking in the behaviour's order, or why there is none.
struct LeaderboardRequestResult {
    std::vector<LeaderboardDataEntry> Scores;
    std::string Error;
    bool IsError() const { return !Error.empty(); }
};

// The leaderboard service as a scene component for scenes that want one board with a fixed order:
// found through the default service locator while it exists.
class SimpleLeaderboardBehaviour : public engine::Component {
public:
    static constexpr bool kCopyable = false;

    // Smaller is better (times) when set, else greater.
    bool IsAscending = false;

    engine::Sink<const LeaderboardRequestResult&> ScoresDownloaded() { return m_ScoresDownloaded; }

    engine::RoutineHandle UploadScore(const std::string& playerName, int score,
                                      const std::map<std::string, std::string>& metaData, int stageNumber);
    engine::RoutineHandle DownloadAllTimeScores(int stageNumber);
    engine::RoutineHandle DownloadDailyScores(int stageNumber);
    engine::RoutineHandle DownloadWeeklyScores(int stageNumber);

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    LeaderboardSortOrder SortOrder() const;
    LeaderboardHelper::DownloadCallback Handler();
    void OnScoresDownloaded(const LeaderboardDataList& list, const std::string& error);

    engine::Signal<const LeaderboardRequestResult&> m_ScoresDownloaded;
};

}  // namespace Larkspan::Leaderboard
