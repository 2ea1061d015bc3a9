/*
 * Checks the recording attribution SDK: which instance a key yields, what is written to calls(),
 * and which impression texts are accepted. Instances are obtained per key, but calls() and
 * impressions() are static and gather what the instances do. A TestApp comes first in each test.
 * Recording happens at once, so no frame has to be stepped before reading the results.
 */
#include "engine/sdk/AttributionSdk.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

TEST(AttributionSdkTest, OneInstancePerKeyAndTheKeyIsNeverRecorded) {
    testing::TestApp app;
    auto first = AttributionSdk::getInstance("key-a");
    auto again = AttributionSdk::getInstance("key-a");
    auto other = AttributionSdk::getInstance("key-b");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(other->apiKey(), "key-b");
    EXPECT_EQ(AttributionSdk::instances().size(), 2u);
    // Both keys begin with "key-", so a single search for that prefix catches either of them in a
    // recorded call.
    for (const auto& call : AttributionSdk::calls()) EXPECT_EQ(call.find("key-"), std::string::npos) << call;
}

TEST(AttributionSdkTest, CallsAreRecordedInOrder) {
    testing::TestApp app;
    auto sdk = AttributionSdk::getInstance("k");
    sdk->optInOutUsingCmp();
    sdk->optOutGoogleDma();
    sdk->setAppStoreType(AttributionSdk::AppStoreType::Amazon);
    sdk->connect();
    sdk->sendEvent("level_complete_7");
    sdk->optOut();
    EXPECT_EQ(AttributionSdk::calls(), (std::vector<std::string>{"getInstance", "optInOutUsingCmp", "optOutGoogleDma",
                                                                 "setAppStoreType(amazon)", "connect",
                                                                 "sendEvent(level_complete_7)", "optOut"}));
}

TEST(AttributionSdkTest, ImpressionsAreReadAsJsonObjectsAndOthersRefused) {
    testing::TestApp app;
    LogCapture log;
    auto sdk = AttributionSdk::getInstance("k");
    sdk->eventAdImpressionFromMediationJson(R"({"revenue":0.25,"country":"US"})");
    // Valid JSON but an array, so it is refused just like the broken text after it. The two
    // together give the count of 2 in the log.
    sdk->eventAdImpressionFromJson("[1,2]");
    sdk->eventAdImpressionFromJson("{not json");
    const auto taken = AttributionSdk::impressions();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].form, AttributionSdk::ImpressionForm::Mediation);
    EXPECT_EQ(*taken[0].fields.asMap().get("country").ifText(), "US");
    EXPECT_EQ(log.count("no JSON object was refused"), 2);
    // A refused impression still leaves a call record, though it adds nothing to impressions().
    EXPECT_EQ(AttributionSdk::calls().back(), "impression(Generic,refused)");
}

TEST(AttributionSdkTest, ImpressionsFromAnotherThreadAreAllKept) {
    testing::TestApp app;
    auto sdk = AttributionSdk::getInstance("k");
    std::thread other([&] {
        // Runs alongside the sendEvent loop below, so both threads append to the shared record at
        // the same time.
        for (int i = 0; i < 200; ++i) sdk->eventAdImpressionFromJson(R"({"n":1})");
    });
    for (int i = 0; i < 200; ++i) sdk->sendEvent("e");
    // The join must come before the counts are read, or the other thread could still be adding
    // entries.
    other.join();
    EXPECT_EQ(AttributionSdk::impressions().size(), 200u);
    // 401 is 1 getInstance, 200 impressions and 200 sent events.
    EXPECT_EQ(AttributionSdk::calls().size(), 401u);
}

}  // namespace
}  // namespace engine
