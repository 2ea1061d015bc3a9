/*
 * Checks how PrivacyHelper turns a stored integer into the opt-out flag, when it writes that
 * integer to disk, and when it posts OnOptOutEvent. The fixture registers a counting listener
 * before each test body runs, so the tests can tell a silent call from one that posts. The event
 * is expected inside SetIsOptOut itself, with the new value already readable, since no frame is
 * run between the call and the checks.
 */
#include "framework/privacy/PrivacyHelper.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveKeys.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

struct PrivacyHelperTest : ::testing::Test {
    engine::testing::TestApp app;
    int posted = 0;
    // Only the address is passed on, not the value; the extra listener further down has the same
    // owner and a tag of its own.
    static inline const char kTag = 0;
    PrivacyHelperTest() { EventCenter::RegisterEvent<OnOptOutEvent>(EventCallback(this, &kTag, [this] { ++posted; })); }
};

TEST_F(PrivacyHelperTest, TheStoredIntReadsAsTheFlag) {
    struct Case {
        const char* what;
        int stored;  // -1: no key
        bool optedOut;
    };
    const Case cases[] = {{"fresh install", -1, false}, {"zero", 0, false}, {"one", 1, true}, {"two", 2, true}, {"negative", -3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Settings::deleteKey(SaveKeys::IS_OPT_OUT);
        // -1 leaves the key deleted, which is why the negative case uses -3.
        if (c.stored != -1) engine::Settings::setInt(SaveKeys::IS_OPT_OUT, c.stored);
        EXPECT_EQ(PrivacyHelper::Instance().IsOptOut(), c.optedOut);
    }
    EXPECT_EQ(posted, 0) << "reading posts nothing";
}

TEST_F(PrivacyHelperTest, EveryWriteOfTrueIsStoredOnDiskAndPostsTheEvent) {
    PrivacyHelper::Instance().SetIsOptOut(true);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::IS_OPT_OUT, -1), 1);
    const std::string file = engine::DataFolder::persistent() + "/" + engine::Settings::kFileName;
    ASSERT_TRUE(engine::Files::exists(file)) << "written at once, not at the next save";
    EXPECT_NE(engine::Files::readText(file).value.find(SaveKeys::IS_OPT_OUT), std::string::npos);

    PrivacyHelper::Instance().SetIsOptOut(true);
    EXPECT_EQ(posted, 2) << "an opt-out already set is posted again";

    PrivacyHelper::Instance().SetIsOptOut(false);
    EXPECT_EQ(posted, 2) << "clearing posts nothing";
    EXPECT_EQ(engine::Settings::getInt(SaveKeys::IS_OPT_OUT, -1), 0);
    EXPECT_FALSE(PrivacyHelper::Instance().IsOptOut());
}

TEST_F(PrivacyHelperTest, ListenersSeeTheFlagAlreadySet) {
    // Stays false unless the listener both runs and reads true.
    bool seen = false;
    static const char kSeenTag = 0;
    EventCenter::RegisterEvent<OnOptOutEvent>(
        EventCallback(this, &kSeenTag, [&seen] { seen = PrivacyHelper::Instance().IsOptOut(); }));
    PrivacyHelper::Instance().SetIsOptOut(true);
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace Larkspan
