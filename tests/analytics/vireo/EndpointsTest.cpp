/*
 * Checks how Endpoints decides whether a request may go out, what it puts in it and how the answer
 * comes back, then the default settings of HalcyonCloud. The rules on keys, addresses and body
 * text run as plain tests without an app. The request tests talk to a test server; answers arrive
 * by callback or promise while the app runs, so they wait with Until before they look. Requests
 * that are refused up front return false and send nothing.
 */
#include "analytics/vireo/Endpoints.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/io/DataFolder.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Testing::VireoAppTest;
using test_support::AnalyticsServer;

// The key is required, but one of the two post addresses is enough: a key with only a batch
// address may send, while both addresses without a key may not.
TEST(EndpointsCanSendTest, NeedsAKeyAndOneOfThePostAddresses) {
    struct Case {
        const char* key;
        const char* postLog;
        const char* postBatch;
        bool canSend;
    } cases[] = {
        {"", "http://h/a", "http://h/b", false},
        {"k", "", "", false},
        {"k", "http://h/a", "", true},
        {"k", "", "http://h/b", true},
        {"k", "http://h/a", "http://h/b", true},
    };
    for (const Case& c : cases) {
        Endpoints e;
        e.SetKey(c.key);
        e.PostLog = c.postLog;
        e.PostLogBatch = c.postBatch;
        EXPECT_EQ(e.CanSend(), c.canSend) << c.key << " " << c.postLog << " " << c.postBatch;
    }
}

// Clears just the addresses that fail and leaves the others alone. Relative ones must pass,
// because the asset's own defaults, such as /analytics/sendRawData, are relative.
TEST(EndpointsUriTest, PreValidateClearsAddressesThatAreNoWellFormedUri) {
    Endpoints e = Endpoints::ForService("https://analytics.example");
    e.PostLog = "http://bad host/x";
    e.UserDatabase = "/relative/path";
    e.VerifyAPI = "https://";
    e.PreValidateURIs();
    EXPECT_EQ(e.PostLog, "") << "a blank inside";
    EXPECT_EQ(e.VerifyAPI, "") << "a scheme without a host";
    EXPECT_EQ(e.UserDatabase, "/relative/path") << "relative references are well formed";
    EXPECT_EQ(e.PostLogBatch, "https://analytics.example/analytics/sendRawDataBatch");
}

TEST(EndpointsBodyTest, TheBirthDateBodyEscapesTheDeviceId) {
    // An id holding quotes, a comma, a backslash, a newline and a second birth_date field. Pasted
    // in unescaped it would change the object's structure; the parsed size of 2 shows that it
    // stayed one string.
    const std::string hostile = "id\",\"birth_date\":0,\"x\":\"\\\n";
    const std::string body = Endpoints::BirthdateBody(hostile, 1700000000);
    auto parsed = nlohmann::json::parse(body);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed.size(), 2u) << body;
    EXPECT_EQ(parsed["device_uuid"], hostile);
    EXPECT_EQ(parsed["birth_date"], 1700000000);
    // Pins the exact text, so the field order and the absence of blanks count too.
    EXPECT_EQ(Endpoints::BirthdateBody("abc", 5), R"({"device_uuid":"abc","birth_date":5})");
}

class EndpointsRequestTest : public VireoAppTest {
protected:
    // Gives each test its own Endpoints with the server's address and an accepted key, so a test
    // can change the key or clear an address without affecting the booted client.
    Endpoints Service() const {
        Endpoints e = Endpoints::ForService(server.base());
        e.SetKey(kKey);
        return e;
    }
};

// Only the length is checked, not the JSON: the first body has three characters and is refused,
// the second has four and goes out although it is not valid JSON.
TEST_F(EndpointsRequestTest, BodiesShorterThanFourCharactersAreNotSent) {
    Endpoints e = Service();
    int done = 0;
    EXPECT_FALSE(e.SendLog("{}\n", [&](const engine::WebResponse&) { ++done; }));
    auto sent = e.SendLog("{\"\"}", [&](const engine::WebResponse&) { ++done; });
    ASSERT_TRUE(sent);
    // The count stops at 1 because the refused call never runs its callback; callers must look at
    // the return value to notice it.
    ASSERT_TRUE(Until([&] { return done == 1; }));
    EXPECT_EQ(server.postsTo(AnalyticsServer::ONE_LOG).size(), 1u);
}

TEST_F(EndpointsRequestTest, PostsCarryTheKeyHeaderAndJsonToTheirPath) {
    Endpoints e = Service();
    std::vector<engine::WebResponse> answers;
    e.SendLog(R"({"uuid":"a"})", [&](const engine::WebResponse& r) { answers.push_back(r); });
    e.SendBatch(R"({"data":[{"uuid":"b"},{"uuid":"c"}]})", [&](const engine::WebResponse& r) { answers.push_back(r); });
    ASSERT_TRUE(Until([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[0].isSuccess());
    // One log from SendLog plus two inside the batch. The server counts logs here, not requests.
    EXPECT_EQ(server.logCount(), 3u);
    for (const auto& request : server.requests()) {
        // Not sent by this test, so it is left out of the header checks.
        if (request.path == AnalyticsServer::BIRTHDATE) continue;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header(AnalyticsServer::KEY_HEADER), kKey);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
}

TEST_F(EndpointsRequestTest, AWrongKeyIsRefusedAndAMissingAddressSendsNothing) {
    Endpoints e = Service();
    e.SetKey("wrong");
    std::optional<engine::WebResponse> answer;
    e.SendLog(R"({"uuid":"a"})", [&](const engine::WebResponse& r) { answer = r; });
    ASSERT_TRUE(Until([&] { return answer.has_value(); }));
    // A refusal by the server is still an answer: the callback gets it with code 401, unlike a
    // missing address, where SendLog returns false and no request is made.
    EXPECT_EQ(answer->code, 401);
    EXPECT_EQ(server.badKeys(), 1);
    e.PostLog.clear();
    EXPECT_FALSE(e.SendLog(R"({"uuid":"a"})", [](const engine::WebResponse&) {}));
}

// The key check is a GET, in contrast to the posts above, and it is not sent at all when no key is
// set.
TEST_F(EndpointsRequestTest, ValidateClientAsksTheKeyCheckWithTheKey) {
    Endpoints e = Service();
    std::optional<engine::WebResponse> answer;
    ASSERT_TRUE(e.ValidateClient([&](const engine::WebResponse& r) { answer = r; }));
    ASSERT_TRUE(Until([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isSuccess());
    EXPECT_EQ(server.requests().back().method, "GET");
    Endpoints keyless = Endpoints::ForService(server.base());
    EXPECT_FALSE(keyless.ValidateClient([](const engine::WebResponse&) {}));
}

// The server already has a date for the device, 1600000000, and answers with that instead of the
// 1700000000 offered. The promise holds the raw reply text, so the caller has to parse it.
TEST_F(EndpointsRequestTest, TheBirthDateRequestPromisesTheReplyAndIsForgottenOffline) {
    server.recordedBirthDate(1600000000);
    Endpoints e = Service();
    auto promise = e.GetUserBirthdate("dev-1", 1700000000);
    ASSERT_TRUE(Until([&] { return promise->IsCompleted(); }));
    EXPECT_TRUE(promise->IsSucceeded());
    EXPECT_EQ(promise->Value(), R"({"birth_date":1600000000})");
    ASSERT_FALSE(server.birthDateRequests().empty());
    EXPECT_EQ(server.birthDateRequests().back()["device_uuid"], "dev-1");

    // Without a network the promise is forgotten at once, with no frames run. Code that waits only
    // for completion would miss this case.
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    auto offline = e.GetUserBirthdate("dev-1", 1);
    EXPECT_TRUE(offline->IsForgotten());
}

class ClientConfigurationTest : public Testing::VireoUnitTest {};

// With no instance the static getters answer from built-in fallbacks: 45 and 60 seconds, 30 days
// and 30 seconds. The next test expects the same four values from a new asset, so the two sets
// have to be changed together.
TEST_F(ClientConfigurationTest, WithoutAnAssetTheTimingsFallBackToTheirDefaults) {
    ASSERT_EQ(HalcyonCloud::Instance(), nullptr);
    EXPECT_EQ(HalcyonCloud::RuntimeUploadInterval(), Mantle::TimeInterval::Second * 45);
    EXPECT_TRUE(HalcyonCloud::ClientVersion().DeepEquals(Mantle::SerialVersion::None));
    EXPECT_EQ(HalcyonCloud::Advanced::MultitaskGraceInterval(), Mantle::TimeInterval::Second * 60);
    EXPECT_EQ(HalcyonCloud::Advanced::GeoIPRequestInterval(), Mantle::TimeInterval::Day * 30);
    EXPECT_EQ(HalcyonCloud::Advanced::BatchedPerfEventInterval(), Mantle::TimeInterval::Second * 30);
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty());
    EXPECT_EQ(HalcyonCloud::PushStyle(), PushDeliveryStyle::Prominently);
    EXPECT_FALSE(HalcyonCloud::IsReadyToUpload());
}

TEST_F(ClientConfigurationTest, ANewAssetHasTheDocumentedDefaults) {
    HalcyonCloud* asset = nullptr;
    ASSERT_TRUE(Mantle::Asset::TryCreate(asset));
    EXPECT_TRUE(asset->m_AutoInitialize);
    EXPECT_TRUE(asset->m_AutoLoadLogsFromDisk);
    EXPECT_TRUE(asset->m_AutoStartRuntimeUploading);
    EXPECT_FALSE(asset->m_OverrideApplicationEvents);
    EXPECT_EQ(asset->m_RuntimeUploadInterval, Mantle::TimeInterval::Second * 45);
    // The interval counts time, not frames, so the upload pace does not depend on the frame rate.
    EXPECT_FALSE(asset->m_RuntimeUploadInterval.TicksAreFrames());
    EXPECT_EQ(asset->m_MultitaskGraceInterval, Mantle::TimeInterval::Second * 60);
    EXPECT_EQ(asset->m_GeoIPRequestInterval, Mantle::TimeInterval::Day * 30);
    EXPECT_EQ(asset->m_BatchedPerfEventInterval, Mantle::TimeInterval::Second * 30);
    EXPECT_EQ(asset->m_LogQueueCapacity, 7);
    EXPECT_EQ(asset->m_Endpoints.Timeout, 0);
    EXPECT_EQ(asset->m_Endpoints.PostLog, "/analytics/sendRawData");
    // The editor has its own set of addresses; this one differs from the sendRawDataBatch path
    // that ForService builds.
    EXPECT_EQ(asset->m_EndpointsInEditor.PostLogBatch, "/analytics/sendBatchTest");
    EXPECT_EQ(asset->m_EndpointsEditorPolicy, HalcyonCloud::EditorPolicy::Pass);
    EXPECT_FALSE(asset->m_OnLogsSent.IsEnabled());
    EXPECT_EQ(HalcyonCloud::DataDirectory(), engine::DataFolder::persistent() + "/vireo");
}

}  // namespace
}  // namespace Larkspan::Vireo
