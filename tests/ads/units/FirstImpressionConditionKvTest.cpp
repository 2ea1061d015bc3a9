/*
 * Checks a condition built from JSON metadata and a callable that supplies the current impression
 * count. Metadata that is no JSON object yields no condition at all, while an object without a
 * usable threshold yields one that is never satisfied.
 */
#include "ads/units/FirstImpressionConditionKv.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

namespace Larkspan::Ads {
namespace {

TEST(FirstImpressionConditionKv, SatisfiedWhileTheCountIsBelowTheThreshold) {
    int count = 0;
    // The callable is asked again on each check, so changing the captured variable is enough: with
    // threshold 2, counts 0 and 1 pass, 2 and 7 do not.
    auto condition = FirstImpressionConditionKv::Create([&] { return count; }, R"({"_impressionCount":2})");
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->Data().ImpressionCount(), 2);
    EXPECT_TRUE(condition->IsSatisfied());
    count = 1;
    EXPECT_TRUE(condition->IsSatisfied());
    count = 2;
    EXPECT_FALSE(condition->IsSatisfied());
    count = 7;
    EXPECT_FALSE(condition->IsSatisfied());
}

TEST(FirstImpressionConditionKv, AMissingOrNonPositiveThresholdIsNeverSatisfied) {
    // The count stays at 0, which any positive threshold would accept. The last value does not fit
    // a 32-bit int and is treated like a missing one.
    for (const char* metadata : {"{}", R"({"_impressionCount":0})", R"({"_impressionCount":-3})",
                                 R"({"_impressionCount":"2"})", R"({"_impressionCount":99999999999})"}) {
        auto condition = FirstImpressionConditionKv::Create([] { return 0; }, metadata);
        ASSERT_TRUE(condition) << metadata;
        EXPECT_FALSE(condition->IsSatisfied()) << metadata;
    }
}

TEST(FirstImpressionConditionKv, TextThatIsNoObjectMakesNoCondition) {
    engine::testing::TestApp app;
    engine::LogCapture log;
    for (const char* metadata : {"", "2", "[1]", "{broken"})
        EXPECT_EQ(FirstImpressionConditionKv::Create([] { return 0; }, metadata), nullptr) << metadata;
    EXPECT_EQ(log.count("the FIRST_IMPRESSION condition does not read"), 4);
}

}  // namespace
}  // namespace Larkspan::Ads
