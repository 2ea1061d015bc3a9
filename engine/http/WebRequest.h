#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// How a finished web request ended.
enum class WebResult {
    InProgress,
    Success,
    ConnectionError,      // no answer: refused, unresolved, timed out, aborted
    ProtocolError,        // an answer with an error status (>= 400); its body is kept
    DataProcessingError,  // the answer could not be stored (download file not writable, body too large)
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct WebResponse {
    WebResult result = WebResult::InProgress;
    long code = 0;         // HTTP status, 0 without an answer
    std::string body;      // also on an error status; empty for a download to file
    std::string error;     // empty exactly on success
    Headers headers;       // response headers in the order received (names as sent)
    bool isSuccess() const { return result == WebResult::Success; }
    // First header of that name, ignoring case; empty when missing.
    std::string header(std::string_view name) const;
};

// Error texts of requests, as the game's code compares them.
struct WebErrors {
    static constexpr const char* Timeout = "Request timeout";
    static constexpr const char* Aborted = "Request aborted";
    static constexpr const char* CannotConnect = "Cannot connect to destination host";
    static constexpr const char* CannotResolve = "Cannot resolve destination host";
    static constexpr const char* WriteFailed = "Failed to write data";
    static constexpr const char* TooLarge = "Reply too large";
    static constexpr const char* UnsupportedScheme = "Unsupported protocol";
};

// Form fields, sent URL-encoded in the order added (a repeated name is sent twice).
class WebForm {
public:
    WebForm& add(std::string name, std::string value) {
        m_Fields.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return m_Fields; }
    bool empty() const { return m_Fields.empty(); }
    // name=value&... with formUrlEncode on both sides.
    std::string encoded() const;

private:
    std::vector<std::pair<std::string, std::string>> m_Fields;
};

class WebRequest;
using WebCompletion = std::function<void(const WebResponse&)>;

// A handle to a sent request: abort it, ask whether its completion has run. Safe to keep after the
// request has finished (and after a test reset).
class WebRequestHandle {
public:
    WebRequestHandle() = default;
    // Stops the transfer; the completion still runs (on the main thread) with WebErrors::Aborted and
    // ConnectionError, unless the request had already finished.
    void abort();
    // True once the completion has run on the main thread.
    bool isDone() const;
    bool valid() const { return m_State != nullptr; }

    struct State;

private:
    friend class WebRequest;
    explicit WebRequestHandle(std::shared_ptr<State> state) : m_State(std::move(state)) {}
    std::shared_ptr<State> m_State;
};

// One web request, built then sent:
//   WebRequest::post(url, WebForm().add("appName", "x")).setTimeout(30).send([](const WebResponse& r) {...});
// The transfer runs on a worker thread at once (threads are kept for later requests, and one more
// starts when all are busy); the completion is posted to the main-thread queue and runs
// when the frame loop drains it, never inside send(). A request that runs past its time-out fails
// with WebErrors::Timeout. The callback is cleared before it runs.
//
// Only http and https addresses are fetched (redirects included): any other scheme, file:// among
// them, fails with WebErrors::UnsupportedScheme and a log line before anything is opened. A reply
// whose body (in memory or to a file) grows past maxBodyBytes() is cut off and fails with
// WebErrors::TooLarge as a DataProcessingError, so a hostile server cannot fill memory or disk.
class WebRequest {
public:
    static constexpr std::int64_t kDefaultMaxBodyBytes = std::int64_t{64} << 20;

    static WebRequest get(std::string url);
    static WebRequest post(std::string url, const WebForm& form);
    // A raw body, with the given content type ("application/json" and the like).
    static WebRequest post(std::string url, std::string body, std::string contentType);
    static WebRequest request(std::string method, std::string url);

    // Request headers are sent in the order set; setting a name again replaces the earlier value.
    WebRequest& setHeader(std::string name, std::string value);
    WebRequest& setBody(std::string body, std::string contentType);
    // Whole seconds; 0 (the default) means no time-out.
    WebRequest& setTimeout(int seconds);
    // Streams the body to a file instead of memory, through the installed file system: the file
    // is replaced only when the request succeeds, so a failed or aborted refresh keeps the earlier
    // copy and leaves no partial file.
    WebRequest& downloadTo(std::string path);
    // The most bytes of body taken in (kDefaultMaxBodyBytes unless set; below 1 reads as 1).
    WebRequest& setMaxBodyBytes(std::int64_t bytes);

    const std::string& method() const { return m_Method; }
    const std::string& url() const { return m_Url; }
    const Headers& headers() const { return m_Headers; }
    const std::string& body() const { return m_Body; }
    int timeout() const { return m_Timeout; }
    // Empty unless the body streams to a file.
    const std::string& downloadPath() const { return m_DownloadPath; }
    std::int64_t maxBodyBytes() const { return m_MaxBodyBytes; }

    // A request kept by the caller may be sent again; one sent as it is made (a temporary) hands
    // its texts to the transfer instead of copying them.
    WebRequestHandle send(WebCompletion completion) const&;
    WebRequestHandle send(WebCompletion completion) &&;

    // Requests still running on worker threads (for tests and shutdown).
    static int inFlight();
    // The worker threads kept: as many as requests ever ran at once since the last shutdown.
    static int workerThreads();
    // Aborts every running request and joins the worker threads; their completions are dropped.
    // Registered as a test reset, and run at process exit.
    static void shutdown();

private:
    std::string m_Method = "GET";
    std::string m_Url;
    Headers m_Headers;
    std::string m_Body;
    bool m_HasBody = false;
    int m_Timeout = 0;
    std::string m_DownloadPath;
    std::int64_t m_MaxBodyBytes = kDefaultMaxBodyBytes;
};

// Internet reachability as the engine reports it. The engine does not probe the network; the
// application (or a test) sets it. Starts as ViaLocalArea; a test reset restores that.
enum class Reachability { NotReachable = 0, ViaCarrierData = 1, ViaLocalArea = 2 };

class Internet {
public:
    static Reachability reachability();
    static void setReachability(Reachability reachability);
    static bool isReachable() { return reachability() != Reachability::NotReachable; }
};

}  // namespace engine
