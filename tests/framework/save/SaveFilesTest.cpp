/*
 * Exercises the cipher, the file helper built on it, the directory rules and the alert adapter
 * against a temporary application folder. The fixture installs an alert double that outlives
 * resets of the process state, so a test can count what the player would have been shown. Saves go
 * in through FileHelper and are read back twice, raw and through LoadFile, which shows separately
 * what is stored and what a caller gets. Failure tests first store a good file, then inject a disk
 * fault or a bad key, and check the return value, the old content and the alerts.
 */
#include "framework/save/AES.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"
#include "framework/util/AlertViewHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// Keeps the texts of each alert but reduces the callbacks to whether one was given. It never runs
// them, so a callback that fires in a test was run by the helper itself.
struct RecordingAlert : IAlertView {
    struct Shown {
        std::string title, message, accept, cancel;
        bool hasAccept, hasCancel;
    };
    std::vector<Shown> shown;
    void ShowAlertView(const std::string& title, const std::string& message, const std::string& accept,
                       std::function<void()> acceptCallback, const std::string& cancel,
                       std::function<void()> cancelCallback) override {
        shown.push_back({title, message, accept, cancel, static_cast<bool>(acceptCallback), static_cast<bool>(cancelCallback)});
    }
};

class SaveFilesTest : public ::testing::Test {
protected:
    // The app member is constructed before this body runs, so its data folder is available here.
    // The saves directory is only named, not created: SaveFile has to make it on the first write.
    SaveFilesTest() {
        testing::UseEnvironment();
        alert = std::make_shared<RecordingAlert>();
        AlertViewHelper::Instance().SetAlertViewAdapter(alert);
        directory = Paths::Combine(app.dataFolder(), "saves");
    }
    // Returns the stored text without deciphering it. The read's outcome is not checked, so use it
    // only where a save is known to have succeeded.
    std::string ReadRaw(const std::string& file) { return engine::Files::readText(Paths::Combine(directory, file)).value; }

    engine::testing::TestApp app;
    std::shared_ptr<RecordingAlert> alert;
    std::string directory;
};

TEST_F(SaveFilesTest, CipherMatchesKnownVectorsAndPadsAFullBlock) {
    struct Case {
        const char* plain;
        const char* enciphered;
    };
    // Fixed results tie the cipher to the key and settings of the default test environment; a
    // change to either would leave existing saves unreadable. The second text is exactly 16 bytes,
    // so padding adds a whole block: 32 bytes become 44 base64 characters, while the 11 bytes of
    // the first fit one block and give 24.
    const Case cases[] = {
        {"hello world", "Gj3Fmj0v2taYQlx/iicpNA=="},
        {"0123456789abcdef", "02hIlmpMdxe3nXwyD3EinM+b0RskOhI2P+PXktB+K3U="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AES::Encrypt(c.plain), c.enciphered);
        EXPECT_EQ(AES::Decrypt(c.enciphered), c.plain);
    }
    EXPECT_EQ(AES::Encrypt("0123456789abcdef").size(), 44u);  // 16 bytes give 32 with padding
    EXPECT_EQ(AES::Encrypt(""), "");
}

// Padding must count bytes, not characters, which the multi-byte texts would reveal. The long text
// spans many blocks: 1000 bytes pad to 1008 and give 1344 base64 characters.
TEST_F(SaveFilesTest, RoundTripKeepsTextOutsideAscii) {
    for (std::string text : std::vector<std::string>{"Löwe 🦁 — ĉu vi?", "{\"name\":\"渡辺\",\"gems\":5}", std::string(1000, 'x')}) {
        std::string enciphered = AES::Encrypt(text);
        EXPECT_NE(enciphered, text);
        EXPECT_TRUE(AES::IsBase64String(enciphered));
        EXPECT_EQ(AES::Decrypt(enciphered), text);
    }
}

// Decrypt hands back what it cannot decipher, so plain saves stay readable. Its log line must not
// carry the save's content, and empty input has a message of its own.
TEST_F(SaveFilesTest, FailedDecipheringReturnsTheInputAndLogsNoContent) {
    engine::LogCapture capture;
    const std::string plainSave = R"({"secretGems":12345})";
    EXPECT_EQ(AES::Decrypt(plainSave), plainSave);
    EXPECT_EQ(capture.count("Decrypt str: "), 1);
    EXPECT_FALSE(capture.contains("secretGems"));
    EXPECT_EQ(AES::Decrypt(""), "");
    EXPECT_EQ(capture.count("Decrypt Error: str is NullOrEmpty"), 1);
}

// The pattern judges shape only: groups of four, with one or two padding signs allowed at the very
// end. Empty text counts as zero groups and matches, so a match does not prove that a text was
// enciphered.
TEST_F(SaveFilesTest, Base64PatternMatchesOnlyPaddedGroups) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {{"", true},      {"QUJD", true},     {"QUI=", true}, {"QQ==", true}, {"QUJDRA==", true},
                          {"QUJ", false},  {"Q===", false},    {"QU=D", false}, {"QUJD=", false}, {"QUJ DA==", false},
                          {"{\"a\":1}", false}};
    for (const auto& c : cases) EXPECT_EQ(AES::IsBase64String(c.text), c.expected) << c.text;
}

TEST_F(SaveFilesTest, SaveAndLoadRoundTripThroughTheCipher) {
    EXPECT_TRUE(FileHelper::SaveFile(directory, "saveData", R"({"a":1})", true));
    EXPECT_TRUE(AES::IsBase64String(ReadRaw("saveData")));
    EXPECT_EQ(FileHelper::LoadFile(directory, "saveData", true), R"({"a":1})");
    EXPECT_EQ(FileHelper::LoadFile(directory, "saveData", false), ReadRaw("saveData"));
    EXPECT_TRUE(FileHelper::IsFileExist(directory, "saveData"));
    FileHelper::DeleteFile(directory, "saveData");
    EXPECT_FALSE(FileHelper::IsFileExist(directory, "saveData"));
    // A missing file gives nullopt, which callers can tell from an empty file, loaded as an empty
    // string.
    EXPECT_EQ(FileHelper::LoadFile(directory, "saveData", true), std::nullopt);
    FileHelper::DeleteFile(directory, "saveData");  // missing: nothing happens
}

TEST_F(SaveFilesTest, EmptyContentStaysEmptyAndPlainFilesStillRead) {
    engine::LogCapture capture;
    EXPECT_TRUE(FileHelper::SaveFile(directory, "empty", "", true));
    EXPECT_EQ(ReadRaw("empty"), "");
    EXPECT_EQ(FileHelper::LoadFile(directory, "empty", true), "");
    EXPECT_EQ(capture.count("Decrypt"), 0);  // an empty file is not deciphered

    EXPECT_TRUE(FileHelper::SaveFile(directory, "plain", R"({"b":2})", false));
    // Loading a plain file with deciphering on goes through Decrypt's fallback, which costs one
    // log line but returns the content unchanged.
    EXPECT_EQ(FileHelper::LoadFile(directory, "plain", true), R"({"b":2})");
    EXPECT_EQ(capture.count("Decrypt str: "), 1);
}

TEST_F(SaveFilesTest, AFailedWriteShowsTheAlertOnceAndKeepsThePreviousFile) {
    // This save has to come before the faulty file system is installed, or there would be no
    // earlier content to protect.
    ASSERT_TRUE(FileHelper::SaveFile(directory, "saveData", "first", false));
    auto fs = engine::testing::FaultyFileSystem::install();
    fs->fail(engine::testing::FileOp::Write, engine::FileError::DiskFull);
    engine::LogCapture capture;
    EXPECT_FALSE(FileHelper::SaveFile(directory, "saveData", "second", false));
    fs->clear();
    EXPECT_EQ(ReadRaw("saveData"), "first");
    ASSERT_EQ(alert->shown.size(), 1u);
    EXPECT_EQ(alert->shown[0].title, "Error");
    EXPECT_EQ(alert->shown[0].message, "Cannot save data, please check your storage.");
    EXPECT_EQ(alert->shown[0].accept, "OK");
    EXPECT_EQ(alert->shown[0].cancel, "");
    EXPECT_FALSE(alert->shown[0].hasAccept);
    EXPECT_EQ(capture.count("File> SaveFile error: "), 1);
}

// SaveFile creates the directory itself, so a refusal there must also return false and show one
// alert, as a failed write does.
TEST_F(SaveFilesTest, ADirectoryThatCannotBeCreatedFailsTheSameWay) {
    auto fs = engine::testing::FaultyFileSystem::install();
    fs->fail(engine::testing::FileOp::CreateDirectories, engine::FileError::AccessDenied);
    EXPECT_FALSE(FileHelper::SaveFile(Paths::Combine(directory, "sub"), "x", "data", false));
    fs->clear();
    EXPECT_EQ(alert->shown.size(), 1u);
}

TEST_F(SaveFilesTest, ACipherFailureNeverPutsPlainTextOnDisk) {
    ASSERT_TRUE(FileHelper::SaveFile(directory, "saveData", "old save", true));
    std::string before = ReadRaw("saveData");
    // A key of the wrong length makes enciphering fail.
    engine::ProcessRegistry::resetAll();
    testing::UseEnvironment({{"saveCipherKey", engine::Value("short")}});
    // The reset above dropped the adapter along with the key, so it is set again; otherwise the
    // failure would have nowhere to show its alert.
    AlertViewHelper::Instance().SetAlertViewAdapter(alert);
    engine::LogCapture capture;
    EXPECT_FALSE(FileHelper::SaveFile(directory, "saveData", "new secret save", true));
    EXPECT_EQ(ReadRaw("saveData"), before);
    EXPECT_EQ(alert->shown.size(), 1u);
    EXPECT_FALSE(capture.contains("new secret save"));
    EXPECT_FALSE(capture.contains("short"));
    // Encrypt's return value alone does not reveal a failure, so code that writes to disk must not
    // take the returned text as enciphered.
    EXPECT_EQ(AES::Encrypt("abc"), "abc");  // the text form falls back to its input
}

TEST_F(SaveFilesTest, DocumentsDirectoryDependsOnThePlatform) {
    struct Case {
        engine::Platform platform;
        const char* expected;
    };
    // The first three platforms use the persistent path as it is. Editor and desktop replace the
    // last part of the data path: /a/b/Game_Data becomes /a/b/Documents.
    const Case cases[] = {
        {engine::Platform::Android, "/data/app"},
        {engine::Platform::IOS, "/data/app"},
        {engine::Platform::Headless, "/data/app"},
        {engine::Platform::Editor, "/a/b/Documents"},
        {engine::Platform::Desktop, "/a/b/Documents"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::DocumentsDirectoryFor(c.platform, "/data/app", "/a/b/Game_Data"), c.expected);

    std::string documents = Paths::DocumentsDirectory();
    EXPECT_EQ(documents, app.dataFolder());
    EXPECT_TRUE(engine::Files::directoryExists(documents));
    EXPECT_EQ(Paths::FlightCacheDirectory(), Paths::Combine(app.dataFolder(), "flight"));
    // The result is a file URL, so the space in the directory is escaped as %20.
    EXPECT_EQ(FileHelper::GetAbsolutePath("/tmp/a b", "c.txt"), "file:///tmp/a%20b/c.txt");
}

TEST_F(SaveFilesTest, AlertHelperRefusesAMissingAdapterAndNeedsOneToShow) {
    engine::LogCapture capture;
    // A null adapter is logged and ignored rather than clearing the current one, which the alert
    // recorded below confirms.
    AlertViewHelper::Instance().SetAlertViewAdapter(nullptr);
    EXPECT_EQ(capture.count("AlertView> Null alert view adapter"), 1);
    int accepted = 0;
    AlertViewHelper::Instance().ShowAlertView("T", "M", "Yes", [&] { ++accepted; }, "No", nullptr);
    ASSERT_EQ(alert->shown.size(), 1u);  // the earlier adapter stayed
    EXPECT_EQ(alert->shown[0].cancel, "No");
    EXPECT_TRUE(alert->shown[0].hasAccept);

    // Since null cannot remove an adapter, resetting the process state is how the test gets a
    // helper without one.
    engine::ProcessRegistry::resetAll();
    testing::UseEnvironment();
    AlertViewHelper::Instance().ShowAlertView("T", "M", "OK", [&] { ++accepted; });
    EXPECT_EQ(capture.count("AlertView> No available alert view adapter"), 1);
    // Without an adapter the request is only logged; the accept callback must not run as if the
    // player had agreed.
    EXPECT_EQ(accepted, 0);
}

}  // namespace
}  // namespace Larkspan
