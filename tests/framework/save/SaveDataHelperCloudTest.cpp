/*
 * Drives SaveDataHelper's whole-save operations: merging the default save with the single-key
 * saves, turning the result into text and back, replacing local data with a cloud copy, and
 * sending or fetching that copy over HTTP. The fixture points the API endpoints at a loopback
 * server but leaves the user logged out until LogIn is called. Transfers finish on later frames,
 * so those tests set the server's reply first, start the transfer and pump frames until its effect
 * shows. Once the global context exists, default-save writes wait for the next frame; before that
 * they happen at once.
 */
#include "framework/save/SaveDataHelper.h"

#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/save/Paths.h"
#include "online/account/LsAuthentication.h"
#include "online/account/LsMultiplayer.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/save/SaveTestSupport.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

const char* const GET_PATH = "/API_GET_USER_SHARE_DATA";
const char* const UPDATE_PATH = "/API_UPDATE_USER_SHARE_DATA_LARGE";

class SaveDataHelperCloudTest : public ::testing::Test {
protected:
    // The server's key is the three private key parts set below joined in order; the upload test
    // relies on this when it expects no bad signatures.
    SaveDataHelperCloudTest() : server("k1k2k3") {
        testing::UseSaveEnvironment(false);
        EnvironmentVariables& env = GlobalContext::Environment();
        // Every endpoint points at the loopback server.
        for (const char* name : {"API_GET_USER_SHARE_DATA", "API_UPDATE_USER_SHARE_DATA_LARGE", "API_FLIGHT_GET_DATA",
                                 "API_FLIGHT2_GET_DATA", "API_SUBMIT_ERROR_LOG", "API_SUBMIT_CRASH_LOG", "API_LOG_TO_SQL"})
            env.trellisConsts[name] = AES::Encrypt(server.url(std::string("/") + name));
        PlatformData platform = env.android;
        platform.appName = "test.app";
        platform.publicKey = "PUB";
        platform.privateKey1 = "k1";
        platform.privateKey2 = "k2";
        platform.privateKey3 = "k3";
        env.SetAndroid(platform);
        env.SetiOS(platform);
    }

    void LogIn() {
        LsAuthentication::Instance().lsUserId = "user-1";
        LsAuthentication::Instance().authToken = "token-1";
    }
    SaveDataHelper& Store() { return SaveDataHelper::Instance(); }
    // Reads from disk, not through the store; the marker text keeps a missing file distinct from
    // one that is empty.
    std::string FileText(const std::string& name) {
        auto read = engine::Files::readText(Paths::Combine(Paths::DocumentsDirectory(), name));
        return read ? read.value : std::string("(missing)");
    }
    // Frames while the transfer runs on the client's worker thread.
    bool Pump(const std::function<bool()>& done) { return testing::pumpUntil(app, done); }

    // Members are built in this order and destroyed in reverse, so the server and the log capture
    // go away while the app still exists.
    engine::testing::TestApp app;
    engine::LogCapture log;
    testing::SigningServer server;
};

TEST_F(SaveDataHelperCloudTest, FullSaveMergesSingleSavesAndKeepsTheDefaultStamp) {
    Store().InitSingleSaveKeys({"dailyQuestKeys", "dailyQuestState"});
    Store().SetInt("plain", 1);
    auto defaultStamp = Store().LastUpdateTime();
    // Moves the clock so the single saves are written later than the default save; a merge that
    // took the newest stamp would fail the stamp check below.
    app.clock().advance(30);
    Store().SetInt("dailyQuestKeys", 2);
    Store().SetString("dailyQuestState", "s");
    SaveData full = Store().GetFullSaveData();
    EXPECT_EQ(full.GetInt("plain", 0), 1);
    EXPECT_EQ(full.GetInt("dailyQuestKeys", 0), 2);
    EXPECT_EQ(full.GetString("dailyQuestState", ""), "s");
    EXPECT_EQ(full.LastUpdateTime(), defaultStamp);
    EXPECT_FALSE(Store().DefaultSaveData().HasKey("dailyQuestKeys"));

    // The flag is read when the text is made, so flipping it here switches the form without a
    // restart; both forms must read back equal to the merged save.
    for (bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt);
        GlobalContext::Environment().encryptSaveData = encrypt;
        std::optional<std::string> text = Store().ToSaveText();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(AES::IsBase64String(*text), encrypt);
        SaveData back = SaveDataHelper::FromSaveText(*text);
        EXPECT_TRUE(back.CheckEqual(&full, true));
    }
}

TEST(SaveDataHelperSaveText, IsNoneWhenTheCipherFailsNeverThePlainSave) {
    engine::testing::TestApp app;
    // A key of the wrong length makes enciphering fail.
    testing::UseEnvironment({{"encryptSaveData", engine::Value(true)}, {"saveCipherKey", engine::Value("short")}});
    SaveDataHelper::Instance().SetString("note", "plain-save-text");
    // Capturing starts after the write, so only what ToSaveText logs is searched for the plain
    // text.
    engine::LogCapture log;
    std::optional<std::string> text = SaveDataHelper::Instance().ToSaveText();
    EXPECT_FALSE(text.has_value()) << text.value_or("");
    EXPECT_FALSE(log.contains("plain-save-text"));
}

TEST_F(SaveDataHelperCloudTest, FullSaveStaysWholeWhenAForeignDefaultFileSharesASingleEntry) {
    // The default file holds only an offset for dailyQuestKeys, with no value, and an x that
    // clashes with the one in the single file.
    ASSERT_TRUE(engine::Files::writeText(Paths::Combine(Paths::DocumentsDirectory(), "saveData"),
                                         R"({"_plain":"p","__dailyQuestKeys":5,"x":1})"));
    ASSERT_TRUE(engine::Files::writeText(
        Paths::Combine(Paths::DocumentsDirectory(), "saveData" + SaveDataHelper::Base64Key("dailyQuestKeys")),
        R"({"_dailyQuestKeys":9,"__dailyQuestKeys":2,"x":2})"));
    Store().InitSingleSaveKeys({"dailyQuestKeys"});
    SaveData full = Store().GetFullSaveData();
    // Value and offset must come from the same file: 9 - 2 = 7, whereas the default file's offset
    // would give 9 - 5 = 4.
    EXPECT_EQ(full.GetInt("dailyQuestKeys", 0), 7);
    EXPECT_EQ(full.GetString("plain", ""), "p");
    // On a clash the single file's entry replaces the default one.
    EXPECT_EQ(full.RawData()->get("x").asInt(), 2);
    EXPECT_EQ(log.count("SaveData> GetFullSaveData error:"), 1);
}

TEST_F(SaveDataHelperCloudTest, OverrideWritesSingleSavesAtOnceAndRunsTheCallbackAfterTheNextWrite) {
    Store().InitSingleSaveKeys({"dailyQuestKeys", "dailyQuestState"});
    // The cloud copy below has neither this key nor local, so both must be gone afterwards.
    Store().SetInt("dailyQuestState", 3);
    Store().SetInt("local", 1);
    Store().SetEnableLastUpdateTime(false);
    // Created only after the setup writes, which therefore reach disk at once; from here on the
    // default save waits for a frame.
    GlobalContext::CreateGlobalContext();
    std::vector<std::vector<std::string>> events;
    // The callback captures nothing and finds this test's vector through the static pointer, which
    // is set again on each run.
    static std::vector<std::vector<std::string>>* sink;
    sink = &events;
    EventCenter::RegisterEvent<OnSaveFinishEvent>(
        EventCallbackWithData<OnSaveFinishEvent>([](OnSaveFinishEvent& e) { sink->push_back(e.keyList); }));

    SaveData cloud;
    cloud.SetInt("dailyQuestKeys", 40);
    cloud.SetInt("remote", 2);
    app.clock().advance(60);
    int finished = 0;
    Store().OverrideSaveData(cloud, [&] { ++finished; });
    // The test clock does not move between the override and this reading, so the stamp can be
    // compared exactly below.
    auto overrideTime = engine::DateTime::now();
    // The single files are written at once, without an event; the default file waits a frame.
    EXPECT_EQ(SaveData(std::string_view(FileText(Store().SingleSaveFileName("dailyQuestKeys")))).GetInt("dailyQuestKeys", 0), 40);
    // A single key missing from the cloud copy has its file emptied, not left at 3.
    EXPECT_EQ(FileText(Store().SingleSaveFileName("dailyQuestState")), "{}");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(finished, 0);
    app.step();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(events.size(), 1u);
    SaveData file(std::string_view(FileText("saveData")));
    EXPECT_EQ(file.GetInt("remote", 0), 2);
    EXPECT_FALSE(file.HasKey("dailyQuestKeys"));
    EXPECT_FALSE(file.HasKey("local"));
    EXPECT_EQ(Store().GetInt("dailyQuestKeys", 0), 40);
    EXPECT_EQ(Store().GetInt("dailyQuestState", -1), -1);
    // The cloud copy gave up a key, so it was stamped at the override.
    EXPECT_EQ(Store().LastUpdateTime(), overrideTime);
    EXPECT_TRUE(Store().EnableLastUpdateTime());
    app.runFrames(3);
    EXPECT_EQ(finished, 1);
}

TEST_F(SaveDataHelperCloudTest, OverrideWithoutSingleKeysKeepsTheCloudStampAndRefusesUnreadableCopies) {
    // With no single keys nothing is taken out of the copy, so its stamp is kept; a reads as 3 - 1
    // = 2.
    SaveData cloud(std::string_view(R"({"_a":3,"__a":1,"Larkspan_SaveData_LAST_UPDATE_TIME":638000000000000000})"));
    int finished = 0;
    Store().OverrideSaveData(cloud, [&] { ++finished; });
    // There is no global context here, so the write and its callback happen inside the call.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Store().LastUpdateTime().ticks(), 638000000000000000);
    EXPECT_EQ(Store().GetInt("a", 0), 2);

    // Valid JSON but an array, not an object: the override is refused, the callback does not run
    // and the old data stays.
    Store().OverrideSaveData(SaveData(std::string_view("[]")), [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Store().GetInt("a", 0), 2);
    EXPECT_EQ(log.count("SaveData> OverrideSaveData error:"), 1);
}

TEST_F(SaveDataHelperCloudTest, TwoUploadRequestsInOneFrameSendOneFullSaveOnTheNextFrame) {
    server.reply(UPDATE_PATH, testing::replyOf(200, testing::okEnvelope("{}")));
    GlobalContext::CreateGlobalContext();
    Store().InitSingleSaveKeys({"dailyQuestKeys"});
    Store().SetInt("a", 5);
    Store().SetInt("dailyQuestKeys", 6);

    Store().UploadCloudSave();
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save uploading failed, error = client is not logged in"), 1);
    LogIn();
    Store().UploadCloudSave();
    Store().UploadCloudSave();
    EXPECT_TRUE(server.requests(UPDATE_PATH).empty());
    ASSERT_TRUE(Pump([&] { return !server.requests(UPDATE_PATH).empty(); }));
    // Gives a second request time to turn up before the count is checked.
    app.runFrames(5);
    auto sent = server.requests(UPDATE_PATH);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(server.badSignatures(), 0);
    EXPECT_EQ(sent[0].field("appName"), "test.app");
    EXPECT_EQ(sent[0].field("lsUserId"), "user-1");
    EXPECT_EQ(sent[0].field("authToken"), "token-1");
    EXPECT_EQ(sent[0].field("type"), "p:saveData");
    SaveData uploaded(std::string_view(sent[0].field("userDataS3")));
    EXPECT_EQ(uploaded.GetInt("a", 0), 5);
    EXPECT_EQ(uploaded.GetInt("dailyQuestKeys", 0), 6);

    // A later request is scheduled again.
    Store().UploadCloudSave();
    ASSERT_TRUE(Pump([&] { return server.requests(UPDATE_PATH).size() == 2; }));
}

TEST_F(SaveDataHelperCloudTest, FailedUploadLogsTheStatusAndTheReplyLengthOnly) {
    // Failure replies may echo the request: the account's token and the whole save.
    struct Case {
        int status;
        std::string body;
        std::string line;
    };
    // Both bodies contain the login token and a marker for the save text; the second has no error
    // object, so its logged error code is empty.
    const std::string echoed = R"({"error":{"code":"E7","message":"down token-1","details":"SECRET-SAVE"}})";
    const std::string refused = R"({"status":"fail","result":"SECRET-SAVE token-1","timestamp":1})";
    const std::vector<Case> cases = {
        {500, echoed, "error = 500:"},
        {200, echoed, "error = , error code = E7, reply length = " + std::to_string(echoed.size())},
        {200, refused, "error = , error code = , reply length = " + std::to_string(refused.size())},
    };
    GlobalContext::CreateGlobalContext();
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new capture for each case, so a failure line from the previous one cannot end the wait
        // early.
        engine::LogCapture lines;
        server.reply(UPDATE_PATH, testing::replyOf(c.status, c.body));
        Store().UploadCloudSaveImmediate();
        ASSERT_TRUE(Pump([&] { return lines.contains("SaveData> Larkspan cloud save uploading failed, "); }));
        EXPECT_TRUE(lines.contains("SaveData> Larkspan cloud save uploading failed, " + c.line));
        EXPECT_FALSE(lines.contains("SECRET"));
        EXPECT_FALSE(lines.contains("token-1"));
    }
}

TEST_F(SaveDataHelperCloudTest, DownloadHandsTheAccountCopyOrNothingToTheCallback) {
    GlobalContext::CreateGlobalContext();
    std::vector<std::optional<SaveData>> results;
    auto collect = [&](std::optional<SaveData> save) { results.push_back(std::move(save)); };

    Store().DownloadCloudSave(collect);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].has_value());
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save downloading failed, error = client is not logged in"), 1);

    LogIn();
    // The save travels as a JSON string inside the reply, hence the escaped quotes; it reads as 5
    // - 2 = 3.
    server.reply(GET_PATH, testing::replyOf(200, testing::okEnvelope(
                                                     R"([{"api":"largedata","userDataS3":"{\"_a\":5,\"__a\":2}"}])")));
    Store().DownloadCloudSave(collect);
    ASSERT_TRUE(Pump([&] { return results.size() == 2; }));
    ASSERT_TRUE(results[1].has_value());
    EXPECT_EQ(results[1]->GetInt("a", 0), 3);
    auto asked = server.requests(GET_PATH);
    // One request only: the logged-out call above never reached the server.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].field("lsUserId"), "user-1");
    EXPECT_EQ(asked[0].field("getDataForlsUserId"), "user-1");
    EXPECT_EQ(asked[0].field("isFriends"), "1");
    EXPECT_EQ(asked[0].field("type"), "p:saveData");

    server.reply(GET_PATH, testing::replyOf(500, R"({"error":{"code":"E","message":"down","details":""}})"));
    Store().DownloadCloudSave(collect);
    ASSERT_TRUE(Pump([&] { return results.size() == 3; }));
    EXPECT_FALSE(results[2].has_value());
    EXPECT_EQ(log.count("SaveData> Larkspan cloud save downloading failed, error = isSuccess=False,data=,errorMessage="), 1);

    // A reply holding text that is no save gives an unreadable save, never stamped.
    server.reply(GET_PATH, testing::replyOf(200, testing::okEnvelope(R"([{"api":"largedata","userDataS3":"garbage"}])")));
    Store().DownloadCloudSave(collect);
    ASSERT_TRUE(Pump([&] { return results.size() == 4; }));
    ASSERT_TRUE(results[3].has_value());
    // The optional is filled even though the text is unusable, so callers must check
    // CanDeserialize and not has_value alone.
    EXPECT_FALSE(results[3]->CanDeserialize());
    // A save without a stamp reports the start of 1970.
    EXPECT_EQ(results[3]->LastUpdateTime(), *engine::DateTime::fromParts(1970, 1, 1));
}

}  // namespace
}  // namespace Larkspan
