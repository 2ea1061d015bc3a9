#pragma once

// A loopback analytics service: the key check, one log, a batch and the birth date, each checking
// the key header. It records every body it took and can be scripted to answer server errors,
// client errors or late (a time-out on the client's side) for the next posts.

#include "tests/support/LoopbackServer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class AnalyticsServer {
public:
    static constexpr const char* VERIFY = "/analytics/verifyApiKey";
    static constexpr const char* ONE_LOG = "/analytics/sendRawData";
    static constexpr const char* BATCH = "/analytics/sendRawDataBatch";
    static constexpr const char* BIRTHDATE = "/analytics/getBirthdate";
    static constexpr const char* KEY_HEADER = "x-halcyon-cloud-api-key";

    struct Post {
        std::string path;
        std::string body;
        int status = 0;  // what the service answered
    };

    explicit AnalyticsServer(std::string apiKey) : m_Key(std::move(apiKey)) {
        m_Server.setHandler([this](const LoopbackServer::Request& request) { return answer(request); });
    }

    // "http://127.0.0.1:<port>": the base the four paths go under.
    std::string base() const { return m_Server.url(""); }

    // The next `count` posts of logs (one or a batch) get this answer instead of taking the logs.
    void failNext(int count, int status, std::string body = "{\"error\":\"scripted\"}") {
        std::lock_guard lock(m_Mutex);
        for (int i = 0; i < count; ++i) m_Scripted.push_back({status, body, 0});
    }
    // The next `count` posts of logs are answered only after `seconds` (taken when answered).
    void delayNext(int count, double seconds) {
        std::lock_guard lock(m_Mutex);
        for (int i = 0; i < count; ++i) m_Scripted.push_back({200, "{\"ok\":true}", seconds});
    }
    // Every later post of logs is refused with this status until cleared (0 clears).
    void refuseAll(int status) {
        std::lock_guard lock(m_Mutex);
        m_RefuseAll = status;
    }
    // The birth date (Unix seconds) the service has on record; none answers without the key.
    void recordedBirthDate(std::optional<int64_t> seconds) {
        std::lock_guard lock(m_Mutex);
        m_BirthDate = seconds;
    }
    // Stops serving: later requests cannot connect.
    void goAway() { m_Server.stop(); }

    // Every log the service took, oldest first (each as the JSON object it arrived as).
    std::vector<nlohmann::json> logs() const {
        std::lock_guard lock(m_Mutex);
        return m_Logs;
    }
    std::size_t logCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Logs.size();
    }
    // Every post of logs received, answered or not.
    std::vector<Post> posts() const {
        std::lock_guard lock(m_Mutex);
        return m_Posts;
    }
    std::vector<Post> postsTo(const std::string& path) const {
        std::vector<Post> out;
        for (const Post& p : posts())
            if (p.path == path) out.push_back(p);
        return out;
    }
    std::vector<LoopbackServer::Request> requests() const { return m_Server.requests(); }
    std::vector<nlohmann::json> birthDateRequests() const {
        std::lock_guard lock(m_Mutex);
        return m_BirthDateRequests;
    }
    int badKeys() const {
        std::lock_guard lock(m_Mutex);
        return m_BadKeys;
    }
    // Every request that reached the service, the key check and the birth date included.
    std::size_t requestCount() const { return m_Server.requestCount(); }

private:
    struct Scripted {
        int status;
        std::string body;
        double delay;
    };

    static LoopbackServer::Reply json(int status, std::string body, double delay = 0) {
        LoopbackServer::Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.contentType = "application/json";
        reply.delaySeconds = delay;
        return reply;
    }

    LoopbackServer::Reply answer(const LoopbackServer::Request& request) {
        std::lock_guard lock(m_Mutex);
        if (request.header(KEY_HEADER) != m_Key) {
            ++m_BadKeys;
            if (request.path == ONE_LOG || request.path == BATCH) m_Posts.push_back({request.path, request.body, 401});
            return json(401, "{\"error\":\"invalid api key\"}");
        }
        if (request.path == VERIFY) return json(200, "{\"valid\":true}");
        if (request.path == BIRTHDATE) {
            auto parsed = nlohmann::json::parse(request.body, nullptr, false);
            m_BirthDateRequests.push_back(parsed);
            if (!m_BirthDate) return json(200, "{}");
            return json(200, "{\"birth_date\":" + std::to_string(*m_BirthDate) + "}");
        }
        if (request.path != ONE_LOG && request.path != BATCH) return json(404, "{\"error\":\"no such path\"}");
        if (m_RefuseAll != 0) {
            m_Posts.push_back({request.path, request.body, m_RefuseAll});
            return json(m_RefuseAll, "{\"error\":\"refused\"}");
        }
        Scripted next{200, "{\"ok\":true}", 0};
        if (!m_Scripted.empty()) {
            next = m_Scripted.front();
            m_Scripted.pop_front();
        }
        m_Posts.push_back({request.path, request.body, next.status});
        if (next.status >= 200 && next.status < 300) take(request);
        return json(next.status, next.body, next.delay);
    }

    void take(const LoopbackServer::Request& request) {
        auto parsed = nlohmann::json::parse(request.body, nullptr, false);
        if (request.path == ONE_LOG) {
            if (parsed.is_object()) m_Logs.push_back(parsed);
            return;
        }
        if (parsed.is_object() && parsed.contains("data") && parsed["data"].is_array())
            for (const auto& log : parsed["data"]) m_Logs.push_back(log);
    }

    std::string m_Key;
    mutable std::mutex m_Mutex;
    std::deque<Scripted> m_Scripted;
    int m_RefuseAll = 0;
    std::optional<int64_t> m_BirthDate;
    std::vector<nlohmann::json> m_Logs;
    std::vector<Post> m_Posts;
    std::vector<nlohmann::json> m_BirthDateRequests;
    int m_BadKeys = 0;
    LoopbackServer m_Server;
};

}  // namespace test_support
