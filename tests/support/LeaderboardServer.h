#pragma once

// A loopback leaderboard service: it takes signed score uploads and answers the all-time, daily
// and weekly downloads of a stage in the service's text format, with the rows the test seeded
// and every score uploaded since (one row per uploader and stage, the better score kept).

#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/support/LoopbackServer.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

class LeaderboardServer {
public:
    enum class Board { AllTime, Daily, Weekly };

    static constexpr const char* UPLOAD = "/API_ADD_SCORE";
    static constexpr const char* ALL_TIME = "/API_GET_ALL_TIME_SCORES_BY_STAGE_NUM";
    static constexpr const char* DAILY = "/API_GET_DAILY_SCORES_BY_STAGE_NUM";
    static constexpr const char* WEEKLY = "/API_GET_WEEKLY_SCORES_BY_STAGE_NUM";

    struct Row {
        int stage = 0;
        std::string name;
        long long score = 0;
        std::string tag;  // the JSON text, empty for a row without a tag
        std::string uid;  // who uploaded it; empty for seeded rows
        std::string order;
    };

    explicit LeaderboardServer(std::string signingKey) : m_Key(std::move(signingKey)) {
        m_Server.setHandler([this](const LoopbackServer::Request& request) { return answer(request); });
    }

    // Points the four leaderboard endpoints of the configuration here.
    void pointEndpointsHere() const {
        auto& consts = Larkspan::GlobalContext::Environment().trellisConsts;
        for (const char* path : {UPLOAD, ALL_TIME, DAILY, WEEKLY})
            consts[path + 1] = Larkspan::AES::Encrypt(m_Server.url(path));
    }

    // A row of another player on one board, sent in seeding order before the uploads.
    void seed(Board board, int stage, std::string name, long long score, std::string tag = "") {
        std::lock_guard lock(m_Mutex);
        m_Seeded[board].push_back(Row{stage, std::move(name), score, std::move(tag), "", ""});
    }
    // Every upload received, in order.
    std::vector<Row> uploads() const {
        std::lock_guard lock(m_Mutex);
        return m_Uploads;
    }
    std::size_t downloads(Board board) const {
        std::lock_guard lock(m_Mutex);
        auto it = m_Downloads.find(board);
        return it == m_Downloads.end() ? 0 : it->second;
    }
    int badSignatures() const {
        std::lock_guard lock(m_Mutex);
        return m_BadSignatures;
    }
    // Downloads of this board fail with a server error.
    void failDownloads(Board board) {
        std::lock_guard lock(m_Mutex);
        m_Failing[board] = true;
    }

private:
    LoopbackServer::Reply text(int status, std::string body) const {
        LoopbackServer::Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }

    // -1 (no row's stage) for a field that is no number.
    static long long numberOf(const LoopbackServer::Request& request, const char* field) {
        const std::string value = request.field(field);
        long long number = -1;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return number;
    }
    static int stageOf(const LoopbackServer::Request& request) { return static_cast<int>(numberOf(request, "stageNum")); }

    LoopbackServer::Reply answer(const LoopbackServer::Request& request) {
        std::lock_guard lock(m_Mutex);
        if (request.field("hash") != Larkspan::testing::expectedSignature(request.form, m_Key)) {
            ++m_BadSignatures;
            return text(403, "status=error;;;message=signature mismatch");
        }
        if (request.path == UPLOAD) {
            Row row{stageOf(request), request.field("name"), numberOf(request, "score"), request.field("tag"),
                    request.field("uid"), request.field("order")};
            m_Uploads.push_back(row);
            auto kept = std::find_if(m_Best.begin(), m_Best.end(),
                                     [&](const Row& r) { return r.uid == row.uid && r.stage == row.stage; });
            if (kept == m_Best.end())
                m_Best.push_back(row);
            else if (row.order == "asc" ? row.score < kept->score : row.score > kept->score)
                *kept = row;
            return text(200, "status=ok");
        }
        Board board = request.path == DAILY ? Board::Daily : request.path == WEEKLY ? Board::Weekly : Board::AllTime;
        ++m_Downloads[board];
        if (m_Failing[board]) return text(500, "status=error");
        const int stage = stageOf(request);
        std::string body = "status=ok\n";
        std::vector<Row> rows = m_Seeded[board];
        rows.insert(rows.end(), m_Best.begin(), m_Best.end());
        for (const Row& row : rows) {
            if (row.stage != stage) continue;
            body += "stageNum=" + std::to_string(row.stage) + ";;;name=" + row.name + ";;;score=" +
                    std::to_string(row.score) + ";;;scoreDate=2025-01-01 00:00:00";
            if (!row.tag.empty()) body += ";;;tag=" + row.tag;
            body += "\n";
        }
        return text(200, body);
    }

    std::string m_Key;
    mutable std::mutex m_Mutex;
    std::map<Board, std::vector<Row>> m_Seeded;
    std::map<Board, std::size_t> m_Downloads;
    std::map<Board, bool> m_Failing;
    std::vector<Row> m_Uploads;
    std::vector<Row> m_Best;
    int m_BadSignatures = 0;
    LoopbackServer m_Server;
};

}  // namespace test_support
