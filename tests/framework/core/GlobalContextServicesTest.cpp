/*
 * The tests here check in which order the global context calls its installed services and when it
 * announces that it is ready. Fakes for the two service interfaces and a listener for the ready
 * event all write into one shared journal, so the journal's order is the order of the calls.
 * Fakes, environment and listener have to be in place before the app boots, since cross promotion
 * is already called during the boot.
 */
#include "framework/core/GlobalContextServices.h"

#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/framework/support/InstalledForTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan {
namespace {

using Journal = std::vector<std::string>;

struct RecordingAds final : IAdPacingService {
    Journal* j;
    explicit RecordingAds(Journal* journal) : j(journal) {}
    void StartAdPacing() override { j->push_back("ad pacing"); }
};

struct RecordingOnline final : IOnlineContextServices {
    Journal* j;
    explicit RecordingOnline(Journal* journal) : j(journal) {}
    void DownloadCrossPromoFlight() override { j->push_back("cross promotion"); }
    void StartCrashLog() override { j->push_back("crash log"); }
    void StartErrorLog() override { j->push_back("error log"); }
    void StartSessionLog() override { j->push_back("session log"); }
};

struct ReadyRecorder {
    Journal* j;
    void OnReady() { j->push_back("ready"); }
};

class GlobalContextServicesTest : public ::testing::Test {
protected:
    engine::testing::TestApp app;
    Journal journal;
};

TEST_F(GlobalContextServicesTest, InstalledServicesStartInTheirOrderOnTheContextsFirstFrame) {
    for (bool crossPromo : {false, true}) {
        SCOPED_TRACE(crossPromo);
        // Both passes share the fixture's app, so each needs a restart and an empty journal.
        app.restart(false);
        journal.clear();
        RecordingAds ads(&journal);
        RecordingOnline online(&journal);
        testing::InstalledForTest<IAdPacingService> installAds(&ads);
        testing::InstalledForTest<IOnlineContextServices> installOnline(&online);
        testing::UseEnvironment({{"enableCrossPromoHelper", engine::Value(crossPromo)}});
        ReadyRecorder ready{&journal};
        EventCenter::RegisterEvent<OnGlobalContextReadyEvent>(&ready, &ReadyRecorder::OnReady);

        app.boot();
        // Cross promotion is the one service called during the boot itself. The others wait for
        // the first frame, and the ready event for the one after it.
        EXPECT_EQ(journal, crossPromo ? Journal{"cross promotion"} : Journal{});
        app.step();
        app.step();
        Journal expected{"ad pacing", "crash log", "error log", "session log", "ready"};
        if (crossPromo) expected.insert(expected.begin(), "cross promotion");
        EXPECT_EQ(journal, expected);
        // The listener is local to the loop body, so it must leave the bus before it goes out of
        // scope.
        EventCenter::UnregisterEvent<OnGlobalContextReadyEvent>(&ready, &ReadyRecorder::OnReady);
    }
}

TEST_F(GlobalContextServicesTest, WithNothingInstalledTheContextStillBecomesReady) {
    testing::InstalledForTest<IAdPacingService> noAds(nullptr);
    testing::InstalledForTest<IOnlineContextServices> noOnline(nullptr);
    // Switches cross promotion on, so that this path too runs without an installed service.
    testing::UseEnvironment({{"enableCrossPromoHelper", engine::Value(true)}});
    app.boot();
    app.runFrames(2);
    EXPECT_TRUE(GlobalContext::IsGlobalContextReady());
}

}  // namespace
}  // namespace Larkspan
