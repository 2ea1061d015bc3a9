/*
 * Checks that a message addressed to an object and a method by name is queued by send and
 * delivered by the next app step. The fixture boots an app and creates one receiver object with
 * two components, which write what they get into the list behind heard(). A test sends, checks
 * that the list is still empty, steps the app and compares the list.
 */
#include "engine/android/NativeMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// The receivers are created by type and are given no journal, so they share this list. It outlives
// a test, which is why SetUp clears it.
std::vector<std::string>& heard() {
    static std::vector<std::string> lines;
    return lines;
}

struct ShareReceiver : Component {
    void onShareScreenComplete(std::string_view json) { heard().push_back("share " + std::string(json)); }
};
// Answers the same message as ShareReceiver under a different prefix, so the list shows which
// component was reached and in what order.
struct SavingReceiver : Component {
    void onSaving() { heard().push_back("saving"); }
    void onShareScreenComplete(std::string_view json) { heard().push_back("also " + std::string(json)); }
};

struct NativeMessagesTest : ::testing::Test {
    testing::TestApp app;
    SceneObject* receiver = nullptr;

    void SetUp() override {
        // SetUp runs for each test, but the method names belong to the component types. The static
        // initializer registers them once per process.
        static const bool registered = [] {
            ComponentTypes::method<ShareReceiver>("OnShareScreenComplete", &ShareReceiver::onShareScreenComplete);
            ComponentTypes::method<SavingReceiver>("OnShareScreenComplete", &SavingReceiver::onShareScreenComplete);
            ComponentTypes::method<SavingReceiver>("OnScreenRecordingVideoSaving", &SavingReceiver::onSaving);
            return true;
        }();
        (void)registered;
        heard().clear();
        app.boot();
        receiver = SceneObject::create("TrellisReceiver");
        receiver->addComponent<ShareReceiver>();
        receiver->addComponent<SavingReceiver>();
    }
};

TEST_F(NativeMessagesTest, AMessageReachesEveryComponentWithTheMethodBetweenFrames) {
    NativeMessages::send("TrellisReceiver", "OnShareScreenComplete", R"({"Method":"x","Completed":true})");
    NativeMessages::send("TrellisReceiver", "OnScreenRecordingVideoSaving");
    EXPECT_TRUE(heard().empty()) << "never inside the call";
    app.step();
    // Messages keep the order in which they were sent. Within the first one, the components answer
    // in the order they were added.
    EXPECT_EQ(heard(), (std::vector<std::string>{R"(share {"Method":"x","Completed":true})",
                                                 R"(also {"Method":"x","Completed":true})", "saving"}));
}

TEST_F(NativeMessagesTest, AMessageFromAnotherThreadWaitsForTheMainThread) {
    std::thread plugin([] { NativeMessages::send("TrellisReceiver", "OnShareScreenComplete", "from java"); });
    // After the join the send has certainly finished, so an empty list means the message is
    // waiting and not that the thread is late.
    plugin.join();
    EXPECT_TRUE(heard().empty());
    app.step();
    EXPECT_EQ(heard(), (std::vector<std::string>{"share from java", "also from java"}));
}

TEST_F(NativeMessagesTest, AMissingObjectOrMethodIsAWarningAndNothingRuns) {
    LogCapture log;
    NativeMessages::send("ParleyboxReceiver", "OnShareScreenComplete", "x");
    NativeMessages::send("TrellisReceiver", "OnNotificationPermissionGranted", "1");
    // This step must come before the deactivation. Otherwise the second message would find no
    // active object and give a different warning.
    app.step();
    // An inactive object counts as absent: the message is dropped with the same warning as for an
    // unknown name.
    receiver->setActive(false);
    NativeMessages::send("TrellisReceiver", "OnShareScreenComplete", "while hidden");
    app.step();
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(log.count("Native message OnShareScreenComplete: no active object \"ParleyboxReceiver\""), 1);
    EXPECT_EQ(log.count("Native message OnNotificationPermissionGranted: nothing on \"TrellisReceiver\" answers it"), 1);
    EXPECT_EQ(log.count("no active object \"TrellisReceiver\""), 1);
}

}  // namespace
}  // namespace engine
