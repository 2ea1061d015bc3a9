/*
 * Checks sharing a screenshot: the call waits for a drawn frame, saves the image, hands message
 * and path to a Java method and then calls back. The Java side is a stub that records its calls,
 * so the test can read the arguments afterwards.
 */
#include "plugins/share/ShareHelper.h"

#include "engine/android/JavaRuntime.h"
#include "engine/core/SceneObject.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

TEST(ShareHelperTest, SharesTheDrawnFrameWithTheMessageThenCallsBack) {
    engine::testing::TestApp app;
    testing::UseEnvironment();
    app.boot();
    // The stub must exist before the share call, since that is where the Java call ends up.
    engine::JavaRuntime::define(ShareHelper::SHARE_UTILS).staticMethod("shareImage", engine::JavaRuntime::returns(engine::JavaValue()));
    ASSERT_NE(GlobalContext::Instance(), nullptr);
    int callbacks = 0;
    ShareHelper::Instance().ShowShareScreen("best!", [&] { ++callbacks; });
    EXPECT_EQ(callbacks, 0) << "the frame is not drawn yet";
    app.runFrames(3);
    EXPECT_EQ(callbacks, 1);
    const std::string path = engine::Files::join(engine::DataFolder::persistent(), ShareHelper::SHARE_IMAGE_FILE);
    EXPECT_TRUE(engine::Files::exists(path));
    const auto shares = engine::JavaRuntime::callsTo(ShareHelper::SHARE_UTILS, "shareImage");
    ASSERT_EQ(shares.size(), 1u);
    // The arguments are looked up as one run of text, so their order counts too: message, an empty
    // string, then the path of the saved image.
    EXPECT_NE(shares[0].describe().find("\"best!\", \"\", \"" + path + "\""), std::string::npos) << shares[0].describe();
}

}  // namespace
}  // namespace Larkspan
