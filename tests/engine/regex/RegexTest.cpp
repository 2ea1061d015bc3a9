/*
 * Tests the regex wrapper on UTF-8 text: groups, options, replacement, rejected patterns and the
 * time limit. Creating a regex yields either a usable object or an error text, so tests check ok()
 * before matching. A match that runs out of time is reported separately from one that simply
 * fails.
 */
#include "engine/regex/Regex.h"

#include <gtest/gtest.h>


namespace {

using engine::Regex;
using engine::RegexOptions;

TEST(Regex, NamedGroupsByNameAndNumber) {
    auto re = Regex::create(R"((?<key>\w+)=(?<value>[^;]*);)");
    ASSERT_TRUE(re.ok()) << re.error();
    auto m = re->match("pk_id=7;name=\xC3\xA9t\xC3\xA9;");
    ASSERT_TRUE(m.success);
    EXPECT_EQ(m.value, "pk_id=7;");
    EXPECT_EQ(m.group("key").value, "pk_id");
    EXPECT_EQ(m.group("value").value, "7");
    EXPECT_EQ(m.group(2).value, "7");
    EXPECT_FALSE(m.group("nope").success);
    auto all = re->matches("pk_id=7;name=\xC3\xA9t\xC3\xA9;");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].group("value").value, "\xC3\xA9t\xC3\xA9");
    // The first match, "pk_id=7;", takes 8 units. The second takes 9, since each accented letter
    // counts once although it fills two bytes in UTF-8.
    EXPECT_EQ(all[1].index, 8);        // UTF-16 units
    EXPECT_EQ(all[1].length, 9);
    // The search starts at unit 4, just past "a=1;", so the first pair is skipped.
    auto later = re->match("a=1;b=2;", 4);
    EXPECT_EQ(later.group("key").value, "b");
}

TEST(Regex, CaseInsensitiveUnicodeAndClasses) {
    struct Case {
        const char* pattern;
        RegexOptions options;
        const char* input;
        bool matches;
    } cases[] = {
        {"^\xC3\xA9t\xC3\xA9$", RegexOptions::IgnoreCase | RegexOptions::CultureInvariant, "\xC3\x89T\xC3\x89", true},
        {"^\xC3\xA9t\xC3\xA9$", RegexOptions::None, "\xC3\x89T\xC3\x89", false},
        {"^stra\xC3\x9F" "e$", RegexOptions::IgnoreCase, "STRA\xC3\x9F" "E", true},
        {"^\\p{Lu}\\p{Ll}+$", RegexOptions::None, "\xC3\x89" "cole", true},
        {"^\\p{L}+$", RegexOptions::None, "\xE4\xB8\xAD\xE6\x96\x87", true},
        {"^\\d+$", RegexOptions::None, "\xD9\xA3\xD9\xA4", true},  // Arabic-Indic digits are digits
        {"a.b", RegexOptions::None, "a\nb", false},
        {"a.b", RegexOptions::Singleline, "a\nb", true},
        {"^b$", RegexOptions::Multiline, "a\nb\nc", true},
        {"^b$", RegexOptions::None, "a\nb\nc", false},
        {"^.$", RegexOptions::None, "\xF0\x9F\x98\x80", true},  // one character, two code units
        {"a b # comment", RegexOptions::IgnorePatternWhitespace, "ab", true},
    };
    for (const auto& c : cases) {
        auto re = Regex::create(c.pattern, c.options);
        ASSERT_TRUE(re.ok()) << c.pattern;
        EXPECT_EQ(re->isMatch(c.input), c.matches) << c.pattern << " / " << c.input;
    }
    // Pins the numeric values of the flags: renumbering one of them changes the combined value.
    EXPECT_EQ(static_cast<std::uint32_t>(RegexOptions::CultureInvariant | RegexOptions::Singleline | RegexOptions::Compiled), 536u);
}

TEST(Regex, ExplicitCaptureKeepsOnlyNamedGroups) {
    auto re = Regex::create(R"((a|b)+(?<tail>c[(]x)?\((d))", RegexOptions::ExplicitCapture);
    ASSERT_TRUE(re.ok()) << re.error();
    auto m = re->match("abc(x(d");
    ASSERT_TRUE(m.success);
    // The whole match and "tail" are left. The unnamed groups only group, and the bracketed and
    // escaped parentheses are plain characters, so "tail" becomes number 1.
    ASSERT_EQ(m.groups.size(), 2u);
    EXPECT_EQ(m.group("tail").value, "c(x");
    EXPECT_EQ(m.group(1).value, "c(x");
}

TEST(Regex, ReplaceUsesGroupReferences) {
    auto re = Regex::create(R"((?<first>\w+) (\w+))");
    ASSERT_TRUE(re.ok());
    // Groups are numbered from left to right, named ones included, so $2 is "world" in the first
    // match. $& is the whole match and $$ a single dollar sign, while $9 and $x refer to no group
    // and stay as written.
    EXPECT_EQ(re->replace("hello world, good day", "$2 ${first} [$&] $$ $9 $x"),
              "world hello [hello world] $ $9 $x, day good [good day] $ $9 $x");
    auto digits = Regex::create("\\d");
    EXPECT_EQ(digits->replace("a1\xC3\xA9" "2", "#"), "a#\xC3\xA9#");
    EXPECT_EQ(digits->replace("none", "#"), "none");
}

TEST(Regex, BadPatternIsAFailure) {
    // In order: an unclosed group, an unclosed class, a reversed repeat count, a group name used
    // twice, and a repeat with nothing before it.
    for (const char* bad : {"(", "[a-", "a{2,1}", "(?<n>a)(?<n>b)", "*"}) {
        auto re = Regex::create(bad);
        EXPECT_FALSE(re.ok()) << bad;
        EXPECT_FALSE(re.error().empty());
    }
}

TEST(Regex, CatastrophicPatternStopsAtTheTimeLimit) {
    auto re = Regex::create("^(a+)+$", RegexOptions::None, 0.05);
    ASSERT_TRUE(re.ok());
    std::string input(40, 'a');
    // The final "!" makes the match fail, which forces the engine to try the many ways of
    // splitting the run of a's between the two nested repeats.
    input += "!";
    // Without the limit this backtracks some 2^40 steps: the test can only end through it.
    auto m = re->match(input);
    EXPECT_TRUE(m.timedOut);
    EXPECT_FALSE(m.success);
    // An empty result keeps a timeout apart from false, which would mean the text was fully tried
    // and does not match.
    EXPECT_EQ(re->isMatch(input), std::nullopt);
    EXPECT_EQ(re->replace(input, "x"), std::nullopt);
    // The same pattern on a short input finishes well inside the limit.
    EXPECT_EQ(re->isMatch("aaaa"), true);
}

}  // namespace
