#pragma once

#include "engine/routine/Routine.h"
#include "engine/value/Value.h"
#include "framework/core/PlatformData.h"
#include "framework/core/Singleton.h"
#include "framework/http/FormFields.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

enum class LeaderboardSortOrder : int { Ascending = 0, Descending = 1 };

// One row of a ranking as the server sent it.
struct LeaderboardDataEntry {
    int stageNum = 0;
    std::string name;
    std::int64_t score = 0;
    std::string scoreDate;
    // The row's tag; none when the row had no tag.
    std::optional<engine::ValueMap> metaData;

    // For log lines: "stageNum=1, name=A, score=5, scoreDate=d, tag={{udid:x},{picid:3}}".
    std::string ToString() const;
};

// A ranking in reply order; the orderings are stable, so equal scores keep that order.
class LeaderboardDataList {
public:
    LeaderboardDataList() = default;
    explicit LeaderboardDataList(std::vector<LeaderboardDataEntry> entries) : dataList(std::move(entries)) {}

    LeaderboardDataList Ascending() const;
    LeaderboardDataList Descending() const;

    std::vector<LeaderboardDataEntry> dataList;
};

// The client of the maker's leaderboard service: score uploads and the all-time, daily and weekly
// rankings of a stage, as signed form posts with text replies, and the local bests that keep a
// score which beats none of them from being sent again.
class LeaderboardHelper : public Singleton<LeaderboardHelper> {
public:
    static constexpr const char* TAG = "Leaderboard";
    static constexpr const char* APP_NAME = "appName";
    static constexpr const char* IS_SANDBOX = "isSandbox";
    static constexpr const char* UID = "uid";
    static constexpr const char* STAGE_NUM = "stageNum";
    static constexpr const char* NAME = "name";
    static constexpr const char* SCORE = "score";
    static constexpr const char* ORDER = "order";
    static constexpr const char* TAG_FIELD = "tag";
    static constexpr int REQUEST_TIME_OUT = 30;

    // Each best is kept per stage and sort order under these keys followed by
    // "_<stage>_asc" or "_<stage>_desc": a level time must not block a later score.
    static constexpr const char* ALL_TIME_KEY = "Larkspan_Leaderboard_ALL_TIME";
    static constexpr const char* DAILY_KEY = "Larkspan_Leaderboard_DAILY";
    static constexpr const char* WEEKLY_KEY = "Larkspan_Leaderboard_WEEKLY";
    static constexpr const char* DAILY_REFRESH_TIME_KEY = "Larkspan_Leaderboard_DAILY_REFRESH_TIME";
    static constexpr const char* WEEKLY_REFRESH_TIME_KEY = "Larkspan_Leaderboard_WEEKLY_REFRESH_TIME";
    static constexpr std::int64_t DAY_SECONDS = 86400;
    static constexpr std::int64_t WEEK_SECONDS = 604800;

    using DownloadCallback = std::function<void(const LeaderboardDataList& list, const std::string& error)>;

    void Initialize() override;

    // Records the score in the local bests of its stage and order, then posts it; the reply is
    // only logged. None when the transport refuses to sign.
    engine::RoutineHandle UploadScore(const std::string& name, std::int64_t score, LeaderboardSortOrder sortOrder,
                                      const std::map<std::string, std::string>& metaData, int stageNumber);

    // Every callback added before a reply of its kind is served by that reply, once.
    engine::RoutineHandle DownloadAllTimeScores(DownloadCallback callback, int stageNumber);
    engine::RoutineHandle DownloadDailyScores(DownloadCallback callback, int stageNumber);
    engine::RoutineHandle DownloadWeeklyScores(DownloadCallback callback, int stageNumber);
    void OnAllTimeScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error);
    void OnDailyScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error);
    void OnWeeklyScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error);

    // Local bests; 0 is "none yet" (for times too, where smaller is better).
    std::int64_t LocalAllTimeHighScore(int stageNumber, LeaderboardSortOrder sortOrder) const;
    std::int64_t LocalDailyHighScore(int stageNumber, LeaderboardSortOrder sortOrder) const;
    std::int64_t LocalWeeklyHighScore(int stageNumber, LeaderboardSortOrder sortOrder) const;
    // Starts a new day or week window once the current one has run out.
    void RefreshLocalData(int stageNumber, LeaderboardSortOrder sortOrder);
    bool CanUploadScore(std::int64_t score, LeaderboardSortOrder sortOrder, int stageNumber);
    void SaveToLocal(std::int64_t score, LeaderboardSortOrder sortOrder, int stageNumber);

    // The id a player's rows carry on the public boards. Everyone downloads the tags, and the
    // device id is the account's login key, so only a one-way digest of it is published.
    static std::string PublicPlayerId(const std::string& udid);
    static std::string OwnPublicPlayerId();

    // A checkStateNum of -1 keeps every stage.
    static LeaderboardDataList ParseLeaderboardScores(const std::string& result, int checkStateNum);
    FormFields GenerateBaseInformation() const;

private:
    engine::RoutineHandle Download(const std::string& api, int stageNumber,
                                   void (LeaderboardHelper::*handler)(bool, const std::string&, const std::string&));
    void Deliver(std::vector<DownloadCallback>& waiting, bool isSuccess, const std::string& result,
                 const std::string& error, int checkStateNum);

    std::vector<DownloadCallback> allTimeCallback;
    std::vector<DownloadCallback> dailyCallback;
    std::vector<DownloadCallback> weeklyCallback;
    bool isSandbox = false;
    int dailyStageNumber = 0;
    int weeklyStageNumber = 0;
    PlatformData platform;
};

}  // namespace Larkspan
