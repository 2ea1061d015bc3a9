/*
 * Checks how GitStamp answers questions about the project, its packages and its builder from a
 * JSON resource. Each test places its own stamp in the engine's resources, or leaves it out, then
 * queries. The resource outlives a single query and belongs to no fixture object, so it is removed
 * after each test.
 */
#include "mantle/Static/GitStamp.h"

#include <gtest/gtest.h>

#include "engine/io/Resources.h"
#include "engine/testing/TestApp.h"
#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle {
namespace {

class GitStampTest : public ::testing::Test {
protected:
    void TearDown() override { engine::Resources::remove(GitStamp::JsonResource); }
    // The members are already built here, so the console is made while the app is alive. A failed
    // assertion in SetUp also skips the test body.
    void SetUp() override {
        MConsole* made = nullptr;
        ASSERT_TRUE(MConsole::TryGuarantee(made));
    }
    engine::testing::TestApp app;
    engine::LogCapture capture;
};

TEST_F(GitStampTest, WithoutAStampEveryAnswerIsEmptyAndTheResourceIsLookedForAgain) {
    EXPECT_EQ(GitStamp::ProjectState(), GitStamp::RepoState::None);
    EXPECT_EQ(GitStamp::BuildMasterName(), "");
    EXPECT_FALSE(GitStamp::IsGitControlledProject());

    // Added after the empty answers above, with no reset between, to prove that a missing stamp
    // isn't remembered. The builder's entry reuses Path for the name and URL for the e-mail
    // address.
    engine::Resources::add(GitStamp::JsonResource,
                           R"({"com.larkspan.game":{"Path":"game","URL":"u","Hash":"abc","RefName":"main","Version":"1.2.aab"},)"
                           R"("whoami":{"Path":"Ada","URL":"ada@example.org"}})");
    EXPECT_TRUE(GitStamp::IsGitControlledProject());
    EXPECT_EQ(GitStamp::ProjectState().Version, "1.2.aab");
    EXPECT_EQ(GitStamp::BuildMasterName(), "Ada");
    EXPECT_EQ(GitStamp::BuildMasterEmail(), "ada@example.org");
    EXPECT_EQ(GitStamp::VireoState(), GitStamp::RepoState::None);
}

TEST_F(GitStampTest, FallsBackToAlternativeIdsAndComparesData) {
    engine::Resources::add(GitStamp::JsonResource, R"({"com.larkspan.mantle-arcade":{"Hash":"m1"}})");
    EXPECT_EQ(GitStamp::MantleState().Hash, "m1");
    GitStamp::Data same = {{"com.larkspan.mantle-arcade", {"", "", "m1", "", ""}}};
    EXPECT_TRUE(GitStamp::DataEqual(same));
    // An extra key makes the data unequal even though its state is empty.
    same["other"] = {};
    EXPECT_FALSE(GitStamp::DataEqual(same));
    // Replaces the loaded data directly, while the resource still says m1. The main id is now
    // present, so no alternative is needed.
    GitStamp::SetData({{"com.larkspan.mantle", {"p", "", "m2", "", ""}}});
    EXPECT_EQ(GitStamp::MantleState().Hash, "m2");
}

TEST_F(GitStampTest, AStampThatIsNotJsonWarnsAndActsEmpty) {
    engine::Resources::add(GitStamp::JsonResource, "not json");
    EXPECT_EQ(GitStamp::MantleState(), GitStamp::RepoState::None);
    // Counts accumulate over the whole test, so the second query raises this to two.
    EXPECT_EQ(capture.count("[GitStamp] wasn't able to read git data file from Resources/Generated"), 1);
    EXPECT_FALSE(GitStamp::IsGitControlledProject());
    EXPECT_EQ(capture.count("wasn't able to read git data file"), 2);  // once per read attempt
}

}  // namespace
}  // namespace Larkspan::Mantle
