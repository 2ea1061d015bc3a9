/*
 * Posts forms to a loopback server and checks the signature, the field order, the time-outs, the
 * callback and the debug line. The fixture gives the server the signing key in one piece and the
 * platform data the same key in three parts, so an accepted post shows that the client joined them
 * in order. A typical test scripts a reply, starts a request, runs frames until the callback has
 * recorded its outcome and then looks at what the server received. Requests run as routines of the
 * global context, which therefore has to exist before one is started.
 */
#include "framework/http/HttpRequest.h"

#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "tests/framework/http/SigningServer.h"

#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using testing::pumpUntil;
using testing::SigningServer;

// Holds the three callback arguments. Tests keep it in an optional, so that a value being present
// means the callback has run.
struct Outcome {
    bool isSuccess = false;
    std::string result;
    std::string error;
};

class HttpRequestTest : public ::testing::Test {
protected:
    // Equals privateKey1, privateKey2 and privateKey3 of the platform data joined in that order;
    // with another key the server would answer signed posts with 403.
    HttpRequestTest() : server("k1k2k3") {}

    // The order matters: the configuration resource comes first, then the endpoints are written
    // into the environment, and the global context is created last, so that whatever it starts
    // already goes to the loopback server.
    void SetUp() override {
        testing::useTestEnvironment();
        EnvironmentVariables& env = GlobalContext::Environment();
        testing::pointEndpointsAt(server);
        env.showHttpRequestDebugLog = false;
        platform.appName = "app";
        platform.publicKey = "PUB";
        platform.privateKey1 = "k1";
        platform.privateKey2 = "k2";
        platform.privateKey3 = "k3";
        GlobalContext::CreateGlobalContext();
        ASSERT_NE(GlobalContext::Instance(), nullptr);
    }

    // The callback keeps a reference, so "out" must live until it has run; the tests wait for a
    // value before they return.
    HttpRequest::HttpResponseCallback recordInto(std::optional<Outcome>& out) {
        return [&out](bool isSuccess, const std::string& result, const std::string& error) {
            out = Outcome{isSuccess, result, error};
        };
    }

    engine::testing::TestApp app;
    SigningServer server;
    PlatformData platform;
};

TEST_F(HttpRequestTest, SignsValuesInNameOrderWithTheJoinedKey) {
    struct Case {
        FormFields fields;
        std::string key;
        std::string hash;
    };
    // The fields are not listed in name order, so the sorting counts. The first case signs "app"
    // "live" "PUB" "dev-1" "1.2.3" and the key, joined without separators:
    // "applivePUBdev-11.2.3k1k2k3".
    const std::vector<Case> cases{
        // appName, flight, publicKey, udid, version, then the key.
        {{{"appName", "app"}, {"version", "1.2.3"}, {"udid", "dev-1"}, {"flight", "live"}, {"publicKey", "PUB"}},
         "k1k2k3",
         "782092602a374f5205556da6d487d9d7"},
        // An empty value adds nothing to the signed text; text is signed as UTF-8.
        {{{"name", "h\xC3\xA9llo"}, {"empty", ""}, {"publicKey", "PUB"}}, "k1k2k3", "77dbbf7855dfab7ad67431efa4adfcb2"},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpRequest::GetHash(c.fields, c.key), c.hash);
}

TEST_F(HttpRequestTest, PostsCallerFieldsThenPublicKeyAndHashAndTheServerAcceptsTheSignature) {
    server.reply("/sign", testing::replyOf(200, testing::okEnvelope("{}")));
    // The empty "note" adds nothing to the signed text but is still sent as a field.
    FormFields fields{{"appName", "app"}, {"version", "1.2.3"}, {"udid", "dev-1"}, {"flight", "live"}, {"note", ""}};
    std::optional<Outcome> outcome;
    engine::RoutineHandle handle =
        HttpRequest::Request(server.url("/sign"), fields, platform, recordInto(outcome), -1, false);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(pumpUntil(app, [&] { return outcome.has_value(); }));

    EXPECT_TRUE(outcome->isSuccess);
    EXPECT_EQ(outcome->result, testing::okEnvelope("{}"));
    EXPECT_EQ(outcome->error, "");
    EXPECT_EQ(server.badSignatures(), 0);
    auto received = server.requests("/sign");
    ASSERT_EQ(received.size(), 1u);
    std::vector<std::string> names;
    for (const auto& f : received[0].form) names.push_back(f.first);
    // The form keeps the caller's order with the two added fields last; sorting by name applies to
    // the signed text only.
    EXPECT_EQ(names, (std::vector<std::string>{"appName", "version", "udid", "flight", "note", "publicKey", "hash"}));
    EXPECT_EQ(received[0].field("publicKey"), "PUB");
    FormFields signedFields = fields;
    // The request has already added publicKey and hash to this map. The hash cannot be part of its
    // own input, while publicKey is signed and has to stay.
    signedFields.Remove("hash");
    EXPECT_EQ(received[0].field("hash"), HttpRequest::GetHash(signedFields, "k1k2k3"));
    // The caller's map holds the two added fields as well.
    EXPECT_EQ(fields.Get("publicKey"), "PUB");
    EXPECT_EQ(fields.Get("hash"), received[0].field("hash"));
}

TEST_F(HttpRequestTest, ResolvesStoredEndpointsAndSendsUnsignedWhenAsked) {
    // The server demands a signature unless told otherwise and would answer this unsigned post
    // with 403.
    server.requireSignature(false);
    server.reply("/time", testing::replyOf(200, testing::okEnvelope("{\"t\":1}")));
    FormFields fields{{"appName", "app"}};
    const FormFields before = fields;
    std::optional<Outcome> outcome;
    // The endpoint is passed encrypted, as the configuration stores it. The two true arguments
    // together ask for it to be decrypted and for an unsigned post.
    HttpRequest::Request(AES::Encrypt(server.url("/time")), fields, platform, recordInto(outcome),
                         HttpRequest::REQUEST_TIME_OUT, true, true);
    ASSERT_TRUE(pumpUntil(app, [&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->isSuccess);
    // Without a signature nothing is added to the caller's map, unlike in the signed case.
    EXPECT_EQ(fields, before);
    auto received = server.requests("/time");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].form, (test_support::LoopbackServer::Fields{{"appName", "app"}}));
}

TEST_F(HttpRequestTest, RefusesCallerFieldsNamedLikeItsOwn) {
    for (const char* name : {"publicKey", "hash"}) {
        FormFields fields{{name, "mine"}};
        // The refusal is thrown by the call itself and not reported through the callback, so a
        // null callback will do here.
        EXPECT_THROW(HttpRequest::Request(server.url("/x"), fields, platform, nullptr, -1, false), std::invalid_argument)
            << name;
    }
    // Gives a post that had been started by mistake some frames to show up at the server.
    app.runFrames(3);
    EXPECT_TRUE(server.requests("/x").empty());
}

TEST_F(HttpRequestTest, TimeOutPassedToTheClient) {
    struct Case {
        int given, sent;
    };
    // Negative values select the default of 30, while 0 is passed on unchanged. The request is
    // only built, not sent, so nothing has to listen at this address.
    for (const Case& c : std::vector<Case>{{-1, 30}, {-7, 30}, {5, 5}, {0, 0}, {1, 1}}) {
        engine::WebRequest request = HttpRequest::BuildWebRequest("http://127.0.0.1:1/x", FormFields{{"a", "1"}}, c.given);
        EXPECT_EQ(request.timeout(), c.sent) << c.given;
        EXPECT_EQ(request.method(), "POST");
    }
    EXPECT_EQ(HttpRequest::REQUEST_TIME_OUT, 30);
}

TEST_F(HttpRequestTest, BodyIsTheFormEncodingOfTheFieldsInMapOrder) {
    struct Case {
        const char* name;
        FormFields fields;
    };
    const std::vector<Case> cases = {
        {"plain", FormFields{{"appName", "app"}, {"stageNum", "3"}}},
        {"reserved and spaces", FormFields{{"name", "a b&c=d"}, {"tag", R"({"k":"v+w"})"}, {"x y", "%"}}},
        {"non-ASCII and empty", FormFields{{"name", "\xC3\xA9\xE2\x9C\x93"}, {"note", ""}}},
        {"none", FormFields{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::WebForm form;
        for (const auto& [name, value] : c.fields) form.add(name, value);
        // The engine's own form post is the reference for both body and headers.
        const engine::WebRequest expected = engine::WebRequest::post("http://127.0.0.1:1/x", form);
        const engine::WebRequest built = HttpRequest::BuildWebRequest("http://127.0.0.1:1/x", c.fields, 30);
        EXPECT_EQ(built.body(), expected.body());
        EXPECT_EQ(built.headers(), expected.headers());
    }
    // A literal check, since the comparison above would also hold if both sides were encoded
    // wrongly in the same way. The spaces become "+" and "&" becomes "%26", which is followed by
    // the plain 2.
    EXPECT_EQ(HttpRequest::BuildWebRequest("u", FormFields{{"a b", "1&2"}}, 30).body(), "a+b=1%262");
}

TEST_F(HttpRequestTest, SlowServerPastTheTimeOutFailsWithTheClientsText) {
    // The reply is held back for 3 seconds, well past the 1 second that the request allows.
    server.reply("/slow", testing::replyOf(200, "late", 3.0));
    FormFields fields{{"appName", "app"}};
    std::optional<Outcome> outcome;
    HttpRequest::Request(server.url("/slow"), fields, platform, recordInto(outcome), 1, false);
    ASSERT_TRUE(pumpUntil(app, [&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->isSuccess);
    // No response arrived, so the part before the colon is 0 instead of an HTTP status.
    EXPECT_EQ(outcome->error, std::string("0:") + engine::WebErrors::Timeout);
}

TEST_F(HttpRequestTest, ErrorStatusCallsBackWithTheBody) {
    server.reply("/broken", testing::replyOf(500, R"({"error":{"code":"E500","message":"down","details":""}})"));
    FormFields fields{{"appName", "app"}};
    std::optional<Outcome> outcome;
    HttpRequest::Request(server.url("/broken"), fields, platform, recordInto(outcome), -1, false);
    ASSERT_TRUE(pumpUntil(app, [&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->isSuccess);
    EXPECT_EQ(outcome->result, R"({"error":{"code":"E500","message":"down","details":""}})");
    EXPECT_EQ(outcome->error.rfind("500:", 0), 0u) << outcome->error;
    // "500:" alone is 4 characters long, so some text has to follow the status.
    EXPECT_GT(outcome->error.size(), 4u);
}

TEST_F(HttpRequestTest, CancelledRequestNeverCallsBack) {
    // The delay keeps the exchange open while the request is cancelled.
    server.reply("/wait", testing::replyOf(200, testing::okEnvelope("{}"), 0.3));
    FormFields fields{{"appName", "app"}};
    int calls = 0;
    engine::RoutineHandle handle = HttpRequest::Request(
        server.url("/wait"), fields, platform, [&](bool, const std::string&, const std::string&) { ++calls; }, -1, false);
    ASSERT_TRUE(handle);
    HttpRequest::CancelRequest(handle);
    // Cancelling also clears the caller's handle.
    EXPECT_FALSE(handle);
    HttpRequest::CancelRequest(handle);  // twice is safe
    // The exchange itself runs to its end; its answer must not reach the callback.
    ASSERT_TRUE(pumpUntil(app, [&] { return server.requests("/wait").size() == 1 && engine::WebRequest::inFlight() == 0; }));
    // Three more frames, in which a late callback would have its chance to run.
    app.runFrames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpRequestTest, DebugLineShowsEndpointAndFieldNamesButNoSecretOrPayloadValues) {
    // SetUp has switched the line off, so this has to come after it.
    GlobalContext::Environment().showHttpRequestDebugLog = true;
    server.reply("/share", testing::replyOf(200, testing::okEnvelope("{}")));
    engine::LogCapture log;
    FormFields fields{{"appName", "app"}, {"lsUserId", "user-77"}, {"authToken", "tok-SECRET"},
                      {"password", "pw-SECRET"}, {"userDataS3", "{\"gems\":999}"}};
    std::optional<Outcome> outcome;
    HttpRequest::Request(server.url("/share"), fields, platform, recordInto(outcome), -1, false);
    ASSERT_TRUE(pumpUntil(app, [&] { return outcome.has_value(); }));

    // Only appName shows its value; the other fields keep their name and "=" with nothing behind
    // it.
    EXPECT_TRUE(log.contains("http request: " + server.url("/share") +
                             "?appName=app&lsUserId=&authToken=&password=&userDataS3=&publicKey=&hash=&"));
    // Goes through every captured line, not just the request line. "SECRET" covers both the token
    // and the password, and the hash can be read from the map because the request has put it
    // there.
    for (const std::string& line : log.messages()) {
        for (const std::string& secret :
             {std::string("SECRET"), std::string("PUB"), std::string("k1k2k3"), std::string("999"), fields.Get("hash")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(HttpRequestTest, DebugLineIsOffByDefault) {
    engine::LogCapture log;
    FormFields fields{{"appName", "app"}};
    std::optional<Outcome> outcome;
    server.reply("/quiet", testing::replyOf(200, "{}"));
    HttpRequest::Request(server.url("/quiet"), fields, platform, recordInto(outcome), -1, false);
    // Waiting for the outcome shows that a request really ran before its line is looked for.
    ASSERT_TRUE(pumpUntil(app, [&] { return outcome.has_value(); }));
    EXPECT_FALSE(log.contains("http request:"));
}

// Uses no fixture, because its SetUp would create the global context whose absence is tested here.
// Callers learn of the refusal from the empty handle alone, as the callback does not run.
TEST(HttpRequestWithoutHost, RefusedStartSendsNothingAndNeverCallsBack) {
    engine::testing::TestApp app;
    testing::useTestEnvironment();
    SigningServer server("k1k2k3");
    engine::LogCapture log;
    PlatformData platform;
    platform.publicKey = "PUB";
    FormFields fields{{"appName", "app"}};
    int calls = 0;
    engine::RoutineHandle handle = HttpRequest::Request(
        server.url("/early"), fields, platform, [&](bool, const std::string&, const std::string&) { ++calls; }, -1, false);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(log.contains("LsStartCoroutine: context=null"));
    app.runFrames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(server.requests("/early").empty());
}

}  // namespace
}  // namespace Larkspan
