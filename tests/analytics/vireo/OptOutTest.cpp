/*
 * Checks against a loopback service that a player's opt-out silences the client, whether it is
 * stored before launch or made while the app runs. The launch without an opt-out is the
 * counterpart: it shows that the same steps do cause traffic, which gives the zero counts their
 * meaning. Each test calls Boot() itself, so the stored setting can be in place before the client
 * starts. Request counts are compared only after a settling wait, since a request still under way
 * would otherwise be missed.
 */
#include "analytics/vireo/HalcyonCloud.h"

#include <gtest/gtest.h>

#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "engine/settings/Settings.h"
#include "framework/privacy/PrivacyHelper.h"
#include "framework/save/SaveKeys.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Testing::VireoAppTest;

// The client as the app ships it against the loopback service, with the player's opt-out.
class OptOutTest : public VireoAppTest {
protected:
    bool BootOnSetUp() override { return false; }

    // Long past the upload and performance intervals, then until nothing is in flight, so that
    // any request the client started has reached the service.
    void SettleWithoutTraffic() {
        Seconds(100);
        ASSERT_TRUE(Until([] { return engine::WebRequest::inFlight() == 0; }, 100000));
    }
};

TEST_F(OptOutTest, AtLaunchCollectionNeverStartsAndTheBirthDateIsNotAsked) {
    engine::Settings::setInt(SaveKeys::IS_OPT_OUT, 1);
    Boot();
    EXPECT_TRUE(HalcyonCloud::IsCollectionDisabled());
    Focus(true);
    HalcyonCloud::LogEvent("level_start");
    HalcyonCloud::Advanced::TurnoverSession();
    Focus(false);
    Focus(true);
    SettleWithoutTraffic();
    EXPECT_EQ(server.requestCount(), 0u) << "no log, no key check, no birth date";
    EXPECT_TRUE(server.birthDateRequests().empty());
    // The client was never set up far enough to own a queue, so the event and the session turnover
    // above had nowhere to wait.
    EXPECT_EQ(HalcyonCloud::Queue(), nullptr);
    EXPECT_FALSE(HalcyonCloud::PerfEventBatcherKey().has_value());
    EXPECT_FALSE(HalcyonCloud::Advanced::IsInitialized());
    EXPECT_FALSE(engine::Files::exists(SessionMan::SerializedPath())) << "no session is kept either";
}

TEST_F(OptOutTest, WithoutTheOptOutTheSameLaunchIsCollected) {
    Boot();
    EXPECT_FALSE(HalcyonCloud::IsCollectionDisabled());
    Focus(true);
    ASSERT_TRUE(Until([&] { return server.logCount() >= 1 && server.birthDateRequests().size() == 1; }, 100000));
    EXPECT_EQ(Types(server.logs()).front(), "s");
}

TEST_F(OptOutTest, AnOptOutDuringTheRunEndsTheClientsOwnLogsAtOnce) {
    Boot();
    Focus(true);
    // Waiting for the first log to arrive empties the queue of it, so the size of 1 below is the
    // new event alone.
    ASSERT_TRUE(Until([&] { return server.logCount() == 1; }, 100000));
    ASSERT_TRUE(HalcyonCloud::PerfEventBatcherKey().has_value());
    HalcyonCloud::LogEvent("waiting_in_the_queue");
    ASSERT_EQ(HalcyonCloud::LogQueueLogs().size(), 1u);

    PrivacyHelper::Instance().SetIsOptOut(true);
    EXPECT_TRUE(HalcyonCloud::IsCollectionDisabled());
    EXPECT_TRUE(capture->contains("the player opted out"));
    EXPECT_FALSE(HalcyonCloud::PerfEventBatcherKey().has_value());
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty()) << "what waited is dropped, not sent";

    // Taken after the opt-out, so the launch's own requests are not counted. The calls that follow
    // try events, session turnover, disk and immediate sending, and a pause with return; none may
    // raise the number.
    const std::size_t before = server.requestCount();
    HalcyonCloud::LogEvent("after_opt_out");
    HalcyonCloud::Advanced::TurnoverSession();
    HalcyonCloud::Advanced::SendLogsToDisk(true);
    Focus(false);
    Seconds(120);  // past the grace: a return would start a new session
    Focus(true);
    HalcyonCloud::SendLogsNow(EgressFailurePolicy::OffloadToDisk);
    SettleWithoutTraffic();
    EXPECT_EQ(server.requestCount(), before) << "no session, perf or event log and no birth date after the opt-out";
    EXPECT_EQ(server.logCount(), 1u);
    EXPECT_EQ(server.birthDateRequests().size(), 1u) << "only the one of the launch";

    PrivacyHelper::Instance().SetIsOptOut(true);  // a second opt-out finds the client off already
    EXPECT_EQ(capture->count("the player opted out"), 1);
}

}  // namespace
}  // namespace Larkspan::Vireo
