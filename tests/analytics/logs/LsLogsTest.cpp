/*
 * Sends two heartbeat records through LsLogs and reads them back from disk, which checks both the
 * text of a record and the numbering of the stored files. The next log id is read before the first
 * record is written, because the files are found again by counting up from it.
 */
#include "analytics/logs/LsLogs.h"

#include "engine/json/Json.h"
#include "engine/testing/TestApp.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "online/logs/LsLogsHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

std::string StoredLine(int id) {
    auto text = FileHelper::LoadFile(Paths::DocumentsDirectory(), LsLogsHelper::FileNameFor(id), true);
    if (!text) return "";
    auto json = engine::Json::parse(*text);
    return json ? json.value()["log"].asText() : "";
}

TEST(LsLogsTest, HeartbeatRecordsGoToTheSessionLogInOrder) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    int first = LsLogsHelper::LogId();
    LsLogs::LsAppFinishLoadingLog("Init", "success");
    LsLogs::LsAppExitLog();
    std::string loading = StoredLine(first);
    EXPECT_EQ(loading.rfind("event_category=heartbeat;;;event_name=app_finish_loading;;;", 0), 0u) << loading;
    // The separator is part of the search text, so the sub_type field cannot be mistaken for type.
    std::size_t type = loading.find(";;;type=Init");
    ASSERT_NE(type, std::string::npos) << loading;
    EXPECT_EQ(loading.find(";;;sub_type=success"), type + std::string(";;;type=Init").size());
    EXPECT_NE(StoredLine(first + 1).find("event_name=app_exit"), std::string::npos);
}

}  // namespace
}  // namespace Larkspan
