/*
 * Sends real requests to a loopback server and checks how each outcome reaches a text promise.
 * PromiseText links a request to a promise, and the result arrives while the test application
 * steps frames, so a test has to run frames before it reads the outcome. Requests that cannot be
 * sent at all settle inside the call instead. The helpers that shorten addresses and judge
 * finished responses are tested without any transfer.
 */
#include "mantle/Static/WebRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/testing/TestApp.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

namespace Larkspan::Mantle {
namespace {

using StringPromise = Promise<std::string>;

class WebRequestsTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the transfers are shut down while the
    // application and the server still exist.
    void TearDown() override { engine::WebRequest::shutdown(); }

    // Steps frames until the promise settles; the transfer runs against a local server (see
    // test_support::stepUntil).
    bool Settle(const std::shared_ptr<StringPromise>& p) {
        return test_support::stepUntil(app, [&] { return p->IsCompleted(); });
    }

    engine::testing::TestApp app;
    test_support::LoopbackServer server;
};

TEST_F(WebRequestsTest, SettlesByStatusBodyAndErrorSubstring) {
    server.reply("/ok", {.status = 200, .body = R"({"countryCode":"DE"})"});
    server.reply("/missing", {.status = 404, .body = "no such page"});
    server.reply("/soft-error", {.status = 200, .body = R"({"error":"bad key"})"});
    struct Case {
        const char* path;
        std::string errorSubstring;
        StringPromise::State state;
        std::string value;
    };
    // An empty substring turns the body check off. Otherwise a 200 reply whose body contains the
    // substring counts as failed, and the promise still carries that body, so the caller can read
    // the details. The same soft error therefore fails with "error" and succeeds with "".
    const std::vector<Case> cases = {
        {"/ok", "", StringPromise::State::Succeeded, R"({"countryCode":"DE"})"},
        {"/ok", "error", StringPromise::State::Succeeded, R"({"countryCode":"DE"})"},
        {"/soft-error", "error", StringPromise::State::Failed, R"({"error":"bad key"})"},
        {"/soft-error", "", StringPromise::State::Succeeded, R"({"error":"bad key"})"},
    };
    for (const Case& c : cases) {
        auto p = WebRequests::PromiseText(engine::WebRequest::get(server.url(c.path)), c.errorSubstring,
                                          StringPromise::Make(true));
        // The promise is still pending here because no frame has run since the request was made.
        EXPECT_EQ(p->GetState(), StringPromise::State::Pending) << c.path;
        ASSERT_TRUE(Settle(p)) << c.path;
        EXPECT_EQ(p->GetState(), c.state) << c.path << " " << c.errorSubstring;
        EXPECT_EQ(p->Value(), c.value) << c.path;
    }
    auto missing = WebRequests::PromiseText(engine::WebRequest::get(server.url("/missing")), "", StringPromise::Make(true));
    ASSERT_TRUE(Settle(missing));
    EXPECT_TRUE(missing->IsFailed());
    EXPECT_NE(missing->Value(), "no such page");  // the request's error text, whatever the body says
    EXPECT_FALSE(missing->Value().empty());
}

TEST_F(WebRequestsTest, AnAbortedRequestLeavesItsPromiseToTheCaller) {
    // The five second delay keeps the request in flight while it is aborted below.
    server.reply("/slow", {.status = 200, .body = "late", .delaySeconds = 5});
    auto p = StringPromise::Make(true);
    WebRequests::Sent sent;
    EXPECT_FALSE(sent.IsRunning()) << "nothing sent yet";
    WebRequests::PromiseText(engine::WebRequest::get(server.url("/slow")), "", p, &sent);
    EXPECT_TRUE(sent.IsRunning());
    sent.Abort();
    EXPECT_FALSE(sent.IsRunning());
    // Abort leaves the promise unsettled, so the caller ends it with Forget, steps it once and
    // resets it. After that it is pending again and can serve another request.
    p->Forget();
    p->MoveNext();
    p->Reset();
    // The aborted transfer's completion arrives later and must not settle the reused promise.
    ASSERT_TRUE(app.runUntil([] { return engine::WebRequest::inFlight() == 0; }, 100000));
    // Two more frames give a late completion the chance to show up before the state is read.
    app.runFrames(2);
    EXPECT_EQ(p->GetState(), StringPromise::State::Pending);
}

TEST_F(WebRequestsTest, OfflineForgetsAtOnceWithoutSending) {
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    auto p = WebRequests::PromiseText(engine::WebRequest::get(server.url("/ok")));
    // Checked before any frame runs: the promise is forgotten within the call, and its value names
    // the reachability that stopped the request.
    EXPECT_TRUE(p->IsForgotten());
    EXPECT_EQ(p->Value(), "NotReachable");
    app.runFrames(3);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebRequestsTest, ARequestThatDownloadsToAFileFailsAtOnceWithoutSending) {
    auto p = WebRequests::PromiseText(engine::WebRequest::get(server.url("/ok")).downloadTo("unused.bin"),
                                      "", StringPromise::Make(true));
    // Failure is also immediate here, and the frames that follow show that nothing was queued for
    // later.
    EXPECT_TRUE(p->IsFailed());
    app.runFrames(3);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The address is cut at the first question mark or hash, whichever comes first, so "#part?x" goes
// as a whole. A text that starts with the question mark leaves nothing.
TEST(WebRequestsUrls, FailureMessagesShowTheAddressWithoutItsQuery) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"https://api.example/v1/get?token=SECRET&udid=1", "https://api.example/v1/get"},
        {"https://api.example/v1/get#part?x", "https://api.example/v1/get"},
        {"https://api.example/v1/get", "https://api.example/v1/get"},
        {"?only=query", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WebRequests::WithoutQuery(c.url), c.shown) << c.url;
}

TEST_F(WebRequestsTest, JudgesFinishedRequests) {
    // A null response is accepted and counts as not succeeded.
    EXPECT_FALSE(WebRequests::Succeeded(nullptr));
    engine::WebResponse ok;
    ok.result = engine::WebResult::Success;
    ok.body = "fine";
    EXPECT_TRUE(WebRequests::Succeeded(&ok));
    engine::WebResponse bad;
    bad.result = engine::WebResult::ProtocolError;
    bad.error = "HTTP/1.1 500 Internal Server Error";
    bad.body = "oops";
    EXPECT_FALSE(WebRequests::Succeeded(&bad));
    EXPECT_EQ(WebRequests::GetErrorInfo(bad),
              "result=ProtocolError, error=\"HTTP/1.1 500 Internal Server Error\"\nresponse=oops");
}

}  // namespace
}  // namespace Larkspan::Mantle
