#pragma once

#include "engine/routine/Routine.h"
#include "engine/value/Value.h"
#include "framework/core/PlatformData.h"
#include "framework/core/Singleton.h"
#include "framework/http/FormFields.h"

#include <cstdint>
#include <functional>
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

// The client of the maker's leaderboard service: the all-time ranking of a stage, downloaded as
// a signed form post and parsed from its text reply.
class LeaderboardHelper : public Singleton<LeaderboardHelper> {
public:
    static constexpr const char* TAG = "Leaderboard";
    static constexpr const char* APP_NAME = "appName";
    static constexpr const char* IS_SANDBOX = "isSandbox";
    static constexpr const char* UID = "uid";
    static constexpr const char* STAGE_NUM = "stageNum";
    static constexpr int REQUEST_TIME_OUT = 30;

    using DownloadCallback = std::function<void(const LeaderboardDataList& list, const std::string& error)>;

    void Initialize() override;

    // Every callback added before a reply is served by that reply, once.
    engine::RoutineHandle DownloadAllTimeScores(DownloadCallback callback, int stageNumber);
    void OnAllTimeScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error);

    // A checkStateNum of -1 keeps every stage.
    static LeaderboardDataList ParseLeaderboardScores(const std::string& result, int checkStateNum);
    FormFields GenerateBaseInformation() const;

private:
    std::vector<DownloadCallback> allTimeCallback;
    bool isSandbox = false;
    PlatformData platform;
};

}  // namespace Larkspan
