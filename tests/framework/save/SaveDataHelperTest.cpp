/*
 * Runs the save store through whole app lifetimes in a test app and checks what reaches the disk,
 * when, and which event reports it. A test sets values through Store(), moves on with app.step()
 * or a posted pause or quit event, then reads the files with FileSave or FileText, so memory and
 * disk are judged apart. Default-file writes wait for the next frame once CreateGlobalContext has
 * run; without it a set writes at once, and several tests lean on that. Restart ends the process,
 * cleanly or as a kill, and Boot repeats the setup a new process needs.
 */
#include "framework/save/SaveDataHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/save/Paths.h"
#include "framework/util/AlertViewHelper.h"
#include "tests/framework/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using engine::testing::FileOp;

// Joins title, message and accept label into one line per alert, so tests can compare the text and
// count the alerts. The button callbacks are dropped.
class RecordingAlert : public IAlertView {
public:
    void ShowAlertView(const std::string& title, const std::string& message, const std::string& accept,
                       std::function<void()>, const std::string&, std::function<void()>) override {
        shown.push_back(title + "|" + message + "|" + accept);
    }
    std::vector<std::string> shown;
};

struct Record {
    // The callback is a plain static function and cannot carry the fixture, so it reaches the
    // running test's list through this pointer. Boot sets it before registering the callback;
    // otherwise an event could meet null or the list of a finished test.
    static inline std::vector<std::vector<std::string>>* events = nullptr;
    static void OnSave(OnSaveFinishEvent& e) { events->push_back(e.keyList); }
};

class SaveDataHelperTest : public ::testing::Test {
protected:
    void SetUp() override { Boot(false); }

    // The process after a start (or a restart): configuration, alert adapter, event recorder.
    void Boot(bool encrypt) {
        testing::UseSaveEnvironment(encrypt);
        alert = std::make_shared<RecordingAlert>();
        AlertViewHelper::Instance().SetAlertViewAdapter(alert);
        Record::events = &events;
        EventCenter::RegisterEvent<OnSaveFinishEvent>(EventCallbackWithData<OnSaveFinishEvent>(&Record::OnSave));
    }
    // With graceful false the process ends as if killed, so a write still waiting for its frame
    // does not happen. Events are cleared after the old process has ended, which drops whatever it
    // posted on its way out.
    void Restart(bool graceful = true, bool encrypt = false) {
        app.restart(graceful);
        events.clear();
        Boot(encrypt);
    }
    SaveDataHelper& Store() { return SaveDataHelper::Instance(); }
    std::string Dir() { return Paths::DocumentsDirectory(); }
    // Gives nullopt when the read fails, as for a missing file, but an empty string for a file of
    // no bytes; the tests on damaged files need that difference.
    std::optional<std::string> FileText(const std::string& name) {
        auto read = engine::Files::readText(Paths::Combine(Dir(), name));
        if (!read) return std::nullopt;
        return read.value;
    }
    void WriteRaw(const std::string& name, const std::string& text) {
        ASSERT_TRUE(engine::Files::writeText(Paths::Combine(Dir(), name), text));
    }
    // Parses the file afresh instead of asking the store. A missing file turns into an empty save
    // whose getters return their defaults, so tests pass a default that differs from the value
    // they expect.
    SaveData FileSave(const std::string& name) { return SaveData(FileText(name)); }
    std::vector<std::string> SetAside(const std::string& name) {
        std::vector<std::string> found;
        for (const auto& f : engine::Files::listFiles(Dir()).value)
            if (f.starts_with(name + SaveDataHelper::UNREADABLE_SUFFIX)) found.push_back(f);
        return found;
    }
    static std::vector<std::string> Keys(std::initializer_list<const char*> keys) {
        return std::vector<std::string>(keys.begin(), keys.end());
    }

    engine::testing::TestApp app;
    engine::LogCapture log;
    std::shared_ptr<RecordingAlert> alert;
    std::vector<std::vector<std::string>> events;
};

TEST_F(SaveDataHelperTest, WritesOncePerFrameWithOneEventListingKeysInCallOrder) {
    // With the context in place a set to the default save waits for the next frame. Without this
    // line the first SetInt would write at once and the check for a missing file would fail.
    GlobalContext::CreateGlobalContext();
    Store().SetInt("a", 1);
    Store().SetString("b", "x");
    Store().SetInt("a", 2);
    EXPECT_FALSE(FileText("saveData").has_value());
    EXPECT_TRUE(events.empty());
    app.step();
    // Every write of the store posts one event.
    ASSERT_EQ(events.size(), 1u);
    // The list records calls, not distinct keys: the second SetInt on a adds a again. The file
    // holds just the last value, 2, since the three sets share one write.
    EXPECT_EQ(events[0], Keys({"a", "b", "a"}));
    SaveData written = FileSave("saveData");
    EXPECT_EQ(written.GetInt("a", 0), 2);
    EXPECT_EQ(written.GetString("b", ""), "x");
    app.runFrames(3);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(SaveDataHelperTest, PendingWriteIsFlushedWhenTheAppGoesToTheBackground) {
    GlobalContext::CreateGlobalContext();
    Store().SetInt("a", 1);
    EXPECT_FALSE(FileText("saveData").has_value());
    // The same event type announces both directions, so the resume half is posted first to show
    // that it does not flush.
    OnApplicationPauseEvent resumed;
    resumed.isPaused = false;
    EventCenter::PostEvent(resumed);
    EXPECT_FALSE(FileText("saveData").has_value());
    OnApplicationPauseEvent paused;
    paused.isPaused = true;
    EventCenter::PostEvent(paused);
    // The process may be killed in the background before another frame.
    EXPECT_EQ(FileSave("saveData").GetInt("a", 0), 1);
    EXPECT_EQ(events.size(), 1u);
    app.step();
    EXPECT_EQ(events.size(), 1u);

    Store().SetInt("b", 2);
    EventCenter::PostEvent<OnApplicationQuitEvent>();
    EXPECT_EQ(FileSave("saveData").GetInt("b", 0), 2);
}

TEST_F(SaveDataHelperTest, WritesAtOnceWhenTheGlobalContextCannotHostTheDeferredWrite) {
    GlobalContext::CreateGlobalContext();
    // The context exists, but an inactive object cannot run the deferred write on a later frame.
    // The store has to notice this during the set and write directly.
    GlobalContext::Instance()->sceneObject().setActive(false);
    Store().SetInt("a", 1);
    EXPECT_EQ(FileSave("saveData").GetInt("a", 0), 1);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(SaveDataHelperTest, WritesBeforeTheGlobalContextExistAreImmediate) {
    auto fs = engine::testing::FaultyFileSystem::install();
    Store().SetInt("a", 1);
    EXPECT_EQ(FileSave("saveData").GetInt("a", 0), 1);
    Store().SetBool("b", true);
    EXPECT_TRUE(FileSave("saveData").GetBool("b", false));
    EXPECT_EQ(fs->calls(FileOp::Write), 2);
    EXPECT_EQ(events, (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
}

TEST_F(SaveDataHelperTest, SingleSaveKeysAreWrittenAtOnceUnderTheirBase64FileNames) {
    struct Case {
        const char* key;
        const char* file;
    };
    // The name is saveData plus the key's Base64 text with its padding kept: dailyQuestKeys has 14
    // bytes and ends in one =, dailyQuestProgress has 18 and needs none. The names are spelled out
    // because files already on disk would no longer be found if the naming changed.
    const std::vector<Case> cases = {
        {"levelBestTimeSerDictionary", "saveDatabGV2ZWxCZXN0VGltZVNlckRpY3Rpb25hcnk="},
        {"levelBestTimeDictionary", "saveDatabGV2ZWxCZXN0VGltZURpY3Rpb25hcnk="},
        {"dailyQuestKeys", "saveDataZGFpbHlRdWVzdEtleXM="},
        {"dailyQuestProgress", "saveDataZGFpbHlRdWVzdFByb2dyZXNz"},
        {"dailyQuestState", "saveDataZGFpbHlRdWVzdFN0YXRl"},
    };
    std::vector<std::string> keys;
    for (const auto& c : cases) keys.push_back(c.key);
    Store().InitSingleSaveKeys(keys);
    GlobalContext::CreateGlobalContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        events.clear();
        EXPECT_EQ(Store().SingleSaveFileName(c.key), c.file);
        // This set waits for the frame and leaves its key in the list of keys not yet announced.
        // The single key set next writes at once, and its event names both and empties the list.
        Store().SetInt("plain", 1);
        Store().SetInt(c.key, 7);
        // Written now, with an event naming every key set since the last one.
        EXPECT_EQ(FileSave(c.file).GetInt(c.key, 0), 7);
        EXPECT_EQ(events, (std::vector<std::vector<std::string>>{{"plain", c.key}}));
        EXPECT_FALSE(Store().DefaultSaveData().HasKey(c.key));
        app.step();
        // The default file follows on the next frame, with an event of the keys set after that post.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[1].empty());
        EXPECT_EQ(FileSave("saveData").GetInt("plain", 0), 1);
        EXPECT_FALSE(FileSave("saveData").HasKey(c.key));
    }
}

TEST_F(SaveDataHelperTest, RegisteredSingleKeyThatWasNeverWrittenReadsAsPresentWithTheDefault) {
    Store().InitSingleSaveKeys(Keys({"dailyQuestKeys"}));
    // Registering alone makes HasKey true, so it cannot tell whether a single key was ever stored;
    // the getter still returns the caller's default.
    EXPECT_TRUE(Store().HasKey("dailyQuestKeys"));
    EXPECT_EQ(Store().GetInt("dailyQuestKeys", 5), 5);
    EXPECT_FALSE(Store().HasKey("other"));
    auto fs = engine::testing::FaultyFileSystem::install();
    EXPECT_FALSE(Store().DeleteKey("other"));
    EXPECT_EQ(fs->calls(FileOp::Write), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(SaveDataHelperTest, FailedWriteStaysPendingRetriesEveryFrameAndAlertsOnce) {
    GlobalContext::CreateGlobalContext();
    auto fs = engine::testing::FaultyFileSystem::install();
    Store().SetInt("kept", 1);
    app.step();
    ASSERT_EQ(events.size(), 1u);
    events.clear();

    // Three writes to the default file fail and the fourth goes through. The good write above
    // leaves kept at 1 on disk, which must survive the failures.
    fs->fail(FileOp::Write, engine::FileError::DiskFull, "saveData", 3);
    int callbacks = 0;
    SaveData cloud;
    cloud.SetInt("kept", 2);
    // The override brings in kept = 2, and its callback may run only after that data is on disk.
    // It adds no key to the event list, which is why the later event names just more.
    Store().OverrideSaveData(cloud, [&] { ++callbacks; });
    Store().SetInt("more", 3);
    for (int frame = 0; frame < 3; ++frame) {
        app.step();
        EXPECT_TRUE(events.empty()) << frame;
        EXPECT_EQ(callbacks, 0) << frame;
        EXPECT_TRUE(Store().HasUnwrittenChanges());
    }
    // The file on disk is the last good one until a write succeeds.
    EXPECT_EQ(FileSave("saveData").GetInt("kept", 0), 1);
    app.step();
    EXPECT_EQ(callbacks, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Keys({"more"}));
    EXPECT_EQ(FileSave("saveData").GetInt("kept", 0), 2);
    EXPECT_EQ(FileSave("saveData").GetInt("more", 0), 3);
    EXPECT_FALSE(Store().HasUnwrittenChanges());
    // Alert and log line belong to a run of failures, not to each attempt: three failed writes
    // give one of each.
    EXPECT_EQ(alert->shown, Keys({"Error|Cannot save data, please check your storage.|OK"}));
    EXPECT_EQ(log.count("SaveData> SaveImmediate error:saveData"), 1);

    // A new run of failures shows the alert again.
    fs->fail(FileOp::Write, engine::FileError::AccessDenied, "saveData", 1);
    Store().SetInt("again", 1);
    // The first frame fails and alerts, the second writes. The success before this ended the
    // earlier run, so the total is two.
    app.runFrames(2);
    EXPECT_EQ(alert->shown.size(), 2u);
    EXPECT_EQ(FileSave("saveData").GetInt("again", 0), 1);
}

TEST_F(SaveDataHelperTest, FailedSingleWriteIsRetriedAndItsEventWaitsForIt) {
    Store().InitSingleSaveKeys(Keys({"dailyQuestState"}));
    GlobalContext::CreateGlobalContext();
    auto fs = engine::testing::FaultyFileSystem::install();
    const std::string file = Store().SingleSaveFileName("dailyQuestState");
    // The first failure meets the write made inside SetInt, the second the retry on the next
    // frame, and the step after that succeeds. A single save thus falls back on per-frame retries
    // although it normally writes at once.
    fs->fail(FileOp::Write, engine::FileError::DiskFull, file, 2);
    Store().SetInt("dailyQuestState", 4);
    EXPECT_TRUE(events.empty());
    app.step();
    EXPECT_TRUE(events.empty());
    app.step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Keys({"dailyQuestState"}));
    EXPECT_EQ(FileSave(file).GetInt("dailyQuestState", 0), 4);
    EXPECT_EQ(alert->shown.size(), 1u);
}

TEST_F(SaveDataHelperTest, FailedWriteBeforeTheGlobalContextIsRetriedByTheNextWrite) {
    auto fs = engine::testing::FaultyFileSystem::install();
    fs->fail(FileOp::Write, engine::FileError::DiskFull, "saveData", 1);
    Store().SetInt("a", 1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(FileText("saveData").has_value());
    // Without the context no frame retries the write, so this set carries the earlier change with
    // it: one write saves both, and one event lists a and b.
    Store().SetInt("b", 2);
    EXPECT_EQ(events, (std::vector<std::vector<std::string>>{{"a", "b"}}));
    EXPECT_EQ(FileSave("saveData").GetInt("a", 0), 1);
}

TEST_F(SaveDataHelperTest, InitSingleSaveKeysMovesTheKeyAndWritesTheDefaultFile) {
    Store().SetInt("dailyQuestKeys", 1);
    Store().SetInt("other", 9);
    events.clear();
    // Registration lifts an already stored key out of the default save into its own file. The
    // offset entry __dailyQuestKeys has to leave together with the value, since a number is read
    // as the difference of the two.
    Store().InitSingleSaveKeys(Keys({"dailyQuestKeys"}));
    const std::string file = Store().SingleSaveFileName("dailyQuestKeys");
    EXPECT_EQ(FileSave(file).GetInt("dailyQuestKeys", 0), 1);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(Store().DefaultSaveData().HasKey("dailyQuestKeys"));
    EXPECT_FALSE(Store().DefaultSaveData().RawData()->contains("__dailyQuestKeys"));
    // The default file no longer holds the key either, so no later start moves it again.
    EXPECT_FALSE(FileSave("saveData").HasKey("dailyQuestKeys"));
    EXPECT_EQ(FileSave("saveData").GetInt("other", 0), 9);

    // From here the default file waits for a frame while the single key is still written at once,
    // so the kill leaves 2 in the key's own file. A stale 1 in the default file would be moved
    // over it on the next start.
    GlobalContext::CreateGlobalContext();
    Store().SetInt("dailyQuestKeys", 2);
    // Killed before the next frame: the newer value must win after the restart.
    Restart(false);
    Store().InitSingleSaveKeys(Keys({"dailyQuestKeys"}));
    Store().CheckAndFixSaveData();
    EXPECT_EQ(Store().GetInt("dailyQuestKeys", 0), 2);
    EXPECT_EQ(Store().GetInt("other", 0), 9);
}

TEST_F(SaveDataHelperTest, MovedKeyStaysInTheDefaultFileUntilItsOwnFileIsWritten) {
    Store().SetInt("dailyQuestKeys", 1);
    auto fs = engine::testing::FaultyFileSystem::install();
    // The fault is matched by the Base64 text, which occurs in the key's own file name and not in
    // plain saveData, so the default file can still be written.
    fs->fail(FileOp::Write, engine::FileError::DiskFull, Store().Base64Key("dailyQuestKeys"), 1);
    Store().InitSingleSaveKeys(Keys({"dailyQuestKeys"}));
    EXPECT_TRUE(FileSave("saveData").HasKey("dailyQuestKeys"));
    // The new start finds the key still in the default file, repeats the move and removes it there
    // only now. Removing it earlier would have lost the value in the kill.
    Restart(false);
    Store().InitSingleSaveKeys(Keys({"dailyQuestKeys"}));
    EXPECT_EQ(Store().GetInt("dailyQuestKeys", 0), 1);
    EXPECT_FALSE(FileSave("saveData").HasKey("dailyQuestKeys"));
}

TEST_F(SaveDataHelperTest, CheckAndFixSetsUnreadableFilesAsideAndStartsEmpty) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Each text is unreadable in its own way: cut-off JSON, no bytes at all, valid JSON that is
    // not an object, ciphertext read as plain, and raw bytes. The last needs the explicit length
    // 3, because a string built from the literal alone would stop at its leading zero byte.
    const std::vector<Case> cases = {
        {"torn", R"({"_a":12,"__a":2,"Larkspan_Sa)"},
        {"truncated to nothing", ""},
        {"foreign", "[1,2,3]"},
        {"enciphered while the switch is off", AES::Encrypt(R"({"_a":12,"__a":2})")},
        {"binary", std::string("\x00\xff\x10", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the store of the previous case before its files are deleted. The restart after
        // WriteRaw then makes a new store load the planted content.
        Restart();
        for (const auto& f : engine::Files::listFiles(Dir()).value) engine::Files::deleteFile(Paths::Combine(Dir(), f));
        WriteRaw("saveData", c.content);
        Restart();
        EXPECT_FALSE(Store().DefaultSaveData().CanDeserialize());
        // Nothing is written over an unreadable file before it has been repaired.
        Store().SetInt("b", 1);
        EXPECT_EQ(FileText("saveData"), c.content);
        Store().CheckAndFixSaveData();
        EXPECT_TRUE(Store().DefaultSaveData().CanDeserialize());
        EXPECT_EQ(Store().LastUpdateTimeBeforeLaunch(), *engine::DateTime::fromParts(1970, 1, 1));
        EXPECT_FALSE(FileText("saveData").has_value());
        // The damaged file is moved under a new name, not dropped: its old name is free again and
        // one set-aside file holds the same bytes.
        auto aside = SetAside("saveData");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(FileText(aside[0]), c.content);
        Store().SetInt("b", 1);
        EXPECT_EQ(FileSave("saveData").GetInt("b", 0), 1);
    }
}

TEST_F(SaveDataHelperTest, CheckAndFixSetsAnUnreadableSingleSaveAside) {
    // Built from the static Base64Key, so the damaged file is in place before the key is
    // registered.
    const std::string file = "saveData" + SaveDataHelper::Base64Key("dailyQuestKeys");
    WriteRaw(file, "{\"_dailyQuestKeys\":\"[1,");
    Store().InitSingleSaveKeys(Keys({"dailyQuestKeys"}));
    EXPECT_FALSE(Store().SingleSaveData("dailyQuestKeys")->CanDeserialize());
    Store().CheckAndFixSaveData();
    EXPECT_TRUE(Store().SingleSaveData("dailyQuestKeys")->CanDeserialize());
    EXPECT_FALSE(FileText(file).has_value());
    ASSERT_EQ(SetAside(file).size(), 1u);
    EXPECT_EQ(FileText(SetAside(file)[0]), "{\"_dailyQuestKeys\":\"[1,");
    Store().SetList<int>("dailyQuestKeys", {1, 2});
    EXPECT_EQ(FileSave(file).GetList<int>("dailyQuestKeys", {}), (std::vector<int>{1, 2}));
}

TEST_F(SaveDataHelperTest, EnciphersFilesWhenSwitchedOnAndStillReadsPlainOnes) {
    Restart(true, true);
    Store().SetInt("a", 5);
    std::string text = *FileText("saveData");
    EXPECT_TRUE(AES::IsBase64String(text));
    EXPECT_EQ(SaveData(std::string_view(AES::Decrypt(text))).GetInt("a", 0), 5);
    Restart(true, true);
    EXPECT_EQ(Store().GetInt("a", 0), 5);

    // A plain file written while the switch was off still reads (with the cipher's error line).
    WriteRaw("saveData", R"({"_p":4,"__p":1})");
    Restart(true, true);
    // 4 minus the offset 1 is 3. The one error line comes from trying to decrypt plain text; the
    // enciphered load before it logged none.
    EXPECT_EQ(Store().GetInt("p", 0), 3);
    EXPECT_EQ(log.count("Encryption> Decrypt str: "), 1);
}

TEST_F(SaveDataHelperTest, RoutesReadsToTheDefaultSaveThenTheSingleSave) {
    Store().InitSingleSaveKeys(Keys({"dailyQuestState"}));
    Store().SetString("dailyQuestState", "single");
    // 1 << 40 does not fit in 32 bits, so a value narrowed on the way would not come back. 0.75
    // survives adding and subtracting its offset exactly, which allows a plain equality check.
    Store().SetLong("plain", 1LL << 40);
    Store().SetDouble("ratio", 0.75);
    Store().SetDateTime("when", *engine::DateTime::fromParts(2025, 3, 4));
    Restart();
    Store().InitSingleSaveKeys(Keys({"dailyQuestState"}));
    EXPECT_EQ(Store().GetString("dailyQuestState", ""), "single");
    EXPECT_EQ(Store().GetLong("plain", 0), 1LL << 40);
    EXPECT_EQ(Store().GetDouble("ratio", 0), 0.75);
    EXPECT_EQ(Store().GetDateTime("when", {}), *engine::DateTime::fromParts(2025, 3, 4));
    EXPECT_EQ(Store().GetFloat("missing", 1.5f), 1.5f);
    EXPECT_FALSE(Store().DeleteKey("plain"));
    EXPECT_FALSE(Store().HasKey("plain"));
    EXPECT_FALSE(FileSave("saveData").HasKey("plain"));
}

TEST_F(SaveDataHelperTest, DeleteAllWritesOnlyTheDefaultFile) {
    Store().InitSingleSaveKeys(Keys({"dailyQuestState"}));
    Store().SetInt("dailyQuestState", 1);
    Store().SetInt("a", 1);
    // Memory is emptied for both kinds of save, but only the default file is rewritten. The single
    // key's own file still holds 1.
    Store().DeleteAll();
    EXPECT_FALSE(Store().HasKey("a"));
    EXPECT_EQ(Store().GetInt("dailyQuestState", 0), 0);
    EXPECT_EQ(FileText("saveData"), "{}");
    EXPECT_EQ(FileSave(Store().SingleSaveFileName("dailyQuestState")).GetInt("dailyQuestState", 0), 1);
}

TEST_F(SaveDataHelperTest, UnregisteredSingleKeyMergesBackIntoTheDefaultSave) {
    Store().InitSingleSaveKeys(Keys({"dailyQuestState", "dailyQuestKeys"}));
    Store().SetInt("dailyQuestState", 6);
    Store().SetInt("dailyQuestKeys", 7);
    const std::string merged = Store().SingleSaveFileName("dailyQuestState");
    const std::string dropped = Store().SingleSaveFileName("dailyQuestKeys");
    // The flag decides what becomes of the value: true puts it into the default save, false
    // discards it. Either way the key is unregistered and its own file deleted.
    Store().DeleteSingleSaveKeys(Keys({"dailyQuestState"}), true);
    Store().DeleteSingleSaveKeys(Keys({"dailyQuestKeys"}), false);
    EXPECT_TRUE(Store().SingleSaveKeys().empty());
    EXPECT_EQ(Store().GetInt("dailyQuestState", 0), 6);
    EXPECT_FALSE(Store().HasKey("dailyQuestKeys"));
    // The default file holds the merged key before the key's own file goes.
    EXPECT_EQ(FileSave("saveData").GetInt("dailyQuestState", 0), 6);
    EXPECT_FALSE(FileText(merged).has_value());
    EXPECT_FALSE(FileText(dropped).has_value());
}

TEST_F(SaveDataHelperTest, DeleteSaveFileEmptiesEverySaveAndRemovesTheFiles) {
    Store().InitSingleSaveKeys(Keys({"dailyQuestState"}));
    Store().SetInt("dailyQuestState", 1);
    Store().SetInt("a", 1);
    // A copy set aside by an earlier repair has to go with the rest; the prefix check below covers
    // it too.
    WriteRaw(std::string("saveData") + SaveDataHelper::UNREADABLE_SUFFIX + "old", "{");
    SaveDataHelper::DeleteSaveFile();
    EXPECT_FALSE(Store().HasKey("a"));
    EXPECT_EQ(Store().GetInt("dailyQuestState", 0), 0);
    for (const auto& f : engine::Files::listFiles(Dir()).value) EXPECT_FALSE(f.starts_with("saveData")) << f;
}

}  // namespace
}  // namespace Larkspan
