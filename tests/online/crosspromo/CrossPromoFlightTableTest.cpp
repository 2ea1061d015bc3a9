/*
 * Boots the app with cross promotion enabled and inspects the table request that start-up sends to
 * a loopback server. The address, the environment and the stored hash must be in place before
 * boot, because boot itself starts the download. The two passes differ in the hash switch, which
 * decides whether the stored hash is sent.
 */
#include "online/crosspromo/CrossPromoFlightTable.h"

#include "engine/crypto/Crypto.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveKeys.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Larkspan {
namespace {

TEST(CrossPromoFlightTable, StartUpRequestsTheTableWithItsFixedFieldsAndStoredHash) {
    struct Case {
        bool sendHash;
        bool expectHashField;
    };
    for (const auto& c : {Case{true, true}, Case{false, false}}) {
        test_support::LoopbackServer server;
        engine::testing::TestApp app;
        // The environment holds the endpoint in encrypted form, and the server's URL exists only
        // once the server is running, so it is encrypted here for each pass.
        std::string stored = engine::aesEncryptText(server.url("/flight2"), testing::TEST_CIPHER_KEY).value();
        testing::UseEnvironment({{"enableCrossPromoHelper", engine::Value(true)},
                                 {"enableFlightLastHash", engine::Value(c.sendHash)},
                                 {"trellisConsts", engine::Value::map({{"API_FLIGHT2_GET_DATA", engine::Value(stored)}})}});
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        // Stored in both passes, so a missing field in the second one comes from the switch and
        // not from a missing hash.
        engine::Settings::setString(SaveKeys::CROSS_PROMO_LAST_UPDATE_HASH, "abc123");
        server.reply("/flight2", {.status = 200, .body = "promo table"});
        app.boot();
        ASSERT_NE(GlobalContext::Instance(), nullptr);
        EXPECT_TRUE(CrossPromoFlightTable::Instance().IsDownloading());

        // Searches by appName, so that another request reaching the same server is not mistaken
        // for this one. The result is empty until the request has arrived.
        auto crossPromoRequest = [&]() -> std::optional<test_support::LoopbackServer::Request> {
            for (const auto& r : server.requests())
                if (r.field("appName") == "platform.vaDarov") return r;
            return std::nullopt;
        };
        // The exchange runs on the web client's thread (see test_support::stepUntil).
        ASSERT_TRUE(test_support::stepUntil(
            app, [&] { return crossPromoRequest() && !CrossPromoFlightTable::Instance().DownloadedText().empty(); }));
        auto request = crossPromoRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->field("udid"), "headless-device");
        EXPECT_EQ(request->field("version"), "2.0");
        EXPECT_EQ(request->field("flight"), "live");
        bool hasHash = false;
        // Walking the form pairs tells an absent field from one that is present but empty.
        for (const auto& [name, value] : request->form)
            if (name == "lastUpdateHash") {
                hasHash = true;
                EXPECT_EQ(value, "abc123");
            }
        EXPECT_EQ(hasHash, c.expectHashField);
        EXPECT_EQ(CrossPromoFlightTable::Instance().DownloadedText(), "promo table");
    }
}

}  // namespace
}  // namespace Larkspan
