/*
 * Checks that assertions log a message in development builds and do nothing in release builds,
 * using tables of small closures run under both settings. With raising switched off, a failed
 * check writes an assert entry and returns, and Reports() reads these entries back from the
 * captured log. Guards also return whether they failed, so a caller can leave early. The last test
 * switches raising on and expects exceptions instead.
 */
#include "mantle/Static/MAssert.h"

#include <functional>
#include <string>
#include <vector>

#include "mantle/Types/AssertionException.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

class MAssertTest : public Testing::ConsoleFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, so that its fresh console state cannot undo the policy set
        // on the next line.
        ConsoleFixture::SetUp();
        MConsole::SetRaiseExceptions(false);
    }
    // The assertion lines written so far, without the header.
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        // The prefix is cut off by length and not compared. A message shorter than the header
        // would make substr throw, so this text must keep the length of the console's real header.
        const std::string header = "[MConsole] Assertion failed! ";
        for (const auto& e : capture.entries())
            if (e.level == engine::LogLevel::Assert) out.push_back(e.message.substr(header.size()));
        return out;
    }
};

TEST_F(MAssertTest, ChecksReportTheFirstFailureOnlyInDevelopmentBuilds) {
    int x = 0;
    std::vector<int> empty, full{1};
    ConsoleContext alive;
    alive.Identity = &x;
    alive.Alive = true;
    // The copy keeps its non-null Identity and differs just in Alive. Exists must therefore look
    // at the flag, since a null check alone would pass this context.
    ConsoleContext destroyed = alive;
    destroyed.Alive = false;

    struct Case {
        const char* name;
        std::function<void()> check;
        std::vector<std::string> expected;
    };
    // Positions are counted from 1. In {true, false, false} the first failure is at index 1 and is
    // reported as parameter 2 of 3, while the second failure is not reported.
    const std::string p2of3 = "Parameter #2 (of 3): ";
    // The closures that capture do so by reference, so the locals above must outlive the loop that
    // runs them. A null list of contexts passes like an empty one, whereas a null collection fails
    // NotEmpty.
    const std::vector<Case> cases = {
        {"true passes", [] { MAssert::True(true); }, {}},
        {"true fails", [] { MAssert::True(false); }, {MAssert::FAIL_BOOL_F}},
        {"true own message", [] { MAssert::True(false, "mine"); }, {"mine"}},
        {"false fails", [] { MAssert::False(true); }, {MAssert::FAIL_BOOL_T}},
        {"all true reports first", [] { MAssert::AllTrue({true, false, false}); }, {p2of3 + MAssert::FAIL_BOOL_F}},
        {"all false", [] { MAssert::AllFalse({false, true, true}); }, {p2of3 + MAssert::FAIL_BOOL_T}},
        {"not null", [] { MAssert::NotNull(std::shared_ptr<int>()); }, {MAssert::FAIL_NULL_T}},
        {"not null passes", [&] { MAssert::NotNull(&x); }, {}},
        {"all not null", [&] { MAssert::AllNotNull({&x, nullptr, nullptr}); }, {p2of3 + MAssert::FAIL_NULL_T}},
        {"exists destroyed", [&] { MAssert::Exists(destroyed); }, {MAssert::FAIL_NULL_T}},
        {"exists alive", [&] { MAssert::Exists(alive); }, {}},
        {"all exist empty list", [] { MAssert::AllExist({}); }, {}},
        {"all exist missing list", [] { MAssert::AllExist(nullptr); }, {}},
        {"all exist", [&] { MAssert::AllExist({alive, destroyed, alive}); }, {p2of3 + MAssert::FAIL_NULL_T}},
        {"null collection is empty", [] { MAssert::NotEmpty<std::vector<int>>(nullptr); }, {MAssert::FAIL_EMPTY_T}},
        {"empty collection", [&] { MAssert::NotEmpty(&empty, "nothing"); }, {"nothing"}},
        {"all not empty", [&] { MAssert::AllNotEmpty<std::vector<int>>({&full, &empty, nullptr}); },
         {p2of3 + MAssert::FAIL_EMPTY_T}},
    };
    for (bool development : {true, false}) {
        // The build kind is a global switch. The same cases run under both values, and in release
        // the expected list is empty whatever the case says.
        engine::Log::setDevelopmentBuild(development);
        for (const auto& tc : cases) {
            // Clearing before the check ties the reports to this one case. Otherwise earlier
            // failures would be counted again.
            capture.clear();
            tc.check();
            EXPECT_EQ(Reports(), development ? tc.expected : std::vector<std::string>{})
                << tc.name << (development ? " (development)" : " (release)");
        }
    }
}

TEST_F(MAssertTest, GuardsAnswerTrueOnFailureOnlyInDevelopmentBuilds) {
    struct Case {
        const char* name;
        // True means that the check failed, so calling code can write "if (Fails(...)) return;".
        // In a release build the answer is false even for a bad value, and the code after such a
        // guard runs with it.
        std::function<bool()> guard;
        bool failsInDevelopment;
    };
    int x = 0;
    const std::vector<Case> cases = {
        {"holds", [] { return MAssert::Fails(true, "never"); }, false},
        {"fails", [] { return MAssert::Fails(false, "bad type"); }, true},
        {"null check", [] { return MAssert::FailsNullCheck(static_cast<int*>(nullptr)); }, true},
        {"null check passes", [&] { return MAssert::FailsNullCheck(&x, "x"); }, false},
        {"null checks", [&] { return MAssert::FailsNullChecks({&x, nullptr}); }, true},
    };
    for (bool development : {true, false}) {
        engine::Log::setDevelopmentBuild(development);
        for (const auto& tc : cases) {
            capture.clear();
            EXPECT_EQ(tc.guard(), development && tc.failsInDevelopment) << tc.name;
            // A failing guard logs exactly one line and a passing one none. && binds tighter than
            // ?:, so both conditions together choose between 1 and 0.
            EXPECT_EQ(Reports().size(), development && tc.failsInDevelopment ? 1u : 0u) << tc.name;
        }
    }
}

TEST_F(MAssertTest, RaisingPolicyThrowsFromTheCheck) {
    MConsole::SetRaiseExceptions(true);
    EXPECT_THROW(MAssert::True(false), AssertionException);
    // The exception leaves the guard before it can return, so there is no result to use here.
    EXPECT_THROW((void)MAssert::Fails(false, "stop"), AssertionException);
    // Raising stays switched on, but a release build skips the check itself. Nothing is thrown and
    // the guard answers false.
    engine::Log::setDevelopmentBuild(false);
    EXPECT_NO_THROW(MAssert::True(false));
    EXPECT_FALSE(MAssert::Fails(false, "stop"));
}

}  // namespace
}  // namespace Larkspan::Mantle
