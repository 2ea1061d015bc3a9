#include "engine/http/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/io/FileSystem.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/text/Unicode.h"
#include "engine/text/Url.h"

namespace engine {

struct WebRequestHandle::State {
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> done{false};
    std::mutex mutex;
    CURLM* multi = nullptr;  // set while the transfer runs, for waking it on abort

    void wake() {
        std::lock_guard lock(mutex);
        if (multi) curl_multi_wakeup(multi);
    }
};

namespace {

struct Job {
    std::string method, url, body, contentType, downloadPath;
    bool hasBody = false;
    Headers headers;
    int timeout = 0;
    std::int64_t maxBodyBytes = WebRequest::kDefaultMaxBodyBytes;
    std::shared_ptr<WebRequestHandle::State> state;
    std::shared_ptr<WebCompletion> callback;
    std::uint64_t generation = 0;
};

WebResponse perform(const Job& job);
struct Workers;
Workers& workers();

// The threads that run the transfers. A request never waits for another: one is handed to an
// idle thread, or a new one starts when none is idle. Threads stay for the next requests (as
// many as were ever busy at once) until a shutdown joins them, so a game sending a request per
// level starts one thread, not one per request.
struct Workers {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::vector<std::thread> threads;
    // The transfers running now, for a shutdown to abort.
    std::vector<std::shared_ptr<WebRequestHandle::State>> running;
    int idle = 0;
    bool stopping = false;
    // Completions carry the generation they were started in; a shutdown moves on, so completions
    // of an earlier test never reach the next one.
    std::atomic<std::uint64_t> generation{0};
    std::atomic<int> inFlight{0};

    ~Workers() { stopAll(); }

    // Called with the lock held.
    void hand(Job job) {
        queue.push_back(std::move(job));
        if (static_cast<std::size_t>(idle) < queue.size())
            threads.emplace_back([this] { serve(); });
        else
            wake.notify_one();
    }

    void serve() {
        std::unique_lock lock(mutex);
        ++idle;
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            --idle;
            if (stopping) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            running.push_back(job.state);
            lock.unlock();
            WebResponse response = perform(job);
            lock.lock();
            running.erase(std::find(running.begin(), running.end(), job.state));
            // Free before the completion is posted, so a request its completion sends takes
            // this thread rather than a new one.
            ++idle;
            lock.unlock();
            complete(std::move(job), std::move(response));
            // Still counted until the completion is queued: a caller that waits for none in
            // flight then finds it.
            --inFlight;
            lock.lock();
        }
    }

    void complete(Job job, WebResponse response) {
        if (generation != job.generation) return;
        MainThreadQueue::post([response = std::move(response), state = std::move(job.state),
                               generation = job.generation, callback = std::move(job.callback)]() {
            if (workers().generation != generation) return;
            WebCompletion run = std::move(*callback);
            *callback = nullptr;
            if (run) run(response);
            state->done = true;
        });
    }

    void stopAll() {
        std::vector<std::thread> joined;
        {
            std::lock_guard lock(mutex);
            ++generation;
            stopping = true;
            inFlight -= static_cast<int>(queue.size());
            queue.clear();
            for (auto& state : running) {
                state->abortRequested = true;
                state->wake();
            }
            joined.swap(threads);
        }
        wake.notify_all();
        for (auto& t : joined) t.join();
        std::lock_guard lock(mutex);
        stopping = false;
    }
};

Workers& workers() {
    static Workers w;
    return w;
}

std::atomic<int> g_Reachability{static_cast<int>(Reachability::ViaLocalArea)};

void registerReset() {
    static ResetOnTestReset reset{"engine.WebRequest", [] {
                                      WebRequest::shutdown();
                                      g_Reachability = static_cast<int>(Reachability::ViaLocalArea);
                                  }};
}

void globalInit() {
    static const bool once = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)once;
}

// The scheme of an address, lower-cased; empty when it names none (curl then takes it as http).
std::string schemeOf(std::string_view url) {
    const std::size_t end = url.find("://");
    if (end == std::string_view::npos) return {};
    std::string scheme(url.substr(0, end));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return scheme;
}

// Headers beyond this (all lines of one reply together) end the transfer like a long body.
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;

struct Transfer {
    std::string body;
    std::int64_t maxBodyBytes = WebRequest::kDefaultMaxBodyBytes;
    std::int64_t received = 0;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    // Set for a download to a file: the target is replaced only once the transfer succeeded.
    std::unique_ptr<FileWriter> file;
    bool writeFailed = false;
    Headers headers;
    std::string statusLine;
    std::shared_ptr<WebRequestHandle::State> state;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    t->received += static_cast<std::int64_t>(n);
    if (t->received > t->maxBodyBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file) {
        if (!t->file->write(reinterpret_cast<const uint8_t*>(data), n)) {
            t->writeFailed = true;
            return 0;
        }
        return n;
    }
    t->body.append(data, n);
    return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    t->headerBytes += n;
    if (t->headerBytes > kMaxHeaderBytes) {
        t->tooLarge = true;
        return 0;
    }
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or a 100 Continue): its headers replace the earlier ones.
        t->statusLine = std::string(line);
        t->headers.clear();
        t->headerBytes = n;
        return n;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        t->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->state->abortRequested ? 1 : 0;
}

// "HTTP/1.1 404 Not Found" from the status line, or a plain text of the code.
std::string protocolErrorText(const std::string& statusLine, long code) {
    if (!statusLine.empty()) return statusLine;
    return "HTTP/1.1 " + std::to_string(code);
}

WebResponse perform(const Job& job) {
    const std::shared_ptr<WebRequestHandle::State>& state = job.state;
    WebResponse response;
    // Checked before a download target is opened: a file:// address would copy a local file.
    if (const std::string scheme = schemeOf(job.url); !scheme.empty() && scheme != "http" && scheme != "https") {
        Log::warning("WebRequest: an address of scheme \"" + scheme.substr(0, 16) +
                     "\" is refused; only http and https are fetched");
        response.result = WebResult::ConnectionError;
        response.error = WebErrors::UnsupportedScheme;
        return response;
    }
    // Held for the whole transfer: a test may install another file system meanwhile.
    std::shared_ptr<FileSystem> fileSystem = FileSystem::currentShared();
    Transfer t;
    t.state = state;
    t.maxBodyBytes = job.maxBodyBytes;
    if (!job.downloadPath.empty()) {
        auto writer = fileSystem->beginWrite(job.downloadPath);
        if (!writer) {
            response.result = WebResult::DataProcessingError;
            response.error = WebErrors::WriteFailed;
            return response;
        }
        t.file = std::move(writer.value);
    }
    CURL* easy = curl_easy_init();
    curl_slist* headerList = nullptr;
    bool hasContentType = false;
    for (const auto& [name, value] : job.headers) {
        if (equalsIgnoreCase(name, "Content-Type")) hasContentType = true;
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    }
    if (job.hasBody && !hasContentType && !job.contentType.empty())
        headerList = curl_slist_append(headerList, ("Content-Type: " + job.contentType).c_str());
    // No "Expect: 100-continue" round trip for larger bodies.
    headerList = curl_slist_append(headerList, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // An aborted transfer still resolving its host leaves the look-up behind instead of waiting
    // for it: offline a look-up may take many seconds to fail, and a quitting app must not wait.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
    // A redirect may not lead elsewhere either.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    // Refused at once when the reply announces a longer body.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    if (job.timeout > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(job.timeout) * 1000L);
    if (job.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.data());
    } else if (job.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, job.method.c_str());
        if (job.hasBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.data());
        }
    }

    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    {
        std::lock_guard lock(state->mutex);
        state->multi = multi;
    }
    CURLcode code = CURLE_OK;
    bool aborted = false;
    int running = 1;
    while (running) {
        if (state->abortRequested) {
            aborted = true;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (!running) break;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    if (!aborted) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) code = msg->data.result;
    }
    {
        std::lock_guard lock(state->mutex);
        state->multi = nullptr;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);

    if (aborted || code == CURLE_ABORTED_BY_CALLBACK) {
        response.result = WebResult::ConnectionError;
        response.error = WebErrors::Aborted;
    } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.result = WebResult::DataProcessingError;
        response.error = WebErrors::TooLarge;
        Log::warning("WebRequest: a reply past " + std::to_string(job.maxBodyBytes) + " bytes of body was cut off");
    } else if (t.writeFailed || code == CURLE_WRITE_ERROR) {
        response.result = WebResult::DataProcessingError;
        response.error = WebErrors::WriteFailed;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        response.result = WebResult::ConnectionError;
        response.error = WebErrors::Timeout;
    } else if (code == CURLE_COULDNT_CONNECT) {
        response.result = WebResult::ConnectionError;
        response.error = WebErrors::CannotConnect;
    } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY) {
        response.result = WebResult::ConnectionError;
        response.error = WebErrors::CannotResolve;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        response.result = WebResult::ConnectionError;
        response.error = WebErrors::UnsupportedScheme;
        Log::warning("WebRequest: an address (or a redirect) of a scheme other than http or https is refused");
    } else if (code != CURLE_OK) {
        response.result = WebResult::ConnectionError;
        response.error = curl_easy_strerror(code);
    } else if (status >= 400) {
        response.result = WebResult::ProtocolError;
        response.error = protocolErrorText(t.statusLine, status);
    } else {
        response.result = WebResult::Success;
    }
    response.code = code == CURLE_OK || status > 0 ? status : 0;
    if (aborted) response.code = 0;
    // A body cut off for its size is not handed on in part.
    if (!t.tooLarge) response.body = std::move(t.body);
    response.headers = std::move(t.headers);
    // A download that did not succeed leaves the earlier copy, if any, as it was.
    if (t.file && response.result == WebResult::Success && !t.file->commit()) {
        response.result = WebResult::DataProcessingError;
        response.error = WebErrors::WriteFailed;
    }
    t.file.reset();
    return response;
}

}  // namespace

std::string WebResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name)) return value;
    return {};
}

std::string WebForm::encoded() const { return formUrlEncodeFields(m_Fields); }

void WebRequestHandle::abort() {
    if (!m_State) return;
    m_State->abortRequested = true;
    m_State->wake();
}

bool WebRequestHandle::isDone() const { return m_State && m_State->done; }

WebRequest WebRequest::get(std::string url) { return request("GET", std::move(url)); }

WebRequest WebRequest::post(std::string url, const WebForm& form) {
    WebRequest r = request("POST", std::move(url));
    r.setBody(form.encoded(), "application/x-www-form-urlencoded");
    return r;
}

WebRequest WebRequest::post(std::string url, std::string body, std::string contentType) {
    WebRequest r = request("POST", std::move(url));
    r.setBody(std::move(body), std::move(contentType));
    return r;
}

WebRequest WebRequest::request(std::string method, std::string url) {
    WebRequest r;
    r.m_Method = std::move(method);
    r.m_Url = std::move(url);
    return r;
}

WebRequest& WebRequest::setHeader(std::string name, std::string value) {
    for (auto& [key, v] : m_Headers) {
        if (equalsIgnoreCase(key, name)) {
            v = std::move(value);
            return *this;
        }
    }
    m_Headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

WebRequest& WebRequest::setBody(std::string body, std::string contentType) {
    m_Body = std::move(body);
    m_HasBody = true;
    if (!contentType.empty()) setHeader("Content-Type", std::move(contentType));
    return *this;
}

WebRequest& WebRequest::setTimeout(int seconds) {
    m_Timeout = seconds < 0 ? 0 : seconds;
    return *this;
}

WebRequest& WebRequest::downloadTo(std::string path) {
    m_DownloadPath = std::move(path);
    return *this;
}

WebRequest& WebRequest::setMaxBodyBytes(std::int64_t bytes) {
    m_MaxBodyBytes = bytes < 1 ? 1 : bytes;
    return *this;
}

WebRequestHandle WebRequest::send(WebCompletion completion) const& {
    WebRequest copy = *this;
    return std::move(copy).send(std::move(completion));
}

WebRequestHandle WebRequest::send(WebCompletion completion) && {
    globalInit();
    registerReset();
    auto& w = workers();
    auto state = std::make_shared<WebRequestHandle::State>();
    Job job{std::move(m_Method),  std::move(m_Url), std::move(m_Body),   {},
            std::move(m_DownloadPath), m_HasBody, std::move(m_Headers), m_Timeout, m_MaxBodyBytes,
            state, std::make_shared<WebCompletion>(std::move(completion)), w.generation};
    ++w.inFlight;
    std::lock_guard lock(w.mutex);
    w.hand(std::move(job));
    return WebRequestHandle(state);
}

int WebRequest::inFlight() { return workers().inFlight; }

int WebRequest::workerThreads() {
    auto& w = workers();
    std::lock_guard lock(w.mutex);
    return static_cast<int>(w.threads.size());
}

void WebRequest::shutdown() { workers().stopAll(); }

Reachability Internet::reachability() { return static_cast<Reachability>(g_Reachability.load()); }

void Internet::setReachability(Reachability reachability) {
    registerReset();
    g_Reachability = static_cast<int>(reachability);
}

}  // namespace engine
