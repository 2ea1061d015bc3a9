#include "online/leaderboard/LeaderboardHelper.h"

#include "engine/json/Json.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/ParseApi.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace Larkspan {

namespace {

// Splits at every occurrence of the separator, dropping empty pieces.
std::vector<std::string> SplitDropEmpty(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) at = text.size();
        if (at > start) pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

std::optional<engine::ValueMap> ParseTag(const std::string& text) {
    if (text.empty() || text == "null") return engine::ValueMap();
    engine::Outcome<engine::Value> parsed = engine::Json::parse(text);
    if (parsed && parsed.value().isMap()) return parsed.value().asMap();
    return std::nullopt;
}

LeaderboardDataList Ordered(const LeaderboardDataList& list, bool ascending) {
    std::vector<LeaderboardDataEntry> rows = list.dataList;
    std::stable_sort(rows.begin(), rows.end(), [ascending](const LeaderboardDataEntry& a, const LeaderboardDataEntry& b) {
        return ascending ? a.score < b.score : b.score < a.score;
    });
    return LeaderboardDataList(std::move(rows));
}

}  // namespace

LeaderboardDataList LeaderboardDataList::Ascending() const { return Ordered(*this, true); }
LeaderboardDataList LeaderboardDataList::Descending() const { return Ordered(*this, false); }

void LeaderboardHelper::Initialize() { platform = GlobalContext::Environment().Android(); }

FormFields LeaderboardHelper::GenerateBaseInformation() const {
    return FormFields{{APP_NAME, platform.appName}, {IS_SANDBOX, isSandbox ? "1" : "0"}, {UID, ApplicationInfo::Udid()}};
}

engine::RoutineHandle LeaderboardHelper::DownloadAllTimeScores(DownloadCallback callback, int stageNumber) {
    allTimeCallback.push_back(std::move(callback));
    FormFields fields = GenerateBaseInformation();
    fields.Add(STAGE_NUM, std::to_string(stageNumber));
    return HttpRequest::Request(
        TrellisConsts::API_GET_ALL_TIME_SCORES_BY_STAGE_NUM(), fields, platform,
        [](bool isSuccess, const std::string& result, const std::string& error) {
            LeaderboardHelper::Instance().OnAllTimeScoreDownloaded(isSuccess, result, error);
        },
        REQUEST_TIME_OUT, true);
}

void LeaderboardHelper::OnAllTimeScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error) {
    LeaderboardDataList list;
    std::string passedError;
    if (isSuccess) {
        list = ParseLeaderboardScores(result, -1);
    } else {
        LsDebug::LogWarningFormat(TAG, "Leaderboard download failed, result = {0}, error = {1}", result, error);
        passedError = error;
    }
    std::vector<DownloadCallback> waiting = std::move(allTimeCallback);
    allTimeCallback.clear();
    for (DownloadCallback& callback : waiting)
        if (callback) callback(list, passedError);
}

LeaderboardDataList LeaderboardHelper::ParseLeaderboardScores(const std::string& result, int checkStateNum) {
    LeaderboardDataList list;
    try {
        for (const std::string& line : SplitDropEmpty(result, "\n")) {
            if (line.find("status=ok") != std::string::npos) continue;
            LeaderboardDataEntry entry;
            bool hasScore = false;
            for (const std::string& field : SplitDropEmpty(line, ";;;")) {
                std::vector<std::string> pieces = SplitDropEmpty(field, "=");
                if (pieces.empty() || pieces[0] == "status") continue;
                const std::string& key = pieces[0];
                for (std::size_t i = 1; i < pieces.size(); ++i) {
                    const std::string& piece = pieces[i];
                    if (key == "stageNum") {
                        entry.stageNum = ParseApi::ParseObject<int>(engine::Value(piece));
                    } else if (key == "name") {
                        entry.name = piece;
                    } else if (key == "score") {
                        entry.score = ParseApi::ParseObject<std::int64_t>(engine::Value(piece));
                        hasScore = true;
                    } else if (key == "scoreDate") {
                        entry.scoreDate = piece;
                    }
                }
                if (key == "tag") {
                    std::string tag;
                    for (std::size_t i = 1; i < pieces.size(); ++i) tag += pieces[i];
                    entry.metaData = ParseTag(tag);
                }
            }
            if (!hasScore) {
                LsDebug::LogWarningFormat(TAG, "Invalid leaderboard data, raw data = {0}", line);
                continue;
            }
            if (checkStateNum != -1 && entry.stageNum != checkStateNum) continue;
            list.dataList.push_back(std::move(entry));
        }
    } catch (const std::exception& e) {
        LsDebug::LogWarningFormat(TAG, "Leaderboard parse failed, result = {0}, error = {1}", result, e.what());
    }
    return list;
}

}  // namespace Larkspan
