/*
 * Runs an httplib server on its own thread, records what it is sent and answers from what the test
 * has set up. The constructor routes requests to Impl::handle, which stores a Request, picks a
 * Reply and writes it out. The test's thread and the serving threads share the state in Impl under
 * one mutex. Shutdown has an order: wake the delayed replies, make sure the accept loop has
 * started, stop it, then join the thread.
 */
#include "tests/support/LoopbackServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>

#include "engine/text/Unicode.h"
#include "engine/text/Url.h"

namespace test_support {

namespace {

// Cuts the body at each "&" and each pair at its first "=", before decoding, so an encoded "&" or
// "=" stays inside its value. "a=1&&b" gives (a, 1) and (b, empty): the empty middle pair is
// skipped and a name without "=" gets an empty value. Repeated names are kept in order.
LoopbackServer::Fields parseForm(std::string_view body) {
    LoopbackServer::Fields fields;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        std::size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (!pair.empty()) fields.emplace_back(engine::urlDecode(name, true), engine::urlDecode(value, true));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

}  // namespace

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::vector<Request> requests;
    std::map<std::string, Reply> replies;
    Reply defaultReply;
    std::function<Reply(const Request&)> handler;
    // Atomic because the serving thread sets it while waitUntilServing reads it without the mutex.
    std::atomic<bool> listenReturned{false};

    void handle(const httplib::Request& in, httplib::Response& out) {
        Request r;
        r.method = in.method;
        r.path = in.path;
        if (auto q = in.target.find('?'); q != std::string::npos) r.query = in.target.substr(q + 1);
        for (const auto& [name, value] : in.headers) r.headers.emplace_back(name, value);
        r.body = in.body;
        // Lower-cased and searched as a substring, so a type followed by "; charset=utf-8" still
        // counts as a form.
        if (engine::toLowerInvariant(in.get_header_value("Content-Type")).find("application/x-www-form-urlencoded") !=
            std::string::npos)
            r.form = parseForm(in.body);
        Reply reply;
        {
            std::unique_lock lock(mutex);
            // Recorded before the reply is chosen or delayed, so a test can see a request whose
            // answer is still pending.
            requests.push_back(r);
            if (handler) {
                // The handler runs from a copy with the mutex released, so it may call requests()
                // or reply() on this server without deadlock, and setHandler can replace it
                // meanwhile. The lock is taken again because the wait below needs it.
                auto h = handler;
                lock.unlock();
                reply = h(r);
                lock.lock();
            } else if (auto it = replies.find(r.path); it != replies.end()) {
                reply = it->second;
            } else {
                reply = defaultReply;
            }
            if (reply.delaySeconds > 0) {
                // Waits on the server side only; a stopping server cuts the wait short.
                stopSignal.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds), [&] { return stopping; });
                if (stopping) return;
            }
        }
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        out.set_content(reply.body, reply.contentType.c_str());
    }
};

std::string LoopbackServer::Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (engine::equalsIgnoreCase(key, name)) return value;
    return {};
}

std::string LoopbackServer::Request::field(std::string_view name) const {
    for (const auto& [key, value] : form)
        if (key == name) return value;
    return {};
}

LoopbackServer::LoopbackServer() : m_Impl(std::make_unique<Impl>()) {
    auto handler = [impl = m_Impl.get()](const httplib::Request& in, httplib::Response& out) { impl->handle(in, out); };
    m_Impl->server.Get(".*", handler);
    m_Impl->server.Post(".*", handler);
    m_Impl->server.Put(".*", handler);
    m_Impl->server.Delete(".*", handler);
    m_Impl->server.Patch(".*", handler);
    m_Impl->server.Options(".*", handler);
    // Binding here, before the thread starts, means url() has its port once the constructor
    // returns.
    m_Port = m_Impl->server.bind_to_any_port("127.0.0.1");
    m_Impl->thread = std::thread([impl = m_Impl.get()] {
        impl->server.listen_after_bind();
        impl->listenReturned = true;
    });
    // The socket is bound and listening already; this only waits for the accept loop to start,
    // since a stop() before that would be lost and the loop would then run forever.
    waitUntilServing();
}

// Ends when the accept loop runs, when listening has already returned, or after 30 seconds. The
// second case lets a repeated stop() pass straight through.
void LoopbackServer::waitUntilServing() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_Impl->server.is_running() && !m_Impl->listenReturned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
    if (!m_Impl) return;
    {
        // Set under the mutex so that a reply about to wait cannot miss the notification between
        // testing the flag and sleeping.
        std::lock_guard lock(m_Impl->mutex);
        m_Impl->stopping = true;
    }
    m_Impl->stopSignal.notify_all();
    waitUntilServing();
    m_Impl->server.stop();
    // The joinable check lets the destructor call stop() again after a test has done so.
    if (m_Impl->thread.joinable()) m_Impl->thread.join();
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + std::string(path);
}

void LoopbackServer::reply(const std::string& path, Reply reply) {
    std::lock_guard lock(m_Impl->mutex);
    // Matched against the whole path without the query: "/login" also answers "/login?x=1" but not
    // "/login/". A second reply for the same path replaces the first.
    m_Impl->replies[path] = std::move(reply);
}

void LoopbackServer::setDefaultReply(Reply reply) {
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->defaultReply = std::move(reply);
}

void LoopbackServer::setHandler(std::function<Reply(const Request&)> handler) {
    std::lock_guard lock(m_Impl->mutex);
    // An empty function removes the handler and brings the per-path and default replies back.
    m_Impl->handler = std::move(handler);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(m_Impl->mutex);
    // Returns a copy, which later requests or clearRequests() do not change.
    return m_Impl->requests;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(m_Impl->mutex);
    return m_Impl->requests.size();
}

LoopbackServer::Request LoopbackServer::lastRequest() const {
    std::lock_guard lock(m_Impl->mutex);
    return m_Impl->requests.empty() ? Request{} : m_Impl->requests.back();
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(m_Impl->mutex);
    m_Impl->requests.clear();
}

}  // namespace test_support
