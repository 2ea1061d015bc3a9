/*
 * Checks how a flight reply becomes a list of promotions, how the downloaded table is cached, and
 * how a promotion fetches its media. Replies are assembled as text by Reply and Row and fed to the
 * shared table, either by parsing them directly or as a finished download. The media tests take a
 * promotion from that list, register callbacks, start the download and pump frames until an answer
 * arrives. The last test builds its own app per platform, because the platform is fixed when the
 * app is constructed.
 */
#include "online/crosspromo/CrossPromoData.h"

#include "engine/crypto/Crypto.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveKeys.h"
#include "online/crosspromo/CrossPromoFlightTable.h"
#include "tests/framework/http/SigningServer.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

// The hash ends up in the settings when the reply is parsed, so tests can pass their own value to
// tell replies apart.
std::string Reply(const std::string& rows, const std::string& hash = "h1") {
    return R"({"result":{"flight":3,"lastUpdateHash":")" + hash + R"(","summaryData":[)" + rows + "]}}";
}

// The cells go into the JSON string without escaping, so they must not hold quotes or backslashes.
// Each cell has the form key=value and ends with a semicolon.
std::string Row(const std::string& cells) { return R"({"dataType":"games","dataValue":")" + cells + R"("})"; }

// The app is a member and is therefore complete before the constructor body sets the environment.
struct CrossPromoTest : ::testing::Test {
    engine::testing::TestApp app;
    CrossPromoTest() { testing::UseEnvironment(); }
    CrossPromoFlightTable& Table() { return CrossPromoFlightTable::Instance(); }
};

// The first row covers the conversions: the unknown device "fridge" is dropped, "-" and "--" both
// read as empty, type 1 becomes WinScreen, and percent-encoded links are decoded.
TEST_F(CrossPromoTest, RowsBecomePromotions) {
    Table().ParseTextFlightData(Reply(
        Row("appName=com.a;title=A;priority=5;frequency=2;device=googleplay|amazon|fridge;tagline=--;videoUrl=-;"
            "clickUrl=https%3A%2F%2Fx.test%2Fa;verifySchema=com.a;type=1;imageUrl=http%3A%2F%2Fimg.test%2Fa.jpg;") +
        "," + Row("appName=com.b;videoUrl=http%3A%2F%2Fv.test%2Fsame.mp4;imageUrl=--;") + "," +
        Row("appName=com.c;videoUrl=http://v.test/same.mp4;")));
    const auto& list = Table().CrossPromoDataList();
    ASSERT_EQ(list.size(), 3u);
    const CrossPromoData& a = *list[0];
    EXPECT_EQ(a.appName, "com.a");
    EXPECT_EQ(a.priority, 5);
    EXPECT_EQ(a.frequency, 2);
    EXPECT_EQ(a.device, (std::vector<CrossPromoDevice>{CrossPromoDevice::GooglePlay, CrossPromoDevice::Amazon}));
    EXPECT_EQ(a.tagline, "");
    EXPECT_EQ(a.videoUrl, "");
    EXPECT_FALSE(a.VideoFilePath);
    EXPECT_EQ(a.clickUrl, "https://x.test/a");
    EXPECT_EQ(a.type, CrossPromoType::WinScreen);
    ASSERT_TRUE(a.ImageFilePath);
    // The cache name is the digest of the decoded URL, so hashing the encoded cell text would give
    // a different file.
    EXPECT_EQ(*a.ImageFilePath,
              engine::Files::join(engine::DataFolder::cache(), engine::md5HexUpper("http://img.test/a.jpg") + "_promo.jpg"));
    // One row gives the URL percent-encoded and the other gives it plain. They share a path only
    // because decoding comes before the digest.
    ASSERT_TRUE(list[1]->VideoFilePath && list[2]->VideoFilePath);
    EXPECT_EQ(*list[1]->VideoFilePath, *list[2]->VideoFilePath) << "one URL, one cache file";
    EXPECT_FALSE(list[1]->ImageFilePath);
    EXPECT_EQ(engine::Settings::getString(SaveKeys::CROSS_PROMO_LAST_UPDATE_HASH), "h1");
}

// The list is filled with one promotion first, so an emptied list would show. In both switch
// positions the skip reply must neither replace it nor write a cache file.
TEST_F(CrossPromoTest, AReplyThatSaysSkipIsATableOnlyWithoutTheHashSwitch) {
    Table().ParseTextFlightData(Reply(Row("appName=com.a;")));
    for (bool hashSwitch : {true, false}) {
        SCOPED_TRACE(hashSwitch);
        GlobalContext::Environment().enableFlightLastHash = hashSwitch;
        engine::LogCapture log;
        Table().OnFlightDownloaded(true, R"({"status":"skip"})", "");
        EXPECT_EQ(Table().CrossPromoDataList().size(), 1u) << "no games table, the list stays";
        EXPECT_EQ(FileHelper::IsFileExist(Paths::FlightCacheDirectory(), "crossPromoFlight.txt"), false);
        // The logged length is that of {"status":"skip"}, 17 characters, which shows that the
        // reply went through the normal finish path with the switch off.
        if (!hashSwitch) {
            EXPECT_TRUE(log.contains("OnFetchCrossPromoFinished: result length = 17, error = "));
        }
    }
}

// Parsing com.z in between overwrites the list in memory. Getting com.a and com.b back therefore
// proves that LoadFlightData read the file, and that plain parsing had not overwritten that file.
TEST_F(CrossPromoTest, ADownloadedTableIsCachedAndReadBackAtTheNextLoad) {
    Table().OnFlightDownloaded(true, Reply(Row("appName=com.a;") + "," + Row("appName=com.b;"), "h2"), "");
    EXPECT_EQ(Table().CrossPromoDataList().size(), 2u);
    ASSERT_TRUE(FileHelper::IsFileExist(Paths::FlightCacheDirectory(), "crossPromoFlight.txt"));
    Table().ParseTextFlightData(Reply(Row("appName=com.z;")));
    Table().LoadFlightData();
    ASSERT_EQ(Table().CrossPromoDataList().size(), 2u);
    EXPECT_EQ(Table().CrossPromoDataList()[1]->appName, "com.b");
}

// Nothing has been downloaded and no built-in resource added, so both sources are missing; the
// load must end with a log message and an empty list.
TEST_F(CrossPromoTest, WithoutCacheOrBuiltInCopyTheListStaysEmpty) {
    engine::LogCapture log;
    Table().LoadFlightData();
    EXPECT_TRUE(Table().CrossPromoDataList().empty());
    EXPECT_TRUE(log.contains("Cross Promo flight data is not available"));
}

// The server belongs to the derived fixture, so it is destroyed before the app in the base.
struct CrossPromoMediaTest : CrossPromoTest {
    test_support::LoopbackServer server;
    // The default image value "-" counts as no image, which leaves ImageFilePath unset. Every call
    // parses a new one-row table, and the returned shared pointer keeps its promotion alive by
    // itself.
    std::shared_ptr<CrossPromoData> Promo(const std::string& video, const std::string& image = "-") {
        Table().ParseTextFlightData(Reply(Row("appName=com.a;videoUrl=" + video + ";imageUrl=" + image + ";")));
        return Table().CrossPromoDataList().at(0);
    }
    bool Pump(const std::function<bool()>& done) { return testing::pumpUntil(app, done); }
};

// Callbacks are registered before DownloadFile starts. There is one waiting slot for the video, so
// the second callback takes the place of the first, which is never called.
TEST_F(CrossPromoMediaTest, AVideoIsDownloadedOnceUnderItsDigestAndThenAnsweredAtOnce) {
    server.reply("/v.mp4", {.status = 200, .body = "VIDEO"});
    auto promo = Promo(server.url("/v.mp4"));
    std::vector<std::pair<bool, std::string>> answers;
    int replaced = 0;
    promo->GetVideoFilePath([&](bool, const std::string&) { ++replaced; });
    promo->GetVideoFilePath([&](bool ok, const std::string& path) { answers.emplace_back(ok, path); });
    std::optional<std::pair<bool, std::string>> image;
    promo->GetImageFilePath([&](bool ok, const std::string& path) { image.emplace(ok, path); });
    promo->DownloadFile();
    // No frame has been pumped yet, so the image answer must have come from within the calls
    // above.
    ASSERT_TRUE(image) << "no image URL: answered at once";
    EXPECT_EQ(*image, std::make_pair(false, std::string()));
    ASSERT_TRUE(Pump([&] { return !answers.empty(); }));
    EXPECT_EQ(replaced, 0) << "a later callback replaces a waiting one";
    EXPECT_TRUE(answers[0].first);
    // The expected name is computed at run time because the server's URL is part of the digest.
    EXPECT_EQ(engine::Files::fileName(answers[0].second), engine::md5HexUpper(server.url("/v.mp4")) + "_promo.mp4");
    EXPECT_EQ(engine::Files::readText(answers[0].second).value, "VIDEO");
    EXPECT_TRUE(promo->IsVideoReady);
    // With the video ready, the callback runs inside this call: the count reaches 2 without a
    // frame, and the server still has a single request.
    promo->GetVideoFilePath([&](bool ok, const std::string& path) { answers.emplace_back(ok, path); });
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(server.requestCount(), 1u);
}

// The answer carries the intended path even on failure, so a caller must go by the flag and not by
// a non-empty path. The error body "partial" must not be left there as a cached video.
TEST_F(CrossPromoMediaTest, AFailedDownloadAnswersFalseAndLeavesNoFile) {
    server.reply("/gone.mp4", {.status = 404, .body = "partial"});
    auto promo = Promo(server.url("/gone.mp4"));
    std::optional<std::pair<bool, std::string>> answer;
    promo->GetVideoFilePath([&](bool ok, const std::string& path) { answer.emplace(ok, path); });
    promo->DownloadFile();
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second, *promo->VideoFilePath);
    EXPECT_FALSE(engine::Files::exists(*promo->VideoFilePath));
    EXPECT_FALSE(promo->IsVideoReady);
}

// An existing file at the digest path is enough, whatever it contains. The answer is compared
// without pumping, so an empty optional would mean that it did not come at once.
TEST_F(CrossPromoMediaTest, AFileAlreadyCachedIsNotFetchedAgain) {
    auto promo = Promo(server.url("/cached.mp4"));
    ASSERT_TRUE(engine::Files::writeText(*promo->VideoFilePath, "OLD").ok());
    std::optional<bool> answer;
    promo->GetVideoFilePath([&](bool ok, const std::string&) { answer = ok; });
    promo->DownloadFile();
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace Larkspan

namespace Larkspan {
namespace {

// The same reply is handed over on both platforms with the debug flag on, so the platform alone
// decides whether the built-in copy is written.
TEST(CrossPromoFlightTableInEditor, ADownloadedTableBecomesTheBuiltInCopyOnlyInsideTheEditor) {
    for (engine::Platform platform : {engine::Platform::Editor, engine::Platform::Android}) {
        SCOPED_TRACE(engine::platformName(platform));
        const std::string project = engine::testing::makeTempFolder("ls-editor");
        // The resources folder has to exist before the app that is pointed at it is constructed.
        engine::Files::createDirectories(project + "/resources");
        engine::testing::TestAppOptions options;
        options.identity.platform = platform;
        options.resourcesFolder = project + "/resources";
        engine::testing::TestApp app(options);
        testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        engine::LogCapture log;
        const std::string reply = Reply(Row("appName=com.a;"), "h9");
        CrossPromoFlightTable::Instance().OnFlightDownloaded(true, reply, "");
        const bool inEditor = platform == engine::Platform::Editor;
        EXPECT_EQ(FileHelper::IsFileExist(Paths::FlightBinaryDirectory(), "crossPromoFlight.txt"), inEditor);
        if (inEditor) {
            // The stored copy must equal the reply as received, not a rewritten form of the parsed
            // table.
            EXPECT_EQ(FileHelper::LoadFile(Paths::FlightBinaryDirectory(), "crossPromoFlight.txt", false).value_or(""), reply);
            EXPECT_TRUE(log.contains("Default cross promo flight updated @ " + Paths::FlightBinaryDirectory() +
                                     "/crossPromoFlight.txt"));
        }
        // Expectations do not leave the loop body when they fail, so the temporary folder is still
        // removed.
        engine::Files::deleteDirectory(project);
    }
}

}  // namespace
}  // namespace Larkspan
