/*
 * Checks the saved-game service from sign-in to stored data. The usual path is authenticate, open
 * a name to get a handle, read or commit through that handle, and open again after a commit has
 * closed it. Answers arrive through callbacks on a later frame, so the fixture's helpers make the
 * request, step the app once and return what the callback delivered. Saved games live in a file
 * that outlasts a restart, while the sign-in and the call record do not. Scripted statuses and
 * conflicts steer the failure cases.
 */
#include "engine/sdk/GamesService.h"

#include "engine/http/WebRequest.h"
#include "engine/io/Files.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Copies the characters one to one, so textOf gives back the same string, and an empty string
// becomes an empty vector.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct GamesServiceTest : ::testing::Test {
    testing::TestApp app;

    // Passes an empty callback because tests using this helper need just the resulting state. The
    // step is required: the answer comes with the next frame, and an open made while signed out is
    // answered with AuthenticationError.
    void signIn() {
        GamesService::authenticate({});
        app.step();
    }
    // Opens the saved game and waits for the answer.
    std::pair<SavedGameRequestStatus, SavedGameHandle> open(
        const std::string& name, ConflictResolutionStrategy strategy = ConflictResolutionStrategy::UseLongestPlaytime,
        DataSource source = DataSource::ReadCacheOrNetwork) {
        // Stays empty until the callback runs, which lets the helper tell "no answer yet" from any
        // status.
        std::optional<std::pair<SavedGameRequestStatus, SavedGameHandle>> answer;
        GamesService::openWithAutomaticConflictResolution(
            name, source, strategy, [&](SavedGameRequestStatus s, SavedGameHandle h) { answer.emplace(s, h); });
        EXPECT_FALSE(answer) << "answers come on a later frame";
        app.step();
        // If one step brought no answer, the caller gets InternalError and a default handle, so a
        // test expecting another status fails by comparison instead of by an exception.
        return answer.value_or(std::pair{SavedGameRequestStatus::InternalError, SavedGameHandle()});
    }
    // Unlike open, this has no fallback: value() throws std::bad_optional_access if the callback
    // has not run within the single step, and the test fails there.
    std::pair<SavedGameRequestStatus, std::string> read(const SavedGameHandle& game) {
        std::optional<std::pair<SavedGameRequestStatus, std::string>> answer;
        GamesService::readBinaryData(game, [&](SavedGameRequestStatus s, std::vector<std::uint8_t> b) { answer.emplace(s, textOf(b)); });
        app.step();
        return answer.value();
    }
    // Returns the handle passed to the callback, which after a successful commit is closed but
    // carries the new description, played time and modification date. To go on working with the
    // game, a test has to open it again.
    std::pair<SavedGameRequestStatus, SavedGameHandle> commit(const SavedGameHandle& game, const std::string& data,
                                                              double played, const std::string& description) {
        std::optional<std::pair<SavedGameRequestStatus, SavedGameHandle>> answer;
        GamesService::commitUpdate(game, SavedGameMetadataUpdate().withUpdatedPlayedTime(played).withUpdatedDescription(description),
                                   bytesOf(data), [&](SavedGameRequestStatus s, SavedGameHandle h) { answer.emplace(s, h); });
        app.step();
        return answer.value();
    }
};

TEST_F(GamesServiceTest, SignInAnswersOnTheNextFrameWithTheScriptedStatus) {
    // The order matters, as the passes share one app: Success comes first, so the Canceled pass
    // also proves that a failed sign-in ends the earlier one.
    for (SignInStatus scripted : {SignInStatus::Success, SignInStatus::Canceled, SignInStatus::NotAvailable}) {
        GamesService::script().signIn = scripted;
        std::vector<SignInStatus> answers;
        GamesService::authenticate([&](SignInStatus s) { answers.push_back(s); });
        EXPECT_TRUE(answers.empty());
        app.step();
        EXPECT_EQ(answers, std::vector<SignInStatus>{scripted});
        EXPECT_EQ(GamesService::isAuthenticated(), scripted == SignInStatus::Success);
    }
    EXPECT_STREQ(statusName(SavedGameRequestStatus::BadInputError), "BadInputError");
    EXPECT_STREQ(statusName(SignInStatus::NotAvailable), "NotAvailable");
}

TEST_F(GamesServiceTest, ACommittedGameIsReadBackAfterARestartFromTheDataFolder) {
    // Fixes the clock so that the commit is stamped with a known date. The year 2025 is checked
    // after the restart.
    app.clock().setUtcNow(DateTime::parse("2025-03-01 10:00:00").value().toTimePoint());
    signIn();
    auto [status, game] = open("GameSave");
    ASSERT_EQ(status, SavedGameRequestStatus::Success);
    ASSERT_TRUE(game && game->isOpen);
    EXPECT_EQ(read(game), std::pair(SavedGameRequestStatus::Success, std::string())) << "a new game holds nothing";
    auto [committed, closed] = commit(game, R"({"level":4})", 90.5, "Saved gameat now");
    ASSERT_EQ(committed, SavedGameRequestStatus::Success);
    EXPECT_FALSE(closed->isOpen);
    EXPECT_EQ(closed->totalTimePlayedSeconds, 90.5);
    EXPECT_EQ(read(game).first, SavedGameRequestStatus::BadInputError) << "a commit closes the handle";
    // This refused commit must not touch the store either: the text read after the restart is
    // still the level 4 one and not "again".
    EXPECT_EQ(commit(game, "again", 1, "x").first, SavedGameRequestStatus::BadInputError);
    EXPECT_TRUE(Files::exists(GamesService::storagePath()));

    app.restart();
    EXPECT_FALSE(GamesService::isAuthenticated());
    EXPECT_EQ(open("GameSave").first, SavedGameRequestStatus::AuthenticationError);
    signIn();
    auto [again, reopened] = open("GameSave");
    ASSERT_EQ(again, SavedGameRequestStatus::Success);
    EXPECT_EQ(reopened->description, "Saved gameat now");
    // Compared in milliseconds, the precision that the date must keep on its way through the file.
    EXPECT_EQ(reopened->lastModified.toUnixMilliseconds(), closed->lastModified.toUnixMilliseconds());
    EXPECT_EQ(reopened->lastModified.year(), 2025);
    EXPECT_EQ(read(reopened).second, R"({"level":4})");
    // The first entry is the open refused for lack of sign-in, so refused requests are recorded
    // too. Calls made before the restart are absent.
    EXPECT_EQ(GamesService::calls(), (std::vector<std::string>{"open(GameSave,ReadCacheOrNetwork,UseLongestPlaytime)",
                                                               "authenticate",
                                                               "open(GameSave,ReadCacheOrNetwork,UseLongestPlaytime)",
                                                               "read(GameSave)"}))
        << "the record starts again with the process";
}

TEST_F(GamesServiceTest, ScriptedFailuresAndBadInputAnswerWithTheirStatus) {
    signIn();
    EXPECT_EQ(open("").first, SavedGameRequestStatus::BadInputError);
    EXPECT_EQ(open("Game Save").first, SavedGameRequestStatus::BadInputError);
    // All letters, so nothing but the length of 101 can be the reason for the refusal.
    EXPECT_EQ(open(std::string(101, 'a')).first, SavedGameRequestStatus::BadInputError);
    // Being offline matters by data source: ReadNetworkOnly times out, whereas the helper's
    // default, ReadCacheOrNetwork, still succeeds.
    Internet::setReachability(Reachability::NotReachable);
    EXPECT_EQ(open("GameSave", ConflictResolutionStrategy::UseLongestPlaytime, DataSource::ReadNetworkOnly).first,
              SavedGameRequestStatus::TimeoutError);
    EXPECT_EQ(open("GameSave").first, SavedGameRequestStatus::Success) << "the cache answers offline";

    GamesService::script().open = SavedGameRequestStatus::InternalError;
    EXPECT_EQ(open("GameSave").first, SavedGameRequestStatus::InternalError);
    // Set back to Success because the read and commit failures below need a real open handle to
    // act on.
    GamesService::script().open = SavedGameRequestStatus::Success;
    auto game = open("GameSave").second;
    GamesService::script().read = SavedGameRequestStatus::TimeoutError;
    EXPECT_EQ(read(game).first, SavedGameRequestStatus::TimeoutError);
    GamesService::script().commit = SavedGameRequestStatus::AuthenticationError;
    EXPECT_EQ(commit(game, "x", 1, "d").first, SavedGameRequestStatus::AuthenticationError);
    // The name has been opened successfully by now, yet nothing is stored: opening a new game does
    // not create an entry, and neither does a failed commit.
    EXPECT_FALSE(GamesService::stored("GameSave")) << "nothing was stored";
}

TEST_F(GamesServiceTest, AnOpenSettlesAConflictByItsStrategy) {
    // Describes the conflicting copy. Its rival, the stored copy, is the same in each pass: 100
    // seconds played and saved on 2025-01-01.
    struct Case {
        ConflictResolutionStrategy strategy;
        double otherPlayed;
        const char* otherModified;
        const char* kept;
    };
    // Playtime and date are set against each other to show which one decides. In row one 500 beats
    // 100 although the copy is older; in row two 50 loses although it is newer. Row three has the
    // same figures as row two, but the date wins. In row four the other copy leads on both counts
    // and UseOriginal still keeps the stored one.
    const Case cases[] = {
        {ConflictResolutionStrategy::UseLongestPlaytime, 500, "2020-01-01 00:00:00", "other"},
        {ConflictResolutionStrategy::UseLongestPlaytime, 50, "2030-01-01 00:00:00", "stored"},
        {ConflictResolutionStrategy::UseMostRecentlySaved, 50, "2030-01-01 00:00:00", "other"},
        {ConflictResolutionStrategy::UseOriginal, 500, "2030-01-01 00:00:00", "stored"},
    };
    signIn();
    for (const Case& c : cases) {
        // Overwrites the winner left by the previous pass, so each case starts from the same
        // stored copy.
        GamesService::store("GameSave", {bytesOf("stored"), 100, "mine", DateTime::parse("2025-01-01 00:00:00").value()});
        GamesService::scriptConflict("GameSave", {bytesOf("other"), c.otherPlayed, "theirs", DateTime::parse(c.otherModified).value()});
        auto game = open("GameSave", c.strategy).second;
        EXPECT_EQ(read(game).second, c.kept) << strategyName(c.strategy) << " " << c.otherPlayed;
        EXPECT_EQ(textOf(GamesService::stored("GameSave")->data), c.kept) << "the winner is what the store keeps";
        EXPECT_EQ(read(open("GameSave", c.strategy).second).second, c.kept) << "the conflict is settled once";
    }
}

TEST_F(GamesServiceTest, AnUnreadableStoreCountsAsEmpty) {
    // The folder has to be there before the bad file can be written into it.
    ASSERT_TRUE(Files::createDirectories(Files::parentOf(GamesService::storagePath())));
    ASSERT_TRUE(Files::writeText(GamesService::storagePath(), "{not json"));
    // Asked before sign-in: looking into the store directly needs no authentication, and the
    // broken text reads as no entry instead of raising an error.
    EXPECT_FALSE(GamesService::stored("GameSave"));
    signIn();
    auto game = open("GameSave").second;
    EXPECT_EQ(read(game).second, "");
    // The commit must get past the broken file and store the new game, so a damaged store does not
    // block later saves.
    EXPECT_EQ(commit(game, "fresh", 2, "d").first, SavedGameRequestStatus::Success);
    EXPECT_EQ(textOf(GamesService::stored("GameSave")->data), "fresh");
}

}  // namespace
}  // namespace engine
