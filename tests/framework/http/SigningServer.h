#pragma once

// A loopback stand-in for the maker's server: it checks the signature of every post the way the
// real server does (values of all fields but "hash", ordered by field name, then the signing key,
// MD5 in lower-case hex) and answers in the server's envelope.

#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"

#include "engine/crypto/Crypto.h"
#include "engine/io/Resources.h"
#include "engine/testing/TestApp.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Larkspan::testing {

inline std::string expectedSignature(const test_support::LoopbackServer::Fields& form, const std::string& key) {
    std::vector<std::pair<std::string, std::string>> sorted;
    for (const auto& field : form)
        if (field.first != "hash") sorted.push_back(field);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& field : sorted) text += field.second;
    return engine::md5Hex(text + key);
}

// A configuration resource of our own for the test's process (a TestApp reset drops it again):
// the tests set the switches they need on GlobalContext::Environment() afterwards.
inline void useTestEnvironment() {
    engine::Resources::add("EnvironmentVariables",
                           R"({"isDebugBuild":true,"saveCipherKey":"0123456789abcdefghijklmnopqrstuv",)"
                           R"("android":{"appName":"tower","accountPassword":"tower","publicKey":"PUB","privateKey1":"k1","privateKey2":"k2",)"
                           R"("privateKey3":"k3"},"trellisConsts":{}})");
}

inline test_support::LoopbackServer::Reply replyOf(int status, std::string body, double delaySeconds = 0) {
    test_support::LoopbackServer::Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "application/json";
    reply.delaySeconds = delaySeconds;
    return reply;
}

inline std::string okEnvelope(const std::string& resultJson, long long timestamp = 1700000000) {
    return R"({"status":"ok","result":)" + resultJson + R"(,"timestamp":)" + std::to_string(timestamp) + "}";
}

inline std::string errorEnvelope(const std::string& code, const std::string& message = "refused") {
    return R"({"error":{"code":")" + code + R"(","message":")" + message + R"(","details":""}})";
}

class SigningServer {
public:
    using Reply = test_support::LoopbackServer::Reply;
    using Request = test_support::LoopbackServer::Request;

    explicit SigningServer(std::string signingKey) : m_Key(std::move(signingKey)) {
        m_Server.setHandler([this](const Request& request) { return answer(request); });
    }

    std::string url(const std::string& path) const { return m_Server.url(path); }
    void reply(const std::string& path, Reply reply) {
        std::lock_guard lock(m_Mutex);
        m_Replies[path] = {std::move(reply)};
    }
    // Replies for successive posts to one path, in order; the last one answers every later post.
    void replies(const std::string& path, std::vector<Reply> replies) {
        std::lock_guard lock(m_Mutex);
        m_Replies[path] = std::move(replies);
    }
    // Posts whose signature did not check out; unsigned posts count only when signing is required.
    int badSignatures() const {
        std::lock_guard lock(m_Mutex);
        return m_BadSignatures;
    }
    void requireSignature(bool on) {
        std::lock_guard lock(m_Mutex);
        m_RequireSignature = on;
    }
    std::vector<Request> requests(const std::string& path) const {
        std::vector<Request> matching;
        for (auto& r : m_Server.requests())
            if (r.path == path) matching.push_back(r);
        return matching;
    }
    // The paths of every request received, in order.
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const auto& r : m_Server.requests()) all.push_back(r.path);
        return all;
    }
    test_support::LoopbackServer& loopback() { return m_Server; }

private:
    Reply answer(const Request& request) {
        std::lock_guard lock(m_Mutex);
        bool signedPost = false;
        for (const auto& f : request.form) signedPost |= f.first == "hash";
        if (request.method == "POST" && (signedPost || m_RequireSignature)) {
            if (!signedPost || request.field("hash") != expectedSignature(request.form, m_Key)) {
                ++m_BadSignatures;
                return replyOf(403, R"({"error":{"code":"BAD_HASH","message":"signature mismatch","details":""}})");
            }
        }
        auto it = m_Replies.find(request.path);
        if (it == m_Replies.end() || it->second.empty())
            return replyOf(404, R"({"error":{"code":"NOT_FOUND","message":"no route","details":""}})");
        Reply next = it->second.front();
        if (it->second.size() > 1) it->second.erase(it->second.begin());
        return next;
    }

    std::string m_Key;
    mutable std::mutex m_Mutex;
    std::map<std::string, std::vector<Reply>> m_Replies;
    int m_BadSignatures = 0;
    bool m_RequireSignature = true;
    test_support::LoopbackServer m_Server;
};

// Every endpoint of the configuration points at the loopback server under its constant's name
// ("/API_FLIGHT2_GET_DATA"), so nothing the global context starts leaves this machine.
inline void pointEndpointsAt(const SigningServer& server) {
    static const char* const names[] = {
        "API_FLIGHT_GET_DATA", "API_FLIGHT2_GET_DATA", "API_GET_COUNTRY_WITH_IP", "API_CREATE_WITH_UDID",
        "API_DELETE_WITH_UDID", "API_LOGIN_WITH_UDID", "API_SUBMIT_CRASH_LOG", "API_SUBMIT_ERROR_LOG",
        "API_LOG_TO_SQL", "API_GET_USER_SHARE_DATA", "API_UPDATE_USER_SHARE_DATA_LARGE", "API_ADD_SCORE",
        "API_GET_ALL_TIME_SCORES_BY_STAGE_NUM", "API_GET_DAILY_SCORES_BY_STAGE_NUM",
        "API_GET_WEEKLY_SCORES_BY_STAGE_NUM", "API_REDEEM_CREDITS", "API_GET_SERVER_SIDE_TIMESTAMP",
        "API_GET_APP_UPDATES"};
    auto& consts = GlobalContext::Environment().trellisConsts;
    for (const char* name : names) consts[name] = AES::Encrypt(server.url(std::string("/") + name));
}

// Frames until the condition holds, bounded by a frame count (see test_support::stepUntil).
inline bool pumpUntil(engine::testing::TestApp& app, const std::function<bool()>& condition) {
    return test_support::stepUntil(app, condition);
}

}  // namespace Larkspan::testing
