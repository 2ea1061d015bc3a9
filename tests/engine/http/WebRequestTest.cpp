/*
 * Sends real HTTP requests to a server on the loopback interface and checks both what the server
 * received and what the completion reports. Transfers run on worker threads, which post their
 * completions to the main-thread queue; nothing arrives until the test drains that queue, so
 * nearly every test waits by pumping it. Results fall into success, protocol error for error
 * statuses, connection error when no usable reply came, and data processing error when the body
 * could not be kept. Workers, queue and reachability are process-wide state, which the fixture or
 * an explicit reset puts back between tests.
 */
#include "engine/http/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/ProcessRegistry.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/loop/MainThreadQueue.h"
#include "tests/support/LoopbackServer.h"

namespace {

using engine::WebRequest;
using engine::WebResponse;
using engine::WebResult;
using test_support::LoopbackServer;

class WebRequestTest : public ::testing::Test {
protected:
    // Completions left by earlier tests would refer to locals that no longer exist, so they are
    // dropped unrun.
    void SetUp() override { engine::MainThreadQueue::clear(); }
    void TearDown() override {
        // Workers stop before the queue is cleared; the other way round, a worker could still post
        // a completion after the clear. The server member is still alive at this point, as members
        // are destroyed after TearDown.
        WebRequest::shutdown();
        engine::MainThreadQueue::clear();
    }

    // Drains the main-thread queue until the completion has arrived. The bound counts rounds, each
    // handing the processor to the workers, so a loaded machine slows both alike; it is generous
    // enough for the one-second transfer time-out below.
    static bool pumpUntil(const std::function<bool()>& done, long rounds = 100'000'000) {
        for (long round = 0; round < rounds; ++round) {
            // Drained before the check, because it is the completions run here that usually make
            // the condition true.
            engine::MainThreadQueue::drain();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    // Sends a request it owns and returns the reply, or an empty optional after recording a
    // failure if none came. Callers therefore assert the result before they dereference it.
    std::optional<WebResponse> sendAndWait(WebRequest request) {
        std::optional<WebResponse> got;
        std::move(request).send([&](const WebResponse& r) { got = r; });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
        return got;
    }

    // A failed read comes back as its message in angle brackets, so a comparison with the expected
    // content fails and shows the reason.
    static std::string readFile(const std::string& path) {
        auto text = engine::Files::readText(path);
        return text ? text.value : "<" + text.message + ">";
    }

    // The process id keeps test processes running side by side apart. Within one process the same
    // name gives the same path, so leftovers have to be removed by the test itself.
    static std::filesystem::path tempFile(const char* name) {
        return std::filesystem::temp_directory_path() /
               (std::string("h2_web_") + std::to_string(::getpid()) + "_" + name);
    }

    LoopbackServer server;
};

TEST_F(WebRequestTest, PostsFormFieldsUrlEncodedInInsertionOrder) {
    server.reply("/form", {.status = 200, .body = "ok"});
    engine::WebForm form;
    // Covers the characters that need care: the space becomes +, while a literal + becomes %2B, &
    // becomes %26, = becomes %3D, and the two UTF-8 bytes of the accented letter become %C3%A9.
    // The key b is added twice and must be sent twice, in its place, neither merged nor sorted.
    form.add("appName", "Tower Game").add("b", "1&2=3").add("a", "\xC3\xA9+").add("b", "again");
    auto r = sendAndWait(WebRequest::post(server.url("/form"), form).setTimeout(30));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, WebResult::Success);
    EXPECT_TRUE(r->error.empty());
    EXPECT_EQ(r->code, 200);
    EXPECT_EQ(r->body, "ok");
    auto got = server.lastRequest();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/form");
    EXPECT_EQ(got.body, "appName=Tower+Game&b=1%262%3D3&a=%C3%A9%2B&b=again");
    // The server's decoding brings back the original fields, so the encoding loses nothing.
    EXPECT_EQ(got.form, (LoopbackServer::Fields{{"appName", "Tower Game"}, {"b", "1&2=3"}, {"a", "\xC3\xA9+"}, {"b", "again"}}));
    EXPECT_EQ(got.header("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, SendsRawBodyAndHeaders) {
    server.reply("/analytics/sendRawData", {.status = 201, .body = "{}", .contentType = "application/json",
                                            .headers = {{"X-Reply", "yes"}}});
    auto r = sendAndWait(WebRequest::post(server.url("/analytics/sendRawData"), R"({"a":1})", "application/json")
                             .setHeader("x-halcyon-cloud-api-key", "k1")
                             .setHeader("X-HALCYON-CLOUD-API-KEY", "k2"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, WebResult::Success);
    EXPECT_EQ(r->code, 201);
    EXPECT_EQ(r->header("x-reply"), "yes");
    auto got = server.lastRequest();
    EXPECT_EQ(got.body, R"({"a":1})");
    EXPECT_EQ(got.header("Content-Type"), "application/json");
    EXPECT_EQ(got.header("x-halcyon-cloud-api-key"), "k2");
    // The body is decoded into fields only for a form content type, and this one is JSON.
    EXPECT_TRUE(got.form.empty());

    // No reply is set up for this path, so only what the server received is checked. The query is
    // kept apart from the path.
    auto g = sendAndWait(WebRequest::get(server.url("/analytics/verifyApiKey?x=1")).setHeader("A", "b"));
    ASSERT_TRUE(g);
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_EQ(server.lastRequest().query, "x=1");
    EXPECT_EQ(server.lastRequest().header("a"), "b");
}

TEST_F(WebRequestTest, AKeptRequestSendsTheSameEachTime) {
    server.reply("/again", {.status = 200, .body = "ok"});
    WebRequest kept = WebRequest::post(server.url("/again"), "a=1", "text/plain").setHeader("X-Try", "yes");
    for (int i = 0; i < 2; ++i) {
        std::optional<WebResponse> got;
        // Called on a named request, unlike sendAndWait, which moves its request. If this call
        // emptied the body or headers, the second round would send something different.
        kept.send([&](const WebResponse& r) { got = r; });
        ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
        EXPECT_EQ(got->body, "ok");
    }
    // A third, moved request must look the same on the wire as the two sent from the kept one.
    ASSERT_TRUE(sendAndWait(WebRequest::post(server.url("/again"), "a=1", "text/plain").setHeader("X-Try", "yes")));
    ASSERT_EQ(server.requestCount(), 3u);
    for (const auto& got : server.requests()) {
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.path, "/again");
        EXPECT_EQ(got.body, "a=1");
        EXPECT_EQ(got.header("x-try"), "yes");
        EXPECT_EQ(got.header("content-type"), "text/plain");
    }
    EXPECT_EQ(kept.body(), "a=1");
    EXPECT_EQ(kept.url(), server.url("/again"));
}

// 400 is the first error status: a reply of it is no success either.
TEST_F(WebRequestTest, EveryStatusFrom400OnIsAProtocolErrorAndBelowASuccess) {
    // The values sit around the boundary, with 299 and 400 as the nearest on either side, and
    // include ordinary codes of each class.
    const std::vector<std::pair<int, WebResult>> cases = {
        {200, WebResult::Success},       {201, WebResult::Success},       {299, WebResult::Success},
        {400, WebResult::ProtocolError}, {401, WebResult::ProtocolError}, {404, WebResult::ProtocolError},
        {499, WebResult::ProtocolError}, {500, WebResult::ProtocolError}, {503, WebResult::ProtocolError},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(status);
        // Setting a reply for the same path again replaces the earlier one, so each round gets its
        // own status.
        server.reply("/status", {.status = status, .body = "body of " + std::to_string(status)});
        auto r = sendAndWait(WebRequest::get(server.url("/status")));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->result, expected);
        EXPECT_EQ(r->isSuccess(), expected == WebResult::Success);
        EXPECT_EQ(r->code, status);
        EXPECT_EQ(r->body, "body of " + std::to_string(status));
        if (expected == WebResult::Success) {
            EXPECT_TRUE(r->error.empty());
        } else {
            // The text must name the status, so a logged error is useful without the code beside
            // it.
            EXPECT_NE(r->error.find(std::to_string(status)), std::string::npos) << r->error;
        }
    }
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAddressesAreFetched) {
    const auto secret = tempFile("local_secret.txt");
    ASSERT_TRUE(engine::Files::writeText(secret.string(), "local secret"));
    const auto target = tempFile("copied.txt");
    // A copy left by an earlier run would make the checks for a missing file fail for the wrong
    // reason.
    std::filesystem::remove(target);
    const std::string fileUrl = "file://" + secret.string();
    // The upper-case spelling shows that letter case does not get an address past the check, and
    // the last two that other schemes are refused as well as file.
    for (const std::string& url : {fileUrl, std::string("FILE://") + secret.string(), std::string("ftp://127.0.0.1/x"),
                                   std::string("gopher://127.0.0.1/x")}) {
        SCOPED_TRACE(url);
        // A fresh capture for each address, so the count of 2 below is one refusal in memory and
        // one for the download.
        engine::LogCapture log;
        // The refusal still arrives through the completion, like any other failure, so callers
        // need no separate path for it.
        auto inMemory = sendAndWait(WebRequest::get(url));
        ASSERT_TRUE(inMemory);
        EXPECT_EQ(inMemory->result, WebResult::ConnectionError);
        EXPECT_EQ(inMemory->error, engine::WebErrors::UnsupportedScheme);
        EXPECT_TRUE(inMemory->body.empty()) << "nothing of the local file is read";
        auto download = sendAndWait(WebRequest::get(url).downloadTo(target.string()));
        ASSERT_TRUE(download);
        EXPECT_EQ(download->error, engine::WebErrors::UnsupportedScheme);
        EXPECT_FALSE(std::filesystem::exists(target)) << "no copy of the local file";
        EXPECT_EQ(log.count("is refused; only http and https are fetched"), 2);
        EXPECT_FALSE(log.contains(secret.string())) << "the address itself is not logged";
    }

    // Nor does a server's redirect lead there.
    server.reply("/moved", {.status = 302, .body = "", .headers = {{"Location", fileUrl}}});
    engine::LogCapture log;
    // The first address is plain http and is accepted, so the refusal has to come when the
    // redirect is followed.
    auto redirected = sendAndWait(WebRequest::get(server.url("/moved")).downloadTo(target.string()));
    ASSERT_TRUE(redirected);
    EXPECT_FALSE(redirected->isSuccess());
    EXPECT_EQ(redirected->error, engine::WebErrors::UnsupportedScheme);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(log.contains("is refused"));

    server.reply("/fine", {.status = 200, .body = "fine"});
    auto loopback = sendAndWait(WebRequest::get(server.url("/fine")));
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->body, "fine") << "plain http to the loopback server still works";
    std::filesystem::remove(secret);
}

TEST_F(WebRequestTest, ABodyPastItsBoundIsCutOffAndFails) {
    // Reads the default from a request that is never sent.
    EXPECT_EQ(WebRequest::get("http://127.0.0.1/").maxBodyBytes(), WebRequest::kDefaultMaxBodyBytes);
    server.reply("/big", {.status = 200, .body = std::string(5000, 'b')});
    server.reply("/bigerror", {.status = 500, .body = std::string(5000, 'e')});
    engine::LogCapture log;
    // 5000 bytes against a bound of 1000, so the transfer is cut off well before its end.
    auto inMemory = sendAndWait(WebRequest::get(server.url("/big")).setMaxBodyBytes(1000));
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->result, WebResult::DataProcessingError);
    EXPECT_EQ(inMemory->error, engine::WebErrors::TooLarge);
    EXPECT_TRUE(inMemory->body.empty()) << "no part of the body is handed on";
    EXPECT_TRUE(log.contains("a reply past 1000 bytes of body was cut off"));

    // The bound applies to error replies too, and exceeding it takes precedence over the status:
    // the error is TooLarge although the server answered 500.
    auto errorBody = sendAndWait(WebRequest::get(server.url("/bigerror")).setMaxBodyBytes(1000));
    ASSERT_TRUE(errorBody);
    EXPECT_EQ(errorBody->error, engine::WebErrors::TooLarge);
    EXPECT_TRUE(errorBody->body.empty());

    const auto path = tempFile("bounded.bin");
    ASSERT_TRUE(engine::Files::writeText(path.string(), "earlier copy"));
    auto download = sendAndWait(WebRequest::get(server.url("/big")).setMaxBodyBytes(1000).downloadTo(path.string()));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->error, engine::WebErrors::TooLarge);
    EXPECT_EQ(readFile(path.string()), "earlier copy") << "a cut-off download leaves the earlier copy";

    // The bound is inclusive: 5000 bytes with a bound of 5000 is a success.
    auto fits = sendAndWait(WebRequest::get(server.url("/big")).setMaxBodyBytes(5000));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->result, WebResult::Success);
    EXPECT_EQ(fits->body.size(), 5000u) << "a body of exactly the bound is whole";
    std::filesystem::remove(path);
}

TEST_F(WebRequestTest, ErrorStatusKeepsItsBody) {
    server.reply("/missing", {.status = 404, .body = "no such thing"});
    auto r = sendAndWait(WebRequest::get(server.url("/missing")));
    ASSERT_TRUE(r);
    // The server did answer, so status and body are both handed on; a caller can read the details
    // of an error from the body.
    EXPECT_EQ(r->result, WebResult::ProtocolError);
    EXPECT_FALSE(r->isSuccess());
    EXPECT_EQ(r->code, 404);
    EXPECT_EQ(r->body, "no such thing");
    EXPECT_NE(r->error.find("404"), std::string::npos);
}

// The server would answer only when it stops, at the end of the test: the completion can only
// have come from the time-out.
TEST_F(WebRequestTest, SlowServerPastTheTimeoutGivesRequestTimeout) {
    server.reply("/slow", {.status = 200, .body = "late", .delaySeconds = 3600});
    // One second against a reply an hour away, so the two cannot be confused. The time-out is
    // reported as a connection error, told from others by its text.
    auto r = sendAndWait(WebRequest::get(server.url("/slow")).setTimeout(1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error, "Request timeout");
    EXPECT_EQ(r->result, WebResult::ConnectionError);
    EXPECT_TRUE(r->body.empty());
}

TEST_F(WebRequestTest, UnreachablePortIsAConnectionError) {
    int port;
    {
        // Opened only to obtain a port, then closed at the end of the block, so nothing listens
        // there when the request is made.
        LoopbackServer gone;
        port = gone.port();
    }
    auto r = sendAndWait(WebRequest::get("http://127.0.0.1:" + std::to_string(port) + "/x").setTimeout(5));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, WebResult::ConnectionError);
    EXPECT_EQ(r->error, "Cannot connect to destination host");
    // No reply was received, so there is no status to report.
    EXPECT_EQ(r->code, 0);
}

TEST_F(WebRequestTest, DownloadsToFileReplaceTheTargetOnlyOnSuccess) {
    const std::string content(100000, 'z');
    server.reply("/file", {.status = 200, .body = content});
    server.reply("/broken", {.status = 500, .body = "server error body"});
    server.reply("/slow", {.status = 200, .body = "late", .delaySeconds = 3600});
    const auto folder = tempFile("downloads");
    // The folder has to start empty, because its whole listing is compared at the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "download.bin").string();
    ASSERT_TRUE(engine::Files::writeText(path, "earlier good copy"));

    // The body of a 500 reply must not be taken for the file, though it was transferred
    // completely.
    auto failed = sendAndWait(WebRequest::get(server.url("/broken")).downloadTo(path));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->result, WebResult::ProtocolError);
    EXPECT_EQ(readFile(path), "earlier good copy") << "a failed refresh keeps what was there";

    std::optional<WebResponse> aborted;
    auto handle = WebRequest::get(server.url("/slow")).downloadTo(path).send([&](const WebResponse& r) { aborted = r; });
    // The count is 2 because the /broken request came first. Waiting for it makes the abort hit a
    // running transfer, not one yet to start.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 2; }));
    handle.abort();
    ASSERT_TRUE(pumpUntil([&] { return aborted.has_value(); }));
    EXPECT_EQ(aborted->error, "Request aborted");
    EXPECT_EQ(readFile(path), "earlier good copy");

    {
        auto fs = engine::testing::FaultyFileSystem::install();
        // The transfer itself succeeds here and only storing it fails, which is why the result is
        // a data processing error and not a connection error.
        fs->fail(engine::testing::FileOp::Write, engine::FileError::DiskFull, "download.bin");
        auto unstored = sendAndWait(WebRequest::get(server.url("/file")).downloadTo(path));
        ASSERT_TRUE(unstored);
        EXPECT_EQ(unstored->result, WebResult::DataProcessingError);
        EXPECT_EQ(unstored->error, engine::WebErrors::WriteFailed);
        // Ends the injected fault before the file is read back and downloaded again below.
        engine::FileSystem::install(nullptr);
    }
    EXPECT_EQ(readFile(path), "earlier good copy");

    auto ok = sendAndWait(WebRequest::get(server.url("/file")).downloadTo(path));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->result, WebResult::Success);
    // A body written to a file is not also returned in memory.
    EXPECT_TRUE(ok->body.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print 100000 characters.
    EXPECT_TRUE(readFile(path) == content) << "the download replaced the earlier copy";
    std::vector<std::string> left;
    // Covers all the attempts so far: the error status, the abort, the failed write and the
    // success.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, (std::vector<std::string>{"download.bin"})) << "no temporary file stays behind";

    // The parent folder "no" does not exist and is not created for the download, so storing the
    // body fails.
    auto unwritable = sendAndWait(WebRequest::get(server.url("/file")).downloadTo((folder / "no" / "dir").string()));
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->result, WebResult::DataProcessingError);
    EXPECT_FALSE(unwritable->error.empty());
    std::filesystem::remove_all(folder);
}

// As above, the reply never comes while the test runs: the abort alone ends the transfer.
TEST_F(WebRequestTest, AbortEndsTheTransferAndRemovesThePartialDownload) {
    server.reply("/slow", {.status = 200, .body = "late", .delaySeconds = 3600});
    auto path = tempFile("aborted.bin");
    std::optional<WebResponse> got;
    auto handle = WebRequest::get(server.url("/slow")).downloadTo(path.string()).send([&](const WebResponse& r) { got = r; });
    // Aborts only once the server has the request, so that the transfer is certainly under way.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    handle.abort();
    // An abort is reported through the completion as well; the caller still hears about the
    // request exactly as it would after a failure.
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->error, "Request aborted");
    EXPECT_EQ(got->result, WebResult::ConnectionError);
    EXPECT_TRUE(handle.isDone());
    EXPECT_FALSE(std::filesystem::exists(path));
    handle.abort();  // after the end: nothing happens
}

TEST_F(WebRequestTest, CompletionRunsOnTheMainThreadWhenTheQueueIsDrained) {
    server.reply("/ping", {.status = 200, .body = "pong"});
    int calls = 0;
    std::thread::id ranOn;
    auto handle = WebRequest::get(server.url("/ping")).send([&](const WebResponse& r) {
        ++calls;
        ranOn = std::this_thread::get_id();
        EXPECT_EQ(r.body, "pong");
    });
    EXPECT_EQ(calls, 0);  // never inside send()
    // Wait for the transfer itself without draining: the completion must wait for the frame.
    for (long round = 0; round < 100'000'000 && engine::MainThreadQueue::pending() == 0; ++round)
        std::this_thread::yield();
    EXPECT_EQ(calls, 0);
    // The transfer has ended, but the handle counts as done only after its completion has run.
    EXPECT_FALSE(handle.isDone());
    // Drain returns how many entries it ran: here the one completion.
    EXPECT_EQ(engine::MainThreadQueue::drain(), 1);
    EXPECT_EQ(calls, 1);
    // The draining thread runs the completion, so it can touch main-thread state without locks.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(handle.isDone());
    engine::MainThreadQueue::drain();
    EXPECT_EQ(calls, 1);
}

TEST_F(WebRequestTest, TestResetJoinsWorkersAndDropsTheirCompletions) {
    server.reply("/slow", {.status = 200, .body = "late", .delaySeconds = 3600});
    int calls = 0;
    // The handle is dropped at once. That does not abort the request, which still reaches the
    // server and counts as in flight.
    WebRequest::get(server.url("/slow")).send([&](const WebResponse&) { ++calls; });
    // Moved away from its default so that the last check can show the reset restoring it.
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    EXPECT_FALSE(engine::Internet::isReachable());
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(WebRequest::inFlight(), 1);
    // Returns although the reply is an hour away, so the reset has to break off the transfer
    // instead of waiting for it.
    engine::ProcessRegistry::resetAll();
    EXPECT_EQ(WebRequest::inFlight(), 0);
    // Would run the completion if the reset had left it in the queue.
    engine::MainThreadQueue::drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine::Internet::reachability(), engine::Reachability::ViaLocalArea);
}

TEST_F(WebRequestTest, RequestsOneAfterAnotherShareOneWorkerThread) {
    server.reply("/ping", {.status = 200, .body = "pong"});
    for (int i = 0; i < 5; ++i) {
        auto r = sendAndWait(WebRequest::get(server.url("/ping")));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "pong");
    }
    // Each request started after the previous one had completed, so the first thread could take
    // them all.
    EXPECT_EQ(WebRequest::workerThreads(), 1);
    // Waited for, since the count need not have dropped by the time the completion has run.
    EXPECT_TRUE(pumpUntil([] { return WebRequest::inFlight() == 0; }));
    WebRequest::shutdown();
    EXPECT_EQ(WebRequest::workerThreads(), 0);
    // Shutdown is not final: the next send starts a worker again, which the last check counts.
    auto again = sendAndWait(WebRequest::get(server.url("/ping")));
    ASSERT_TRUE(again) << "a shutdown leaves the requests of later tests working";
    EXPECT_EQ(again->body, "pong");
    EXPECT_EQ(WebRequest::workerThreads(), 1);
}

// Each of three requests is answered only once all three have reached the server, so none may
// wait behind another for a thread; the threads then stay for the next ones.
TEST_F(WebRequestTest, RequestsAtOnceRunTogetherAndTheirThreadsStay) {
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    // Runs for several requests at the same time, hence the mutex around the counter.
    server.setHandler([&](const LoopbackServer::Request&) {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        // Waiting releases the lock, which lets the other requests in to raise the count. If they
        // never come, the wait ends after ten seconds and the test fails on "alone" instead of
        // hanging.
        const bool together = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return waiting >= 3; });
        return LoopbackServer::Reply{.status = 200, .body = together ? "together" : "alone"};
    });
    std::vector<std::optional<WebResponse>> got(3);
    // Each completion keeps a reference to its slot, which stays valid because the vector is not
    // resized.
    for (auto& slot : got) WebRequest::get(server.url("/wait")).send([&slot](const WebResponse& r) { slot = r; });
    EXPECT_EQ(WebRequest::inFlight(), 3);
    ASSERT_TRUE(pumpUntil([&] { return got[0] && got[1] && got[2]; }));
    for (const auto& r : got) EXPECT_EQ(r->body, "together");
    EXPECT_EQ(WebRequest::workerThreads(), 3);

    std::vector<std::optional<WebResponse>> next(3);
    // The counter still stands at 3, so these are answered at once without waiting for each other.
    // What this round checks is the number of threads, not that they overlap.
    for (auto& slot : next) WebRequest::get(server.url("/wait")).send([&slot](const WebResponse& r) { slot = r; });
    ASSERT_TRUE(pumpUntil([&] { return next[0] && next[1] && next[2]; }));
    for (const auto& r : next) EXPECT_EQ(r->body, "together");
    EXPECT_EQ(WebRequest::workerThreads(), 3) << "the kept threads took the next requests";
    EXPECT_TRUE(pumpUntil([] { return WebRequest::inFlight() == 0; }));
}

TEST_F(WebRequestTest, AnAbortOnAKeptThreadEndsOnlyThatRequest) {
    server.reply("/slow", {.status = 200, .body = "late", .delaySeconds = 3600});
    server.reply("/ping", {.status = 200, .body = "pong"});
    // Leaves one idle worker behind for the slow request to take.
    ASSERT_TRUE(sendAndWait(WebRequest::get(server.url("/ping"))));
    std::optional<WebResponse> aborted, other;
    auto handle = WebRequest::get(server.url("/slow")).send([&](const WebResponse& r) { aborted = r; });
    // The ping and the slow request make two; from here on the first worker is occupied.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 2; }));
    // Needs a second thread, as the first is held by the slow request. That it completes shows the
    // two do not block each other.
    WebRequest::get(server.url("/ping")).send([&](const WebResponse& r) { other = r; });
    ASSERT_TRUE(pumpUntil([&] { return other.has_value(); }));
    EXPECT_EQ(other->body, "pong");
    EXPECT_FALSE(aborted.has_value());
    handle.abort();
    ASSERT_TRUE(pumpUntil([&] { return aborted.has_value(); }));
    EXPECT_EQ(aborted->error, "Request aborted");
    EXPECT_EQ(WebRequest::workerThreads(), 2);
    // Had the abort ended its thread or left it marked as aborted, this request would fail or
    // change the thread count.
    auto after = sendAndWait(WebRequest::get(server.url("/ping")));
    ASSERT_TRUE(after) << "the thread of the aborted request serves again";
    EXPECT_EQ(after->body, "pong");
    EXPECT_EQ(WebRequest::workerThreads(), 2);
}

TEST_F(WebRequestTest, LoopbackServerAnswersThroughItsHandlerAndDefaultReply) {
    // Answers paths for which no reply was set.
    server.setDefaultReply({.status = 202, .body = "default"});
    auto plain = sendAndWait(WebRequest::request("PUT", server.url("/anything")).setBody("x=1", "text/plain"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->code, 202);
    EXPECT_EQ(plain->body, "default");
    EXPECT_EQ(server.lastRequest().method, "PUT");
    EXPECT_EQ(server.lastRequest().body, "x=1");
    EXPECT_TRUE(server.lastRequest().form.empty());  // not a form content type

    // Takes over from the default reply, which stays set. The field arrives decoded: "a b" was
    // sent as a+b.
    server.setHandler([](const LoopbackServer::Request& r) {
        return LoopbackServer::Reply{.status = 200, .body = "echo:" + r.field("who")};
    });
    auto echoed = sendAndWait(WebRequest::post(server.url("/echo"), engine::WebForm().add("who", "a b")));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, "echo:a b");
    EXPECT_EQ(server.requestCount(), 2u);
    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0u);
    // With nothing recorded, the last request is an empty one, so it can be read without checking
    // the count first.
    EXPECT_EQ(server.lastRequest().method, "");
}

}  // namespace
