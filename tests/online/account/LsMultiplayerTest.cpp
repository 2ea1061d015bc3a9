/*
 * Checks, on literal strings and without sending a request, how LsMultiplayer takes the save text
 * out of a get reply and how its result prints.
 */
#include "online/account/LsMultiplayer.h"

#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

TEST(LsMultiplayer, DataOfAGetReplyComesFromTheFirstObjectByItsKind) {
    engine::testing::TestApp app;
    engine::LogCapture log;
    struct Case {
        const char* reply;
        std::optional<std::string> data;
    };
    // The api value decides which field is read: largedata takes userDataS3, while smalldata takes
    // userData even when both are present. The first element alone counts, so in the row starting
    // with 7 the valid object behind it is ignored. Whatever does not fit, including text that is
    // no JSON, gives an empty optional and no exception.
    const std::vector<Case> cases = {
        {R"({"status":"ok","result":[{"api":"largedata","userDataS3":"{\"_a\":1}"}]})", "{\"_a\":1}"},
        {R"({"status":"ok","result":[{"api":"smalldata","userData":"small","userDataS3":"large"}]})", "small"},
        {R"({"status":"ok","result":[{"api":"largedata","userDataS3":null}]})", std::nullopt},
        {R"({"status":"ok","result":[{"api":"other","userDataS3":"x"}]})", std::nullopt},
        {R"({"status":"ok","result":[{"userDataS3":"x"}]})", std::nullopt},
        {R"({"status":"ok","result":[7,{"api":"largedata","userDataS3":"x"}]})", std::nullopt},
        {R"({"status":"ok","result":[]})", std::nullopt},
        {R"({"status":"ok","result":{}})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(LsMultiplayer::DataOfReply(c.reply), c.data);
    }
    LsMultiplayer::GetUserShareDataResult result;
    result.isSuccess = true;
    result.data = "d";
    result.errorMessage = "none";
    EXPECT_EQ(result.ToString(), "isSuccess=True,data=(1 characters),errorMessage=none") << "a save is never shown";
    // Without data the key stays and its value is blank, with no character count.
    result.data.reset();
    EXPECT_EQ(result.ToString(), "isSuccess=True,data=,errorMessage=none");
}

}  // namespace
}  // namespace Larkspan
