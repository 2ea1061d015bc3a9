/*
 * Runs the built program through the shell and judges it from outside, by its exit status and what
 * it printed. RunPlay gives each run a temporary home, sends the two output streams to files there
 * and returns their text, so results and complaints can be checked apart. The tests cover the
 * statuses 0, 1 and 2: a run that went well, a window or shot that could not be had, and a command
 * line that was not understood.
 */
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ./play itself, as a developer runs it: offline, headless (no display named), with a home and
// data folder of the test's own so that it starts from a fresh save.
struct Ran {
    // Stays -1 when there is no exit status to report, so it cannot be taken for one of the
    // program's own.
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty text.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Ran RunPlay(const std::string& arguments) {
    const std::string home = engine::testing::makeTempFolder("ls-play-home");
    const std::string out = home + "/out.txt", err = home + "/err.txt";
    // The paths are quoted but the arguments are not, so the shell splits "--levels 1 --shot
    // shot.png" into four; an empty text adds none.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME='" + home + "' XDG_DATA_HOME='" +
                                home + "/data' '" LS_PLAY_PROGRAM "' " + arguments + " > '" + out + "' 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    Ran ran;
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS takes the 2 out of it.
    ran.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.out = ReadFile(out);
    ran.err = ReadFile(err);
    // Both output files lie in this folder, so they have to be read before it goes.
    std::filesystem::remove_all(home);
    return ran;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line break at the end adds no empty line: "a\nb\n" gives two lines, which the count of
    // four below relies on.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PlayProgram, HelpListsTheFlagsAndABadCommandLineEndsWithTwo) {
    const Ran help = RunPlay("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--levels N"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--shot FILE"), std::string::npos) << help.out;
    const Ran bad = RunPlay("--levels none");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--levels takes a whole number"), std::string::npos) << bad.err;
    EXPECT_TRUE(bad.out.empty());
}

TEST(PlayProgram, AWindowAskedForWithoutADisplayFailsWithAMessage) {
    const Ran ran = RunPlay("--window --frames 1");
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("play: no window: no display"), std::string::npos) << ran.err;
    EXPECT_TRUE(ran.out.empty()) << "nothing ran";
}

TEST(PlayProgram, AShotThatCannotBeTakenEndsWithOne) {
    // No display: the levels run headless, where no frame is drawn.
    const Ran ran = RunPlay("--levels 1 --shot shot.png");
    // The failed shot decides the exit status although the levels were played and their summary
    // printed.
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_NE(ran.err.find("play: no frame written to shot.png: no window opened"), std::string::npos) << ran.err;
    EXPECT_NE(ran.out.find("1 levels: "), std::string::npos) << "the levels were played";
}

TEST(PlayProgram, WithoutFlagsHeadlessTheBotPlaysThreeLevelsAndSaysSo) {
    const Ran ran = RunPlay("");
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> lines = Lines(ran.out);
    ASSERT_EQ(lines.size(), 4u) << ran.out;
    // rfind from position 0 can only match at the start, so this tests a prefix; the rest of the
    // line is left open.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].rfind("level " + std::to_string(i + 1) + " (", 0), 0u) << lines[i];
    EXPECT_EQ(lines[3].rfind("3 levels: ", 0), 0u) << lines[3];
    EXPECT_EQ(ran.err.find("setParent refused"), std::string::npos) << "the exit is clean";
}

}  // namespace
