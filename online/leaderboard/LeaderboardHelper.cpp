/*
 * Keeps the best scores of each stage on the device, uploads scores and fetches the online boards.
 * Before scores are compared, RefreshLocalData zeroes the daily and weekly bests whose window has
 * passed. A download queues its callback, posts a form and returns through its handler to Deliver,
 * which parses the reply and answers all callbacks waiting for that board. Bests are saved under
 * keys made of a base name, the stage and the sort order, so the two orders of one stage never
 * mix. Initialize sets the platform that every request uses and so comes before them.
 */
#include "online/leaderboard/LeaderboardHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/json/Json.h"
#include "engine/time/DateTime.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/ParseApi.h"
#include "framework/util/StringApi.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <string_view>

namespace Larkspan {

namespace {

// Splits at every occurrence of the separator, dropping empty pieces.
std::vector<std::string> SplitDropEmpty(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // For "a;;;;;;b" and ";;;" the first match at 1 gives "a", the match at 4 gives an empty piece
    // that is dropped, and the end at 8 gives "b". The start then becomes 11, past the size of 8,
    // which ends the loop. The separator must not be empty, or the start would never move on.
    while (start <= text.size()) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) at = text.size();
        if (at > start) pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

// An absent tag and a broken one stay distinct: empty text or "null" gives an empty map, while
// text that does not parse or is no map gives nullopt. A bad tag thus does not cost the row its
// score.
std::optional<engine::ValueMap> ParseTag(const std::string& text) {
    if (text.empty() || text == "null") return engine::ValueMap();
    engine::Outcome<engine::Value> parsed = engine::Json::parse(text);
    if (parsed && parsed.value().isMap()) return parsed.value().asMap();
    return std::nullopt;
}

// The fields of one row into the entry; whether it held a score. Throws on a number that does
// not read.
bool ReadRow(const std::string& line, LeaderboardDataEntry& entry) {
    // A row such as "stageNum=3;;;name=a=b;;;score=50" gives stage 3, the name "a=b" and score 50,
    // and returns true. Fields may come in any order, and unknown keys are ignored.
    bool hasScore = false;
    for (const std::string& field : SplitDropEmpty(line, ";;;")) {
        // The key ends at the first "="; the value is kept whole, since names and the
        // tag's JSON may hold "=" themselves.
        const std::size_t at = field.find_first_not_of('=');
        // A field made of nothing but "=" has no key.
        if (at == std::string::npos) continue;
        const std::size_t equals = field.find('=', at);
        const std::string key = field.substr(at, equals == std::string::npos ? std::string::npos : equals - at);
        if (key == "status") continue;
        const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        if (key == "tag") {
            entry.metaData = ParseTag(value);
            continue;
        }
        // An empty value leaves the entry's default, so "score=" does not count as a score and the
        // row is later refused.
        if (value.empty()) continue;
        if (key == "stageNum") {
            entry.stageNum = ParseApi::ParseObject<int>(engine::Value(value));
        } else if (key == "name") {
            entry.name = value;
        } else if (key == "score") {
            entry.score = ParseApi::ParseObject<std::int64_t>(engine::Value(value));
            hasScore = true;
        } else if (key == "scoreDate") {
            entry.scoreDate = value;
        }
    }
    return hasScore;
}

LeaderboardDataList Ordered(const LeaderboardDataList& list, bool ascending) {
    std::vector<LeaderboardDataEntry> rows = list.dataList;
    // A stable sort, so rows with equal scores keep the order in which the list held them. The
    // list passed in is not changed.
    std::stable_sort(rows.begin(), rows.end(), [ascending](const LeaderboardDataEntry& a, const LeaderboardDataEntry& b) {
        return ascending ? a.score < b.score : b.score < a.score;
    });
    return LeaderboardDataList(std::move(rows));
}

// "<base>_<stage>_asc" or "_desc", made in place: a level's end looks up a dozen of them.
class BestKey {
public:
    // The length is worked out first to choose the buffer: a base of 10 characters with stage 12
    // ascending needs 10 + 1 + 2 + 4 = 17. Up to 64 characters fit inline without an allocation.
    BestKey(std::string_view base, int stageNumber, LeaderboardSortOrder sortOrder) {
        // Room enough for any 32-bit int, which takes at most 11 characters with its sign, so the
        // conversion cannot fail.
        char stage[16];
        const auto digits = std::to_chars(stage, stage + sizeof stage, stageNumber);
        const std::string_view order = sortOrder == LeaderboardSortOrder::Ascending ? "_asc" : "_desc";
        const std::size_t size = base.size() + 1 + static_cast<std::size_t>(digits.ptr - stage) + order.size();
        char* out = m_Inline;
        if (size > sizeof m_Inline) {
            m_Long.resize(size);
            out = m_Long.data();
        }
        out = std::copy(base.begin(), base.end(), out);
        *out++ = '_';
        out = std::copy(stage, digits.ptr, out);
        std::copy(order.begin(), order.end(), out);
        m_Text = std::string_view(size > sizeof m_Inline ? m_Long.data() : m_Inline, size);
    }
    // m_Text points into this object's own buffer, so a copy would refer to the original's memory.
    // For the same reason the view must not outlive the key.
    BestKey(const BestKey&) = delete;
    BestKey& operator=(const BestKey&) = delete;
    operator std::string_view() const { return m_Text; }  // NOLINT(google-explicit-constructor)

private:
    char m_Inline[64];
    std::string m_Long;
    std::string_view m_Text;
};

// Local wall-clock seconds since 1970, the zone ignored, as the windows have always been counted.
std::int64_t LocalNowSeconds() {
    // A tick is 100 nanoseconds, so ten million of them make a second.
    return (engine::DateTime::now().ticks() - engine::DateTime::unixEpoch().ticks()) / 10'000'000;
}

// 0 is no best yet; for times (smaller is better) any time beats it.
bool Beats(std::int64_t score, std::int64_t best, LeaderboardSortOrder sortOrder) {
    // With no best stored as 0, a descending score has to be above 0 to count as a first best.
    if (sortOrder == LeaderboardSortOrder::Descending) return score > best;
    return best == 0 || score < best;
}

}  // namespace

std::string LeaderboardDataEntry::ToString() const {
    std::vector<std::pair<std::string, std::string>> tag;
    if (metaData) {
        for (const auto& [key, value] : *metaData) {
            engine::Outcome<std::string> json = engine::Json::write(value);
            // Text goes in as it is, since writing it as JSON would add quotes. A value that
            // cannot be written shows as empty.
            tag.emplace_back(key, value.isText() ? value.asText() : json ? json.value() : std::string());
        }
    }
    return "stageNum=" + std::to_string(stageNum) + ", name=" + name + ", score=" + std::to_string(score) +
           ", scoreDate=" + scoreDate + ", tag=" + StringApi::SerializeDictionary(tag, ",", "{", "}");
}

LeaderboardDataList LeaderboardDataList::Ascending() const { return Ordered(*this, true); }
LeaderboardDataList LeaderboardDataList::Descending() const { return Ordered(*this, false); }

void LeaderboardHelper::Initialize() { platform = GlobalContext::Environment().Android(); }

FormFields LeaderboardHelper::GenerateBaseInformation() const {
    return FormFields{{APP_NAME, platform.appName}, {IS_SANDBOX, isSandbox ? "1" : "0"}, {UID, ApplicationInfo::Udid()}};
}

// LeaderboardCell compares this hash with the udid of a row to find the player's own, so a change
// to the prefix or the hash would stop those rows from being recognised.
std::string LeaderboardHelper::PublicPlayerId(const std::string& udid) {
    return engine::md5Hex("LsLeaderboard.PublicId:" + udid);
}

std::string LeaderboardHelper::OwnPublicPlayerId() { return PublicPlayerId(ApplicationInfo::Udid()); }

// The bests are saved before the request is made, so a failed upload does not lose them. Ask
// CanUploadScore before this call: afterwards the score equals or trails every stored best and the
// answer is no.
engine::RoutineHandle LeaderboardHelper::UploadScore(const std::string& name, std::int64_t score,
                                                     LeaderboardSortOrder sortOrder,
                                                     const std::map<std::string, std::string>& metaData,
                                                     int stageNumber) {
    // Expired bests must go first, or today's score would be compared with one from an earlier
    // window and might not be saved.
    RefreshLocalData(stageNumber, sortOrder);
    SaveToLocal(score, sortOrder, stageNumber);

    engine::ValueMap tag;
    for (const auto& [key, value] : metaData) tag[key] = engine::Value(value);
    engine::Outcome<std::string> tagText = engine::Json::write(engine::Value(std::move(tag)));

    FormFields fields = GenerateBaseInformation();
    fields.Add(STAGE_NUM, std::to_string(stageNumber));
    fields.Add(NAME, name);
    // The uploaded score is capped at the 32-bit maximum: 3000000000 is sent as 2147483647, while
    // the local best keeps the full value.
    fields.Add(SCORE, std::to_string(std::min<std::int64_t>(score, std::numeric_limits<std::int32_t>::max())));
    fields.Add(ORDER, sortOrder == LeaderboardSortOrder::Ascending ? "asc" : "desc");
    // If the tag cannot be written, an empty object goes out, so the score is still sent.
    fields.Add(TAG_FIELD, tagText ? tagText.value() : "{}");
    return HttpRequest::Request(
        TrellisConsts::API_ADD_SCORE(), fields, platform,
        [](bool isSuccess, const std::string& result, const std::string& error) {
            if (isSuccess) {
                LsDebug::LogFormat(TAG, "Upload score complete, reply length = {0}", static_cast<long long>(result.size()));
            } else {
                LsDebug::LogFormat(TAG, "Upload score failed: {0}", error);
            }
        },
        REQUEST_TIME_OUT, true);
}

// Shared by the three boards, which differ only in address and handler. The reply looks the
// singleton up again instead of holding a pointer to this object.
engine::RoutineHandle LeaderboardHelper::Download(
    const std::string& api, int stageNumber,
    void (LeaderboardHelper::*handler)(bool, const std::string&, const std::string&)) {
    FormFields fields = GenerateBaseInformation();
    fields.Add(STAGE_NUM, std::to_string(stageNumber));
    return HttpRequest::Request(
        api, fields, platform,
        [handler](bool isSuccess, const std::string& result, const std::string& error) {
            (LeaderboardHelper::Instance().*handler)(isSuccess, result, error);
        },
        REQUEST_TIME_OUT, true);
}

engine::RoutineHandle LeaderboardHelper::DownloadAllTimeScores(DownloadCallback callback, int stageNumber) {
    // Queued before the request starts, so the callback is in place whenever the reply comes.
    allTimeCallback.push_back(std::move(callback));
    return Download(TrellisConsts::API_GET_ALL_TIME_SCORES_BY_STAGE_NUM(), stageNumber,
                    &LeaderboardHelper::OnAllTimeScoreDownloaded);
}

engine::RoutineHandle LeaderboardHelper::DownloadDailyScores(DownloadCallback callback, int stageNumber) {
    dailyCallback.push_back(std::move(callback));
    // The handler gets no stage with the reply, so the number is kept here for Deliver to filter
    // the rows by.
    dailyStageNumber = stageNumber;
    return Download(TrellisConsts::API_GET_DAILY_SCORES_BY_STAGE_NUM(), stageNumber,
                    &LeaderboardHelper::OnDailyScoreDownloaded);
}

engine::RoutineHandle LeaderboardHelper::DownloadWeeklyScores(DownloadCallback callback, int stageNumber) {
    weeklyCallback.push_back(std::move(callback));
    weeklyStageNumber = stageNumber;
    return Download(TrellisConsts::API_GET_WEEKLY_SCORES_BY_STAGE_NUM(), stageNumber,
                    &LeaderboardHelper::OnWeeklyScoreDownloaded);
}

void LeaderboardHelper::OnAllTimeScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error) {
    // -1 switches the stage filter off, so rows of every stage in the reply are kept.
    Deliver(allTimeCallback, isSuccess, result, error, -1);
}

void LeaderboardHelper::OnDailyScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error) {
    Deliver(dailyCallback, isSuccess, result, error, dailyStageNumber);
}

void LeaderboardHelper::OnWeeklyScoreDownloaded(bool isSuccess, const std::string& result, const std::string& error) {
    Deliver(weeklyCallback, isSuccess, result, error, weeklyStageNumber);
}

// Each waiting callback gets the list and an error text. After a failure the list is empty and the
// error is passed on; after a success the error is empty, even if no row could be read.
void LeaderboardHelper::Deliver(std::vector<DownloadCallback>& pending, bool isSuccess, const std::string& result,
                                const std::string& error, int checkStateNum) {
    LeaderboardDataList list;
    std::string passedError;
    if (isSuccess) {
        list = ParseLeaderboardScores(result, checkStateNum);
    } else {
        // Replies are logged by their length only: an error page can be as long as any reply.
        LsDebug::LogWarningFormat(TAG, "Leaderboard download failed, result length = {0}, error = {1}",
                                  static_cast<long long>(result.size()), error);
        passedError = error;
    }
    // The queue is emptied before anyone is called, because a callback may start another download
    // and add to it. That would upset a loop over the queue itself, and the new callback would be
    // answered by the wrong reply. The clear makes sure the moved-from vector is really empty.
    std::vector<DownloadCallback> waiting = std::move(pending);
    pending.clear();
    for (DownloadCallback& callback : waiting)
        if (callback) callback(list, passedError);
}

std::int64_t LeaderboardHelper::LocalAllTimeHighScore(int stageNumber, LeaderboardSortOrder sortOrder) const {
    return SaveDataHelper::Instance().GetLong(BestKey(ALL_TIME_KEY, stageNumber, sortOrder), 0);
}

// Returned as stored, and the same holds for the weekly best: one from an expired window stays
// until RefreshLocalData runs for this stage and order.
std::int64_t LeaderboardHelper::LocalDailyHighScore(int stageNumber, LeaderboardSortOrder sortOrder) const {
    return SaveDataHelper::Instance().GetLong(BestKey(DAILY_KEY, stageNumber, sortOrder), 0);
}

std::int64_t LeaderboardHelper::LocalWeeklyHighScore(int stageNumber, LeaderboardSortOrder sortOrder) const {
    return SaveDataHelper::Instance().GetLong(BestKey(WEEKLY_KEY, stageNumber, sortOrder), 0);
}

// Each window is counted from its own last reset and not from midnight or the start of a week,
// separately for every stage and order. An elapsed time of exactly the window's length does not
// reset yet.
void LeaderboardHelper::RefreshLocalData(int stageNumber, LeaderboardSortOrder sortOrder) {
    SaveDataHelper& save = SaveDataHelper::Instance();
    const std::int64_t now = LocalNowSeconds();
    const BestKey dailyTimeKey(DAILY_REFRESH_TIME_KEY, stageNumber, sortOrder);
    // A stage never seen before has time 0, so the elapsed time counts from 1970 and the first
    // call sets the window's start.
    std::int64_t elapsed = now - save.GetLong(dailyTimeKey, 0);
    LsDebug::DebugFormat(TAG, "daily elapsed = {0}", elapsed);
    if (elapsed > DAY_SECONDS) {
        LsDebug::Debug(TAG, "reset daily");
        save.SetLong(BestKey(DAILY_KEY, stageNumber, sortOrder), 0);
        // The new start is stored together with the zeroed best; without it every later call would
        // wipe the best again.
        save.SetLong(dailyTimeKey, now);
    }
    const BestKey weeklyTimeKey(WEEKLY_REFRESH_TIME_KEY, stageNumber, sortOrder);
    elapsed = now - save.GetLong(weeklyTimeKey, 0);
    LsDebug::DebugFormat(TAG, "weekly elapsed = {0}", elapsed);
    if (elapsed > WEEK_SECONDS) {
        LsDebug::Debug(TAG, "reset weekly");
        save.SetLong(BestKey(WEEKLY_KEY, stageNumber, sortOrder), 0);
        save.SetLong(weeklyTimeKey, now);
    }
}

// True when the score beats at least one of the three bests. This also starts new windows where
// they are due, so asking can change the save data.
bool LeaderboardHelper::CanUploadScore(std::int64_t score, LeaderboardSortOrder sortOrder, int stageNumber) {
    RefreshLocalData(stageNumber, sortOrder);
    return Beats(score, LocalDailyHighScore(stageNumber, sortOrder), sortOrder) ||
           Beats(score, LocalWeeklyHighScore(stageNumber, sortOrder), sortOrder) ||
           Beats(score, LocalAllTimeHighScore(stageNumber, sortOrder), sortOrder);
}

void LeaderboardHelper::SaveToLocal(std::int64_t score, LeaderboardSortOrder sortOrder, int stageNumber) {
    // The three bests are looked up for the line only.
    if (LsDebug::GatesOpen(true))
        LsDebug::DebugFormat(TAG, "SaveToLocal, score = {0}, allTimeHigh = {1}, dailyHigh = {2}, weeklyHigh = {3}",
                             score, LocalAllTimeHighScore(stageNumber, sortOrder),
                             LocalDailyHighScore(stageNumber, sortOrder), LocalWeeklyHighScore(stageNumber, sortOrder));
    SaveDataHelper& save = SaveDataHelper::Instance();
    // Each best is judged alone: with 500 all time, 0 today and 300 this week, a descending score
    // of 400 replaces the daily and weekly bests only.
    for (const char* base : {ALL_TIME_KEY, DAILY_KEY, WEEKLY_KEY}) {
        const BestKey key(base, stageNumber, sortOrder);
        if (Beats(score, save.GetLong(key, 0), sortOrder)) save.SetLong(key, score);
    }
}

LeaderboardDataList LeaderboardHelper::ParseLeaderboardScores(const std::string& result, int checkStateNum) {
    // Declared outside the try, so rows already read are still returned if something fails later.
    LeaderboardDataList list;
    // A line that does not read is skipped alone, so one damaged row keeps the rows after it.
    // Lines go to the log by their number and length only, never as text.
    int lineNumber = 0;
    try {
        for (const std::string& line : SplitDropEmpty(result, "\n")) {
            // Empty lines were dropped by the split, so the number counts only the lines that hold
            // text.
            ++lineNumber;
            // The reply's status line is no row and is passed over without a warning.
            if (line.find("status=ok") != std::string::npos) continue;
            // A new entry for each line, so a missing field shows its default and not the previous
            // row's value.
            LeaderboardDataEntry entry;
            bool hasScore = false;
            try {
                hasScore = ReadRow(line, entry);
            } catch (const std::exception& e) {
                LsDebug::LogWarningFormat(TAG, "Leaderboard line {0} of length {1} skipped, error = {2}", lineNumber,
                                          static_cast<long long>(line.size()), LsDebug::Reason(e));
                continue;
            }
            if (!hasScore) {
                LsDebug::LogWarningFormat(TAG, "Invalid leaderboard data, line {0} of length {1} has no score",
                                          lineNumber, static_cast<long long>(line.size()));
                continue;
            }
            // With a filter of 5, a row of stage 4 is left out without a warning, since it is well
            // formed and merely belongs to another stage.
            if (checkStateNum != -1 && entry.stageNum != checkStateNum) continue;
            list.dataList.push_back(std::move(entry));
        }
    } catch (const std::exception& e) {
        LsDebug::LogWarningFormat(TAG, "Leaderboard parse failed, result length = {0}, error = {1}",
                                  static_cast<long long>(result.size()), LsDebug::Reason(e));
    }
    return list;
}

}  // namespace Larkspan
