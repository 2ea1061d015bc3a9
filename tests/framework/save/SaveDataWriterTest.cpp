#include "framework/save/SaveDataHelper.h"

#include "engine/io/FileWriteQueue.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/save/Paths.h"
#include "framework/util/AlertViewHelper.h"
#include "tests/framework/save/SaveTestSupport.h"
#include "tests/support/GatedFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using engine::testing::FileOp;

class CountingAlert : public IAlertView {
public:
    void ShowAlertView(const std::string&, const std::string&, const std::string&, std::function<void()>,
                       const std::string&, std::function<void()>) override {
        ++shown;
    }
    int shown = 0;
};

struct Events {
    static inline std::vector<std::vector<std::string>>* seen = nullptr;
    static void OnSave(OnSaveFinishEvent& e) { seen->push_back(e.keyList); }
};

const char* const SINGLE_KEY = "dailyQuestState";

// The store with its writes on the background writer, the save files behind a gate; saves plain
// or enciphered (by the writer, off the frame).
class SaveDataWriterTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Start(); }
    void TearDown() override {
        gate->open(100000);
        engine::FileWriteQueue::flush();
    }
    // A start of the process: the writer on, the gate in place, the store loaded.
    void Start(const std::string& cipherKey = {}) {
        testing::UseSaveEnvironment(GetParam());
        if (!cipherKey.empty()) GlobalContext::Environment().saveCipherKey = cipherKey;
        gate = std::make_shared<test_support::GatedFileSystem>(SaveDataHelper::FILENAME);
        engine::FileSystem::install(gate);
        engine::FileWriteQueue::setBackground(true);
        alert = std::make_shared<CountingAlert>();
        AlertViewHelper::Instance().SetAlertViewAdapter(alert);
        Events::seen = &events;
        EventCenter::RegisterEvent<OnSaveFinishEvent>(EventCallbackWithData<OnSaveFinishEvent>(&Events::OnSave));
        Store().InitSingleSaveKeys({SINGLE_KEY});
        GlobalContext::CreateGlobalContext();
    }
    // Killed between two frames: what the writer was handed still lands (its reset waits).
    void Crash() {
        gate->open(100000);
        app.restart(false);
        events.clear();
        Start();
    }
    // A frame that begins once the writer is idle: the outcomes so far arrive in it.
    void SettledStep() {
        engine::FileWriteQueue::waitIdle();
        app.step();
    }
    SaveDataHelper& Store() { return SaveDataHelper::Instance(); }
    std::string Path(const std::string& name) { return Paths::Combine(Paths::DocumentsDirectory(), name); }
    // The file as the disk holds it, past any bytes still with the writer.
    SaveData OnDisk(const std::string& name) {
        std::optional<std::string> raw = RawOnDisk(name);
        return SaveData(raw ? std::optional<std::string>(Plain(*raw)) : std::nullopt);
    }
    std::optional<std::string> RawOnDisk(const std::string& name) {
        auto read = engine::FileSystem::disk()->readBytes(Path(name));
        if (!read) return std::nullopt;
        return std::string(read.value.begin(), read.value.end());
    }
    SaveData ThroughFiles(const std::string& name) {
        auto read = engine::Files::readText(Path(name));
        return SaveData(read ? std::optional<std::string>(Plain(read.value)) : std::nullopt);
    }
    std::string Plain(const std::string& stored) { return GetParam() && !stored.empty() ? AES::Decrypt(stored) : stored; }

    engine::testing::TestApp app;
    engine::LogCapture log;
    std::shared_ptr<test_support::GatedFileSystem> gate;
    std::shared_ptr<CountingAlert> alert;
    std::vector<std::vector<std::string>> events;
};

TEST_P(SaveDataWriterTest, TheFrameHandsTheBytesOverAndTheEventFollowsTheWrite) {
    Store().SetInt("a", 1);
    Store().SetString("b", "x");
    app.step();
    gate->awaitEntered(1);
    // The worker holds the write: nothing on disk yet, but every read sees it.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Store().HasUnwrittenChanges());
    EXPECT_FALSE(OnDisk("saveData").HasKey("a"));
    EXPECT_EQ(ThroughFiles("saveData").GetInt("a", 0), 1);
    EXPECT_TRUE(engine::Files::exists(Path("saveData")));

    gate->open(1);
    SettledStep();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(OnDisk("saveData").GetInt("a", 0), 1);
    EXPECT_EQ(OnDisk("saveData").GetString("b", ""), "x");
    EXPECT_EQ(AES::IsBase64String(RawOnDisk("saveData").value_or("")), GetParam()) << "enciphered when switched on";
    EXPECT_FALSE(Store().HasUnwrittenChanges());
}

TEST_P(SaveDataWriterTest, AFailedWriteComesBackIsRetriedAndAlertsOnce) {
    gate->open(100000);
    // Only the default file here: the fragment below would match a single key's file as well.
    Store().DeleteSingleSaveKeys({SINGLE_KEY}, false);
    gate->fail(FileOp::Write, engine::FileError::DiskFull, "saveData", 2);
    int callbacks = 0;
    SaveData cloud;
    cloud.SetInt("kept", 2);
    Store().OverrideSaveData(cloud, [&] { ++callbacks; });
    Store().SetInt("more", 3);
    for (int frame = 0; frame < 12 && events.empty(); ++frame) {
        SettledStep();
        if (events.empty()) {
            EXPECT_EQ(callbacks, 0) << "the callback waits for a write that reached the disk";
        }
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(OnDisk("saveData").GetInt("kept", 0), 2);
    EXPECT_EQ(OnDisk("saveData").GetInt("more", 0), 3);
    EXPECT_EQ(alert->shown, 1);
    EXPECT_EQ(log.count("SaveData> SaveImmediate error:saveData"), 1);
    EXPECT_EQ(log.count("Save files written again after 2 failed writes"), 1);
    EXPECT_FALSE(Store().HasUnwrittenChanges());
}

TEST_P(SaveDataWriterTest, AFailedSingleWriteComesBackAndIsRetried) {
    gate->open(100000);
    const std::string file = Store().SingleSaveFileName(SINGLE_KEY);
    gate->fail(FileOp::Write, engine::FileError::DiskFull, file, 1);
    Store().SetInt(SINGLE_KEY, 4);
    for (int frame = 0; frame < 12 && events.empty(); ++frame) SettledStep();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::vector<std::string>{SINGLE_KEY});
    EXPECT_EQ(OnDisk(file).GetInt(SINGLE_KEY, 0), 4);
    EXPECT_EQ(alert->shown, 1);
    EXPECT_FALSE(Store().HasUnwrittenChanges());
}

TEST_P(SaveDataWriterTest, PauseAndQuitPutEverythingOnDiskBeforeTheyReturn) {
    gate->open(100000);
    struct Case {
        const char* name;
        std::function<void()> post;
    };
    const std::vector<Case> cases = {
        {"pause",
         [] {
             OnApplicationPauseEvent paused;
             paused.isPaused = true;
             EventCenter::PostEvent(paused);
         }},
        {"quit", [] { EventCenter::PostEvent<OnApplicationQuitEvent>(); }},
    };
    int value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        ++value;
        Store().SetInt("a", value);
        Store().SetInt(SINGLE_KEY, value);
        app.step();  // the default file handed over
        Store().SetInt("b", value);
        c.post();
        EXPECT_EQ(OnDisk("saveData").GetInt("a", 0), value);
        EXPECT_EQ(OnDisk("saveData").GetInt("b", 0), value);
        EXPECT_EQ(OnDisk(Store().SingleSaveFileName(SINGLE_KEY)).GetInt(SINGLE_KEY, 0), value);
        EXPECT_EQ(events.size(), 3u) << "each write's event came with it";
        EXPECT_FALSE(Store().HasUnwrittenChanges());
    }
}

TEST_P(SaveDataWriterTest, ACrashAfterEachLevelFindsEveryResultOnceTheWriterRan) {
    // A level's end as the game saves it: the default file on the next frame, a single key at once.
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE(level);
        gate->open(100000);
        Store().SetInt("levelWon", level);
        Store().SetInt(SINGLE_KEY, level * 10);
        app.step();
        if (level % 2 == 0) SettledStep();  // sometimes the outcomes came back before the crash
        Crash();
        EXPECT_EQ(Store().GetInt("levelWon", 0), level);
        EXPECT_EQ(Store().GetInt(SINGLE_KEY, 0), level * 10);
        EXPECT_FALSE(Store().HasUnwrittenChanges());
    }
}

TEST_P(SaveDataWriterTest, ACrashPointLosesOnlyTheWritesFromItOnAndKeepsTheirOrder) {
    // Writes from the crash point on fail, as if the process died there; the files found after
    // the restart hold the state of the writes before it, in the order they were handed over.
    for (int crashAt = 1; crashAt <= 7; ++crashAt) {
        SCOPED_TRACE(crashAt);
        Crash();
        gate->open(100000);
        auto handOver = [&](const std::function<void()>& act) {
            engine::FileWriteQueue::waitIdle();
            if (static_cast<int>(gate->entered().size()) >= crashAt - 1)
                gate->fail(FileOp::Write, engine::FileError::Other, SaveDataHelper::FILENAME);
            act();
        };
        for (int level = 1; level <= 4; ++level) {
            handOver([&] { Store().SetInt(SINGLE_KEY, crashAt * 100 + level); });
            handOver([&] {
                Store().SetInt("levelWon", crashAt * 100 + level);
                app.step();
            });
        }
        engine::FileWriteQueue::waitIdle();
        gate->clear();
        Crash();
        // Each level writes its single key at once, then the default file on the next frame.
        const int landed = crashAt - 1;
        const int singles = (landed + 1) / 2;
        const int defaults = landed / 2;
        if (singles > 0) {
            EXPECT_EQ(Store().GetInt(SINGLE_KEY, 0), crashAt * 100 + singles);
        }
        if (defaults > 0) {
            EXPECT_EQ(Store().GetInt("levelWon", 0), crashAt * 100 + defaults);
        }
    }
}

// A save the cipher cannot encipher fails on the writer like a failed disk: plain text never
// reaches the disk, the cipher's line and one alert come back on the main thread, and the
// changes wait for a later write.
TEST_P(SaveDataWriterTest, ASaveTheWriterCannotEncipherNeverReachesTheDiskAndComesBackAsAFailure) {
    if (!GetParam()) GTEST_SKIP() << "saves are enciphered only when switched on";
    // A key of the wrong length makes enciphering fail.
    gate->open(100000);
    app.restart(false);
    events.clear();
    Start("short");
    gate->open(100000);
    Store().SetString("secret", "plain-save-text");
    for (int frame = 0; frame < 4; ++frame) SettledStep();
    EXPECT_FALSE(RawOnDisk("saveData").has_value());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Store().HasUnwrittenChanges());
    EXPECT_EQ(alert->shown, 1);
    EXPECT_GE(log.count("Encryption> Encrypt str:"), 1);
    EXPECT_EQ(log.count("SaveData> SaveImmediate error:saveData: the content could not be enciphered"), 1);
    EXPECT_FALSE(log.contains("plain-save-text"));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, SaveDataWriterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Enciphered" : "Plain"; });

}  // namespace
}  // namespace Larkspan
