/*
 * Pins down the three steps from a command line to a run: parseOptions turns the arguments into
 * options or an error, effectiveMode picks the mode they ask for, and planRun settles who plays,
 * for how many levels and for how many frames. The tables keep one command line per row, and
 * SCOPED_TRACE names the row that failed. The help text is checked against the same flags and the
 * same headless default.
 */
#include "app/play/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using play::Mode;
using play::Options;
using play::parseOptions;

TEST(PlayOptions, EachFlagIsReadAndABadCommandLineSaysWhy) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;  // empty: understood
    };
    // The refused numbers fail in different ways: "-5" has a sign, "12x" starts with digits but
    // does not end with them, and the long row of nines does not fit a 64-bit integer. "--levels
    // 0" is a whole number but below the least count allowed.
    const Case cases[] = {
        {{}, ""},
        {{"--frames", "600", "--perf"}, ""},
        {{"--bot", "--levels", "2", "--window", "--shot", "out.png"}, ""},
        {{"--headless", "--levels", "1"}, ""},
        {{"--help"}, ""},
        {{"-h"}, ""},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-5"}, "--frames takes a whole number"},
        {{"--frames", "12x"}, "--frames takes a whole number"},
        {{"--frames", "99999999999999999999999"}, "--frames takes a whole number"},
        {{"--levels", "0"}, "--levels takes a whole number of 1 or more"},
        {{"--shot"}, "--shot needs a value"},
        {{"--shot", ""}, "--shot needs a file name"},
        {{"--headless", "--shot", "out.png"}, "--shot needs the window"},
        {{"--window", "--headless"}, "--window and --headless exclude each other"},
        {{"--fast"}, "unknown argument \"--fast\""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        const play::ParsedOptions parsed = parseOptions(c.arguments);
        // An empty text has its terminator as first character, so this is false for the rows that
        // must be understood. The others must give no options and an error that contains the row's
        // text.
        if (*c.error) {
            EXPECT_FALSE(parsed.options);
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        } else {
            EXPECT_TRUE(parsed.options) << parsed.error;
        }
    }
    // The options are copied out within this statement, before the temporary result they belong to
    // is gone. The flags stand in another order than in the table, with "--shot" and its value in
    // the middle.
    const Options o = *parseOptions({"--bot", "--levels", "2", "--window", "--shot", "out.png", "--frames", "7", "--perf"}).options;
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.levels, 2);
    EXPECT_EQ(o.frames, 7);
    EXPECT_EQ(o.mode, Mode::Window);
    EXPECT_EQ(o.shot, "out.png");
    EXPECT_TRUE(o.perf);
    EXPECT_TRUE(parseOptions({"-h"}).options->help);
}

TEST(PlayOptions, HelpListsEveryFlagAndWhatARunWithoutFlagsDoes) {
    const std::string help = play::helpText();
    for (const char* flag : {"--window", "--headless", "--bot", "--levels N", "--frames N", "--perf", "--shot FILE", "--help"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    // The line break is part of the searched text, so the sentence about the bot must directly
    // follow its heading.
    EXPECT_NE(help.find("Headless with no flags\nthe bot plays 3 levels"), std::string::npos) << help;
    EXPECT_NE(help.find("Exit status"), std::string::npos);
}

TEST(PlayOptions, HeadlessWithoutFlagsTheBotPlaysThreeLevels) {
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        bool window;
        bool bot;
        int levels;
        // Without a value the run has no frame limit, which is different from a limit of 0.
        std::optional<long long> frames;
    };
    const Case cases[] = {
        {"no flags, headless", {}, false, true, play::kDefaultHeadlessLevels, std::nullopt},
        {"no flags, in a window: the player plays", {}, true, false, 0, std::nullopt},
        {"frames alone: the start-up run", {"--frames", "600"}, false, false, 0, 600},
        {"frames alone in a window", {"--frames", "60"}, true, false, 0, 60},
        {"levels", {"--levels", "5"}, false, true, 5, std::nullopt},
        {"bot headless", {"--bot"}, false, true, play::kDefaultHeadlessLevels, std::nullopt},
        {"bot in a window: until it is closed", {"--bot"}, true, true, 0, std::nullopt},
        {"bot for some frames", {"--bot", "--frames", "90"}, false, true, play::kDefaultHeadlessLevels, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Whether a window is open is passed beside the options, since the same flags plan
        // different runs: "--bot" gives kDefaultHeadlessLevels levels without a window and 0, no
        // level limit, with one.
        const play::RunPlan plan = play::planRun(*parseOptions(c.arguments).options, c.window);
        EXPECT_EQ(plan.bot, c.bot);
        EXPECT_EQ(plan.levels, c.levels);
        EXPECT_EQ(plan.frames, c.frames);
    }
}

TEST(PlayOptions, LevelsAloneAskForAHeadlessRun) {
    EXPECT_EQ(play::effectiveMode(*parseOptions({"--levels", "2"}).options), Mode::Headless);
    // Adding "--bot" to the same level count lifts the headless choice, so a window may be used
    // where there is a display.
    EXPECT_EQ(play::effectiveMode(*parseOptions({"--levels", "2", "--bot"}).options), Mode::Automatic);
    EXPECT_EQ(play::effectiveMode(*parseOptions({"--levels", "2", "--window"}).options), Mode::Window);
    EXPECT_EQ(play::effectiveMode(*parseOptions({"--levels", "2", "--shot", "f.png"}).options), Mode::Automatic)
        << "a shot needs the window where a display is";
    EXPECT_EQ(play::effectiveMode(*parseOptions({}).options), Mode::Automatic);
}

}  // namespace
