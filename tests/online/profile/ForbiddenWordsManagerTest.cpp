/*
 * Checks how a table of words becomes a pattern and how names are masked with it. A word list is
 * written as table rows and parsed into the shared manager, replacing the words from before;
 * filtering then puts a star over each matched character and keeps the spaces between. Names are
 * compared with look-alike digits and signs read as letters, while the result is cut from the name
 * as typed.
 */
#include "online/profile/ForbiddenWordsManager.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "engine/text/Utf16.h"
#include "framework/flight/FlightTableData.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

struct Word {
    std::string word;
    bool entire = false;
    bool multiplayerOnly = false;
};

struct ForbiddenWordsManagerTest : ::testing::Test {
    engine::testing::TestApp app;
    ForbiddenWordsManagerTest() { testing::UseEnvironment(); }

    ForbiddenWordsManager& Build(const std::vector<Word>& words) {
        FlightTableData table("ForbiddenWords", "pk_id");
        int id = 0;
        // Ids count up from 1, so rows keep distinct keys even when two words are equal.
        for (const Word& w : words)
            table.AddData("pk_id=" + std::to_string(++id) + ";word=" + w.word + ";isEntireWord=" +
                          (w.entire ? "true" : "false") + ";isForbiddenInMultiplayerOnly=" +
                          (w.multiplayerOnly ? "true" : "false") + ";");
        ForbiddenWordsManager& manager = ForbiddenWordsManager::Instance();
        manager.Parse(&table);
        return manager;
    }
};

TEST_F(ForbiddenWordsManagerTest, ALetterMayRepeatAndBeSpacedOut) {
    ForbiddenWordsManager& manager = Build({{"bad"}, {"ok"}});
    // A letter is followed by a class of itself and whitespace, so "baaad" and "b a d" both match
    // "bad".
    EXPECT_EQ(manager.LocalPattern(), R"((b[b\s]*a[a\s]*d[d\s]*)|(o[o\s]*k[k\s]*))");
    // A doubled letter needs at least two in the name: "bood" catches "boood" but leaves "bod"
    // alone.
    EXPECT_EQ(Build({{"bood"}}).LocalPattern(), R"((b[b\s]*o{2,}[o\s]*d[d\s]*))");
}

TEST_F(ForbiddenWordsManagerTest, FiltersNames) {
    ForbiddenWordsManager& manager = Build({{"bad"}, {"cat", true}, {"dog", false, true}});
    struct Case {
        const char* name;
        const char* filtered;
    };
    // "xbaadx" gets four stars because the repeated a belongs to the match. "cat" counts as an
    // entire word, so "concat" passes. In "B@D!" the last sign reads as i, lies outside the match
    // and comes back as typed.
    const Case cases[] = {
        {"b4d", "***"},          {"Bad", "***"},         {"b a d", "* * *"},   {"bid", "bid"},
        {"xbaadx", "x****x"},    {"cat", "***"},         {"c a t", "* * *"},   {"concat", "concat"},
        {"dog", "dog"},          {"Ann", "Ann"},         {"", ""},             {"B@D!", "***!"},
    };
    for (const Case& c : cases) EXPECT_EQ(manager.FilterWord(c.name, false, false), c.filtered) << c.name;
    EXPECT_EQ(manager.FilterWord("dog", true, false), "***") << "the multiplayer filter has every word";
}

TEST_F(ForbiddenWordsManagerTest, TheStrongOptionDropsSignsAndDigitsAround) {
    ForbiddenWordsManager& manager = Build({{"bad"}});
    EXPECT_EQ(manager.FilterWord("b4d#9x\xC2\xA9", false, true), "***x");
}

TEST_F(ForbiddenWordsManagerTest, ARemoteWordIsMatchedAsTextNeverAsAPattern) {
    struct Case {
        const char* word;
        const char* name;
        const char* filtered;
    };
    // Signs with a meaning in regular expressions must stand for themselves. Taken as a pattern,
    // "(a+)+$" could backtrack exponentially over the long run of a before the final sign.
    const Case cases[] = {
        {"a.c", "abc", "abc"},
        {"a.c", "a.c", "***"},
        {".*", "Ann", "Ann"},
        {"(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa!"},
        {"[", "a[b", "a*b"},
        {"\\", "a\\b", "a*b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Capturing starts before Build, so messages logged while the table is parsed are seen
        // too.
        engine::LogCapture log;
        ForbiddenWordsManager& manager = Build({{c.word}});
        EXPECT_TRUE(manager.IsInit());
        EXPECT_EQ(manager.FilterWord(c.name, false, false), c.filtered);
        EXPECT_FALSE(log.contains("does not build"));
    }
}

TEST_F(ForbiddenWordsManagerTest, WithoutATableOrWordsEveryNamePasses) {
    ForbiddenWordsManager& manager = ForbiddenWordsManager::Instance();
    manager.Parse(nullptr);
    EXPECT_FALSE(manager.IsInit());
    EXPECT_EQ(manager.FilterWord("bad", false, false), "bad");
    // A table whose one word is empty still counts as initialised, but must not mask anything.
    Build({{""}});
    EXPECT_TRUE(manager.IsInit());
    EXPECT_EQ(manager.FilterWord("bad", false, false), "bad");
}

TEST_F(ForbiddenWordsManagerTest, Substitutions) {
    // Replacement is one for one, 13 UTF-16 units in and 13 out, so positions still line up with
    // the name. The digits 2, 5, 7 and 9 have no letter and stay.
    EXPECT_EQ(engine::fromUtf16(ForbiddenWordsManager::ConvertNumbersToLettersInWord(engine::toUtf16("0134@6$\xC2\xA5!2579"))),
              "oieaagSYi2579");
}

}  // namespace
}  // namespace Larkspan
