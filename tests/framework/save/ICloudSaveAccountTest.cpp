/*
 * Runs SaveDataHelper's cloud transfers against an account held in memory, with no server
 * involved. The account answers inside the call from its public fields, so a test sets login
 * state, reply and stored text first and can check a download's result on the next line. An upload
 * is different once the global context exists: it is handed over on the next frame, so the test
 * must step the app before looking at the uploads list.
 */
#include "framework/save/ICloudSaveAccount.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/save/SaveTestSupport.h"
#include "tests/framework/support/InstalledForTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// An account of the test's own: answers at once with what the test set.
struct ScriptedAccount final : ICloudSaveAccount {
    bool loggedIn = false;
    // Shared by both transfers, so changing it between calls turns later uploads and downloads
    // alike into failures.
    HttpRequestResult reply;
    std::optional<std::string> stored;
    std::vector<std::string> uploads;

    bool IsLogin() const override { return loggedIn; }
    void DownloadSave(DownloadCallback callback) override { callback(reply, stored); }
    void UploadSave(const std::string& saveText, UploadCallback callback) override {
        uploads.push_back(saveText);
        callback(reply);
    }
};

class CloudSaveAccountTest : public ::testing::Test {
protected:
    CloudSaveAccountTest() { testing::UseSaveEnvironment(false); }
    SaveDataHelper& Store() { return SaveDataHelper::Instance(); }
    engine::testing::TestApp app;
    engine::LogCapture log;
    ScriptedAccount account;
};

TEST_F(CloudSaveAccountTest, TheCloudSaveGoesThroughTheInstalledAccount) {
    testing::InstalledForTest<ICloudSaveAccount> install(&account);
    GlobalContext::CreateGlobalContext();
    std::vector<std::optional<SaveData>> downloads;
    auto collect = [&](std::optional<SaveData> save) { downloads.push_back(std::move(save)); };

    // Still logged out: each call logs its own failure, and the download answers with an empty
    // optional instead of leaving the caller waiting.
    Store().UploadCloudSave();
    Store().DownloadCloudSave(collect);
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save uploading failed, error = client is not logged in"), 1);
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save downloading failed, error = client is not logged in"), 1);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(downloads[0].has_value());

    account.loggedIn = true;
    account.reply.isSuccess = true;
    // An integer is kept as two entries, the value under _a and an offset under __a, so this save
    // reads as 5 - 2 = 3.
    account.stored = R"({"_a":5,"__a":2})";
    Store().SetInt("b", 7);
    Store().UploadCloudSave();
    EXPECT_TRUE(account.uploads.empty());  // the next frame
    app.step();
    ASSERT_EQ(account.uploads.size(), 1u);
    EXPECT_EQ(SaveData(std::string_view(account.uploads[0])).GetInt("b", 0), 7);
    Store().DownloadCloudSave(collect);
    ASSERT_EQ(downloads.size(), 2u);
    ASSERT_TRUE(downloads[1].has_value());
    EXPECT_EQ(downloads[1]->GetInt("a", 0), 3);

    // The stored text is still set here, so the empty result comes from the failed reply alone.
    account.reply.isSuccess = false;
    account.reply.requestError = "offline";
    Store().DownloadCloudSave(collect);
    ASSERT_EQ(downloads.size(), 3u);
    EXPECT_FALSE(downloads[2].has_value());
    EXPECT_TRUE(log.contains("SaveData> Larkspan cloud save downloading failed, error = isSuccess=False,requestResult=,"
                             "requestError=offline"));
}

TEST_F(CloudSaveAccountTest, WithNoAccountInstalledTheCloudSaveIsLoggedOut) {
    testing::InstalledForTest<ICloudSaveAccount> none(nullptr);
    // The outer optional tells whether the callback ran, the inner one whether it was given a
    // save.
    std::optional<std::optional<SaveData>> download;
    Store().DownloadCloudSave([&](std::optional<SaveData> save) { download = std::move(save); });
    Store().UploadCloudSaveImmediate();
    ASSERT_TRUE(download.has_value());
    EXPECT_FALSE(download->has_value());
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save downloading failed, error = client is not logged in"), 1);
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save uploading failed, error = client is not logged in"), 1);
}

}  // namespace
}  // namespace Larkspan
