/*
 * Gives a scene component upload and download calls for a leaderboard and forwards them to the
 * shared LeaderboardHelper. IsAscending sets both the order sent with an upload and the order in
 * which a downloaded list is handed out. A download takes its callback from Handler, which leads
 * back to OnScoresDownloaded, and that emits the ordered entries to the ScoresDownloaded
 * listeners.
 */
#include "online/leaderboard/SimpleLeaderboardBehaviour.h"

#include "framework/core/ServiceLocator.h"

namespace Larkspan::Leaderboard {

void SimpleLeaderboardBehaviour::onCreate() { ServiceLocator::Default().RegisterService<SimpleLeaderboardBehaviour>(this); }

void SimpleLeaderboardBehaviour::onDestroy() {
    // Another behaviour may have taken the slot since.
    if (ServiceLocator::Default().GetService<SimpleLeaderboardBehaviour>() == this)
        ServiceLocator::Default().UnregisterService<SimpleLeaderboardBehaviour>();
}

LeaderboardSortOrder SimpleLeaderboardBehaviour::SortOrder() const {
    return IsAscending ? LeaderboardSortOrder::Ascending : LeaderboardSortOrder::Descending;
}

engine::RoutineHandle SimpleLeaderboardBehaviour::UploadScore(const std::string& playerName, int score,
                                                              const std::map<std::string, std::string>& metaData,
                                                              int stageNumber) {
    return LeaderboardHelper::Instance().UploadScore(playerName, score, SortOrder(), metaData, stageNumber);
}

// The callback keeps a handle and resolves it only when the reply comes; if that yields null, the
// reply is dropped and no signal goes out.
LeaderboardHelper::DownloadCallback SimpleLeaderboardBehaviour::Handler() {
    engine::Handle<SimpleLeaderboardBehaviour> self(this);
    return [self](const LeaderboardDataList& list, const std::string& error) {
        if (SimpleLeaderboardBehaviour* behaviour = self.get()) behaviour->OnScoresDownloaded(list, error);
    };
}

engine::RoutineHandle SimpleLeaderboardBehaviour::DownloadAllTimeScores(int stageNumber) {
    return LeaderboardHelper::Instance().DownloadAllTimeScores(Handler(), stageNumber);
}

engine::RoutineHandle SimpleLeaderboardBehaviour::DownloadDailyScores(int stageNumber) {
    return LeaderboardHelper::Instance().DownloadDailyScores(Handler(), stageNumber);
}

engine::RoutineHandle SimpleLeaderboardBehaviour::DownloadWeeklyScores(int stageNumber) {
    return LeaderboardHelper::Instance().DownloadWeeklyScores(Handler(), stageNumber);
}

// A failed download takes the same path: the error text travels beside whatever entries came, and
// listeners tell the cases apart with IsError.
void SimpleLeaderboardBehaviour::OnScoresDownloaded(const LeaderboardDataList& list, const std::string& error) {
    LeaderboardDataList ordered = IsAscending ? list.Ascending() : list.Descending();
    m_ScoresDownloaded.emit(LeaderboardRequestResult{std::move(ordered.dataList), error});
}

}  // namespace Larkspan::Leaderboard
