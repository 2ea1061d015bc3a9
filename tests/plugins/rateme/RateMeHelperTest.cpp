/*
 * Checks after which wins the player is asked for a rating. Each test prepares the saved state or
 * the remote configuration, then counts wins and records the answer after each as a string, where
 * index i belongs to win i + 1. The first question comes at an initial count and the next ones at
 * a fixed interval, and a rating or a refusal silences them.
 */
#include "plugins/rateme/RateMeHelper.h"

#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/save/SaveKeys.h"
#include "framework/util/ApplicationInfo.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

struct RateMeHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    RateMeHelperTest() { testing::UseEnvironment(); }
    // The answer after each of `wins` counted wins, as a string of 0 and 1.
    std::string Answers(int wins) {
        std::string answers;
        for (int i = 0; i < wins; ++i) {
            // The win is counted before the question, so the first character already belongs to
            // count 1.
            RateMeHelper::Instance().AddRateMeCounter();
            answers += RateMeHelper::Instance().ShouldShowRateMe() ? '1' : '0';
        }
        return answers;
    }
};

TEST_F(RateMeHelperTest, AsksAtTheInitialCountThenEveryInterval) {
    const std::string answers = Answers(70);
    for (int count = 1; count <= 70; ++count)
        EXPECT_EQ(answers[count - 1] == '1', count == 10 || count == 40 || count == 70) << "count " << count;
}

TEST_F(RateMeHelperTest, UpdatedPlayersCountFromTheirOwnInitial) {
    // A stored version that differs from the running one marks an update. The old count of 12 and
    // the old rating are then dropped.
    engine::Settings::setString(SaveKeys::LAST_RATE_ME_VERSION, "0.0.1");
    engine::Settings::setInt(SaveKeys::RATE_ME_COUNTER, 12);
    SaveDataHelper::Instance().SetBool(RateMeHelper::HAS_RATED, true);
    ASSERT_NE(ApplicationInfo::Version(), "0.0.1");
    EXPECT_TRUE(RateMeHelper::Instance().IsUpdateUser());
    EXPECT_EQ(RateMeHelper::Instance().RateMeCounter(), 0) << "an update starts the count again";
    EXPECT_FALSE(RateMeHelper::Instance().HasRated());
    const std::string answers = Answers(35);
    // Index 4 is the fifth win and index 34 the thirty-fifth, so an updated player starts at 5 and
    // keeps the interval of 30.
    EXPECT_EQ(answers.find('1'), 4u);
    EXPECT_EQ(answers.rfind('1'), 34u);
}

TEST_F(RateMeHelperTest, NeverAsksAgainOnceRatedOrRefused) {
    // Nine wins stop one short of the first question. The 40 after the refusal would pass the
    // counts 10 and 40 if it were ignored.
    Answers(9);
    RateMeHelper::Instance().OnReject();
    EXPECT_EQ(Answers(40).find('1'), std::string::npos);
    RateMeHelper::Instance().ResetRateMe();
    // The refusal is cleared by hand, so that the silence that follows comes from the rating flag
    // alone.
    SaveDataHelper::Instance().SetBool(RateMeHelper::RATE_ME_REJECTED, false);
    SaveDataHelper::Instance().SetBool(RateMeHelper::HAS_RATED, true);
    EXPECT_EQ(Answers(40).find('1'), std::string::npos);
}

}  // namespace
}  // namespace Larkspan

namespace Larkspan {
namespace {

TEST_F(RateMeHelperTest, AThresholdOfZeroInTheFlightKeepsTheDefault) {
    engine::Resources::add(
        "flight",
        R"({"status":"ok","timestamp":1700000000,"result":{"flight":1,"lastUpdateHash":"h","summaryData":[)"
        R"({"dataType":"GameConfig","dataValue":"pk_id=rateMeInitial;value=3;"},)"
        R"({"dataType":"GameConfig","dataValue":"pk_id=rateMeInterval;value=0;"}]}})");
    EXPECT_EQ(RateMeHelper::Instance().RateMeInitial(), 3);
    EXPECT_EQ(RateMeHelper::Instance().RateMeInterval(), RateMeHelper::DEFAULT_INTERVAL);
    const std::string answers = Answers(33);
    // The first question is at win 3 and the last at win 33: the configured initial count applies,
    // while the interval of 0 gives way to the default.
    EXPECT_EQ(answers.find('1'), 2u);
    EXPECT_EQ(answers.rfind('1'), 32u);
}

}  // namespace
}  // namespace Larkspan
