#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// A real HTTP server on 127.0.0.1 with a free port, for tests of code that talks to servers. It
// records every request it receives and answers as the test says. Its own threads do the serving;
// a delayed reply waits on the server side (and is cut short when the server stops).
//
//   test_support::LoopbackServer server;
//   server.reply("/login", {.status = 200, .body = R"({"ok":true})"});
//   ... send to server.url("/login") ...
//   auto received = server.requests();  // method, path, headers, body, form fields in order
class LoopbackServer {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method;
        std::string path;   // without the query
        std::string query;  // the text after "?", empty when none
        Fields headers;     // sorted by name, ignoring case (as the server library keeps them)
        std::string body;
        Fields form;        // the body's URL-encoded fields in order (decoded), when it has them
        // First header of that name, ignoring case; empty when missing.
        std::string header(std::string_view name) const;
        // First form field of that name; empty when missing.
        std::string field(std::string_view name) const;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        double delaySeconds = 0;  // the server waits this long before answering
        Fields headers = {};
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_Port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path = "/") const;

    // The reply for one path (any method); other paths get the default reply (200, empty body).
    void reply(const std::string& path, Reply reply);
    void setDefaultReply(Reply reply);
    // A handler decides the reply from the request (replaces the per-path replies while set).
    void setHandler(std::function<Reply(const Request&)> handler);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // The last request received; a default Request when none.
    Request lastRequest() const;
    void clearRequests();

    // Stops serving (also done by the destructor); pending delayed replies end at once.
    void stop();

private:
    void waitUntilServing();
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    int m_Port = 0;
};

}  // namespace test_support
