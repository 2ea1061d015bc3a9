#include "framework/save/SaveDataHelper.h"

#include "engine/io/Files.h"
#include "engine/testing/TestApp.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "tests/framework/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

const char* const SINGLE_KEY = "dailyQuestState";

// The child: writes numbered rounds to the store until it is killed. A round sets the default
// save's "a" and "s" (one immediate write each, as before the global context exists) and the
// single-save key; after each write it reports the number of writes done on the pipe.
[[noreturn]] void WriteRoundsUntilKilled(int reportFd, std::int32_t first) {
    testing::UseSaveEnvironment(true);
    SaveDataHelper& store = SaveDataHelper::Instance();
    store.InitSingleSaveKeys({SINGLE_KEY});
    std::int32_t done = 0;
    auto report = [&] {
        ++done;
        if (write(reportFd, &done, sizeof done) != sizeof done) _exit(1);
    };
    for (std::int32_t n = first; n < first + 100000; ++n) {
        store.SetInt("a", n);
        report();
        store.SetString("s", std::to_string(n));
        report();
        store.SetInt(SINGLE_KEY, n);
        report();
    }
    _exit(0);
}

struct Loaded {
    std::int32_t a, s, q;
};

TEST(SaveDataCrashTest, EveryKillLeavesFilesThatParseWithTheValuesOfACompletedWrite) {
    engine::testing::TestApp app;
    testing::UseSaveEnvironment(true);
    std::mt19937 random(20261227);
    std::int32_t last = 0;  // the highest round number any child has started writing
    Loaded before{-1, -1, -1};
    const int kills = 40;
    int killedMidRound = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteRoundsUntilKilled(fds[1], last + 1);
        }
        close(fds[1]);
        // Let a random number of writes complete, then kill at a random moment of the next one.
        int writes = std::uniform_int_distribution<int>(1, 10)(random);
        std::int32_t reported = 0;
        for (int w = 0; w < writes; ++w) {
            std::int32_t n;
            if (read(fds[0], &n, sizeof n) != sizeof n) break;
            reported = n;
        }
        // The kill moment itself is what is random here; nothing is awaited.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(std::uniform_int_distribution<int>(0, 12000)(random));
        while (std::chrono::steady_clock::now() < until) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::int32_t n;
        while (read(fds[0], &n, sizeof n) == sizeof n) reported = n;
        close(fds[0]);

        // Every file parses as it lies on disk.
        std::string directory = Paths::DocumentsDirectory();
        for (const std::string& name : {std::string("saveData"), "saveData" + SaveDataHelper::Base64Key(SINGLE_KEY)}) {
            auto text = FileHelper::LoadFile(directory, name, true);
            ASSERT_TRUE(text.has_value()) << name;
            EXPECT_TRUE(SaveData(std::string_view(*text)).CanDeserialize()) << name;
        }

        // The store loads them as the next start does, with nothing to repair.
        app.restart(false);
        testing::UseSaveEnvironment(true);
        SaveDataHelper& store = SaveDataHelper::Instance();
        store.CheckAndFixSaveData();
        store.InitSingleSaveKeys({SINGLE_KEY});
        store.CheckAndFixSaveData();
        Loaded v{store.GetInt("a", -1), std::stoi(store.GetString("s", "-1")), store.GetInt(SINGLE_KEY, -1)};
        for (const auto& f : engine::Files::listFiles(directory).value)
            EXPECT_EQ(f.find(SaveDataHelper::UNREADABLE_SUFFIX), std::string::npos) << f;

        // The values read are the state after some number of the child's writes (a, s, single
        // per round), at least all those of the reported rounds: never a mix with torn data.
        // The state after the reported writes or the one after them: never older, never torn.
        const std::int32_t first = last + 1;
        std::vector<Loaded> possible;
        Loaded state = before;
        for (std::int32_t w = 1; w <= reported + 1; ++w) {
            std::int32_t round = first + (w - 1) / 3;
            (w % 3 == 1 ? state.a : w % 3 == 2 ? state.s : state.q) = round;
            if (w >= reported) possible.push_back(state);
        }
        if (reported == 0) possible.push_back(before);
        bool matched = false;
        for (const Loaded& p : possible) matched |= p.a == v.a && p.s == v.s && p.q == v.q;
        EXPECT_TRUE(matched) << "a=" << v.a << " s=" << v.s << " single=" << v.q << " after round " << reported;
        if (v.a != v.q) ++killedMidRound;
        before = v;
        last = v.a;
    }
    // The kills must really have hit rounds in progress for the test to mean anything.
    EXPECT_GT(killedMidRound, 0);
}

}  // namespace
}  // namespace Larkspan
