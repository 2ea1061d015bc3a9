/*
 * Takes FlightHtmlHelper through its working path: download an editor page, change it through CSV,
 * then write a page of its own and open it. A local server object supplies the replies, and the
 * fixture pumps the app until the download callback has run. The helper is reached through
 * Instance(), and its operations depend on a page having been downloaded first. The tests also
 * cover what happens without a page, without a view page address and after a failed request.
 */
#include "framework/tools/FlightHtmlHelper.h"

#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "tests/framework/http/SigningServer.h"

#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

using testing::pumpUntil;

// The web editor's page as it arrives: links relative to its own view page.
const std::string kEditorPage =
    "<html><head><script src='https://tracker.example/t.js'></script></head><body>\n"
    "<form action=\"viewData.php?type=BoosterConfig&sort=\" method=\"post\">\n"
    "<h3>type = {BoosterConfig}</h3>\n"
    "<table border=\"1\">\n"
    "<tbody><tr>\n"
    "<td><a href='viewData.php?type=BoosterConfig&sort=pk_id'>pk_id</a></td>\n"
    "<td><a href='viewData.php?type=BoosterConfig&sort=cost'>cost</a></td>\n"
    "</tr>\n"
    "<tr>\n"
    "<td><input type='text' name='BoosterConfig===pk_id[]' value='SpeedUp'></td>\n"
    "<td><input type='text' name='BoosterConfig===cost[]' value='100'></td>\n"
    "</tr>\n"
    "<tr>\n"
    "<td><input type='text' name='BoosterConfig===pk_id[]' value='Invicible'></td>\n"
    "<td><input type='text' name='BoosterConfig===cost[]' value='250'></td>\n"
    "</tr>\n"
    "</table><br><input type=\"submit\" value=\"Save\">\n"
    "</form></body></html>\n";

// The address the page's relative links are resolved against. It is also what the tests expect in
// front of `?type=`.
const char* kViewPage = "https://flights.example/larkspanFlights/viewData.php";

// The app is declared before the server, so it is built first and destroyed last.
class FlightHtmlHelperTest : public ::testing::Test {
protected:
    FlightHtmlHelperTest() : server("k1k2k3") {}
    void SetUp() override {
        testing::useTestEnvironment();
        EnvironmentVariables& env = GlobalContext::Environment();
        testing::pointEndpointsAt(server);
        // The address is stored in encrypted form, while sortUrl later shows it in plain text, so
        // the helper decrypts it before use.
        env.trellisConsts[FlightHtmlHelper::VIEW_DATA_CONST] = AES::Encrypt(kViewPage);
        env.enableCrossPromoHelper = false;
        server.requireSignature(false);
        GlobalContext::CreateGlobalContext();
    }
    // Starts a download and runs the app until the callback reports. The optional tells "not
    // finished yet" from "finished with false"; if the wait gives up, the expectation fails and
    // the result counts as false. The callback writes to a local variable, so it has to run before
    // this method returns.
    bool download(const std::string& path) {
        std::optional<bool> finished;
        FlightHtmlHelper::Instance().StartDownload(server.url(path), [&](bool ok) { finished = ok; });
        EXPECT_TRUE(pumpUntil(app, [&] { return finished.has_value(); }));
        return finished.value_or(false);
    }

    engine::testing::TestApp app;
    testing::SigningServer server;
};

TEST_F(FlightHtmlHelperTest, EveryOperationNeedsADownloadedPage) {
    engine::LogCapture log;
    FlightHtmlHelper& helper = FlightHtmlHelper::Instance();
    std::string folder = engine::testing::makeTempFolder("ls-html");
    helper.SaveCsv(folder, "table.csv");
    helper.ParseCsv(folder, "table.csv");
    helper.ParseCsvText("T\na\n1\n");
    helper.OpenSubmittableHtml();
    // With no page, a lookup gives null and the CSV text is empty, so callers get a plain
    // "nothing" and no exception.
    EXPECT_EQ(helper.FindValueData("SpeedUp", "cost"), nullptr);
    EXPECT_EQ(helper.GetCsvText(), "");
    // Each operation must log its refusal exactly once. The colon after the name keeps ParseCsv
    // from also matching the line logged by ParseCsvText.
    for (const char* op : {"SaveCsv", "ParseCsv", "ParseCsvText", "OpenSubmittableHtml", "FindValueData"})
        EXPECT_EQ(log.count(std::string("> FlightHtmlHelper.") + op +
                            ": No HTML information, Please invoke the Init method."),
                  1)
            << op;
    // The refusal comes before any side effect: no file is written and no address is opened.
    EXPECT_FALSE(engine::Files::exists(engine::Files::join(folder, "table.csv")));
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    EXPECT_FALSE(helper.IsDownloaded());
}

TEST_F(FlightHtmlHelperTest, DownloadsEditsThroughCsvAndOpensItsOwnPage) {
    server.reply("/view", testing::replyOf(200, kEditorPage));
    ASSERT_TRUE(download("/view"));
    FlightHtmlHelper& helper = FlightHtmlHelper::Instance();
    ASSERT_TRUE(helper.IsDownloaded());
    EXPECT_EQ(helper.HtmlData()->TableName(), "BoosterConfig");
    // The relative `viewData.php?type=BoosterConfig&sort=` becomes the full view page address
    // followed by the same query.
    EXPECT_EQ(helper.HtmlData()->sortUrl, std::string(kViewPage) + "?type=BoosterConfig&sort=");
    ASSERT_NE(helper.FindValueData("Invicible", "cost"), nullptr);
    EXPECT_EQ(helper.FindValueData("Invicible", "cost")->Value, "250");

    std::string folder = engine::testing::makeTempFolder("ls-html");
    helper.SaveCsv(folder, "booster.csv");
    EXPECT_EQ(FileHelper::LoadFile(folder, "booster.csv", false).value_or(""),
              "BoosterConfig\npk_id,cost\nSpeedUp,100\nInvicible,250\n");
    // Overwrites the saved file as a spreadsheet edit would: one changed number, and one quoted
    // text with characters that HTML must escape.
    FileHelper::SaveFile(folder, "booster.csv", "BoosterConfig\npk_id,cost\nSpeedUp,120\nInvicible,\"It's <b>\"\n", false);
    helper.ParseCsv(folder, "booster.csv");
    EXPECT_EQ(helper.FindValueData("SpeedUp", "cost")->Value, "120");

    // Writes the page to the documents directory from the model as the CSV left it, so it must
    // show 120 and not the downloaded 100.
    helper.OpenSubmittableHtml();
    std::string page = FileHelper::LoadFile(Paths::DocumentsDirectory(), "trellisTemp.html", false).value_or("");
    EXPECT_NE(page.find("<form action=\"" + std::string(kViewPage) + "?type=BoosterConfig&amp;sort=\""),
              std::string::npos);
    EXPECT_NE(page.find("<td><input type='text' name='BoosterConfig===cost[]' value='120'></td>"), std::string::npos);
    // The CSV quotes are gone, and the text is escaped only now, on its way into the attribute.
    EXPECT_NE(page.find("value='It&#39;s &lt;b&gt;'"), std::string::npos);
    EXPECT_EQ(page.find("tracker.example"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    ASSERT_EQ(engine::Application::openedUrls().size(), 1u);
    const std::string& opened = engine::Application::openedUrls()[0];
    // A reverse search limited to position 0 is a test for the beginning of the text.
    EXPECT_EQ(opened.rfind("file:///", 0), 0u) << opened;
    EXPECT_EQ(opened.substr(opened.size() - std::string("/trellisTemp.html").size()), "/trellisTemp.html");
    EXPECT_EQ(opened.find("file:////"), std::string::npos);
    // The page as downloaded is not kept on disk anywhere.
    EXPECT_FALSE(FileHelper::IsFileExist(Paths::DocumentsDirectory(), "trellisOriginalTemp.html"));
}

TEST_F(FlightHtmlHelperTest, WithoutAViewPageAddressTheLinksStayAsTheyCame) {
    // Erased before the download, because the links are resolved, and the message about the
    // address logged, while the page is being taken in.
    GlobalContext::Environment().trellisConsts.erase(FlightHtmlHelper::VIEW_DATA_CONST);
    server.reply("/view", testing::replyOf(200, kEditorPage));
    engine::LogCapture log;
    ASSERT_TRUE(download("/view"));
    EXPECT_TRUE(log.contains("FlightHtmlHelper: no view page address (FLIGHT_VIEW_DATA_URL), the page's links stay relative"));
    FlightHtmlHelper& helper = FlightHtmlHelper::Instance();
    EXPECT_EQ(helper.HtmlData()->sortUrl, "viewData.php?type=BoosterConfig&sort=");
    helper.OpenSubmittableHtml();
    std::string page = FileHelper::LoadFile(Paths::DocumentsDirectory(), "trellisTemp.html", false).value_or("");
    // Even an unresolved link is escaped on writing: the plain `&` held in sortUrl becomes
    // `&amp;`.
    EXPECT_NE(page.find("<form action=\"viewData.php?type=BoosterConfig&amp;sort=\""), std::string::npos) << page;
}

TEST_F(FlightHtmlHelperTest, FailedDownloadReportsFalseAndLogsOnlyTheLength) {
    // The body has 21 characters, 8 for `session=` and 13 for the rest, which is the length the
    // log must show in place of the text.
    server.reply("/view", testing::replyOf(500, "session=SECRET-COOKIE"));
    engine::LogCapture log;
    // The request does complete, so the callback runs, but an error status counts as a failed
    // download and leaves no page behind.
    EXPECT_FALSE(download("/view"));
    EXPECT_FALSE(FlightHtmlHelper::Instance().IsDownloaded());
    EXPECT_TRUE(log.contains("> FlightHtmlHelper: error=500:"));
    EXPECT_TRUE(log.contains(",result length=21"));
    EXPECT_FALSE(log.contains("SECRET"));
}

}  // namespace
}  // namespace Larkspan
