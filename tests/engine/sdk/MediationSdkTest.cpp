/*
 * Checks the scripted ad mediation SDK: starting it, and taking one rewarded ad through load,
 * show, close and destroy. Requests return at once and their outcome is signalled on the next
 * frame, so each test acts, steps the app and then compares what its listeners noted. Scripted
 * outcomes are queued and used up in order; with the queue empty, a request succeeds. An ad must
 * be loaded again before each show.
 */
#include "engine/sdk/MediationSdk.h"

#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

struct MediationSdkTest : ::testing::Test {
    testing::TestApp app;
    std::vector<std::string> notes;
    // Declared after notes, so the connections are destroyed first, while the vector that their
    // callbacks write to still exists.
    std::vector<ScopedConnection> connections;

    // Turns the six signals into lines of one shared list, so a test can check their order across
    // signals and not merely that each one fired. The callbacks capture the fixture, not the ad.
    void Listen(MediationSdk::Ad& ad) {
        connections.emplace_back(ad.loaded.connect([this](const MediationSdk::AdInfo& i) { notes.push_back("loaded " + i.adUnitId); }));
        connections.emplace_back(ad.loadFailed.connect([this](const MediationSdk::Error& e) { notes.push_back("load failed " + std::to_string(e.code)); }));
        connections.emplace_back(ad.displayed.connect([this](const MediationSdk::AdInfo&) { notes.push_back("displayed"); }));
        connections.emplace_back(ad.displayFailed.connect(
            [this](const MediationSdk::AdInfo&, const MediationSdk::Error& e) { notes.push_back("display failed " + std::to_string(e.code)); }));
        connections.emplace_back(ad.rewarded.connect([this](const MediationSdk::AdInfo&, const MediationSdk::Reward&) { notes.push_back("rewarded"); }));
        connections.emplace_back(ad.closed.connect([this](const MediationSdk::AdInfo&) { notes.push_back("closed"); }));
    }
};

TEST_F(MediationSdkTest, InitialisationNotifiesOnTheNextFrameAsScripted) {
    std::vector<std::string> outcomes;
    ScopedConnection ok = MediationSdk::onInitSuccess().connect([&](const MediationSdk::Configuration&) { outcomes.push_back("ok"); });
    ScopedConnection failed = MediationSdk::onInitFailed().connect([&](const MediationSdk::Error& e) { outcomes.push_back("failed " + std::to_string(e.code)); });
    // One error is queued for two init calls: the first takes it and reports 7, the second finds
    // the queue empty and succeeds.
    MediationSdk::script().inits.push_back(MediationSdk::Error{7, "no"});
    MediationSdk::init("key");
    MediationSdk::init("key");
    EXPECT_TRUE(outcomes.empty());
    app.step();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed 7", "ok"}));
    MediationSdk::script().installed = false;
    MediationSdk::init("key");
    app.step();
    EXPECT_EQ(outcomes.back(), "failed 0") << "a device without the SDK never starts it";
    // The two are the success and the failure connection made above, so the count covers both
    // signals.
    EXPECT_EQ(MediationSdk::initListenerCount(), 2u);
}

TEST_F(MediationSdkTest, AnAdLoadsShowsRewardsAndClosesAsScripted) {
    auto ad = MediationSdk::createAd(MediationSdk::Kind::Rewarded, "rv");
    Listen(*ad);
    // Meant for the first load alone. The second load finds no scripted outcome left and gets the
    // ad.
    MediationSdk::script().loads.push_back({false, {509, "No fill"}, std::nullopt});
    ad->load();
    app.step();
    EXPECT_FALSE(ad->isReady());
    ad->load();
    app.step();
    EXPECT_TRUE(ad->isReady());
    ad->show();
    EXPECT_FALSE(ad->isReady()) << "a shown ad is used up";
    app.step();
    // No load has come in between, so this show has nothing to present and ends in "display failed
    // 1038".
    ad->show();
    app.step();
    EXPECT_EQ(notes, (std::vector<std::string>{"load failed 509", "loaded rv", "displayed", "rewarded", "closed",
                                               "display failed 1038"}));
    ad->destroy();
    // The call is still recorded, as the last entry of the list below shows, but no signal follows
    // and the notes stay at six.
    ad->load();
    app.step();
    EXPECT_EQ(notes.size(), 6u) << "a destroyed ad answers nothing";
    EXPECT_EQ(MediationSdk::calls(), (std::vector<std::string>{"create(Rewarded,rv)", "load(Rewarded,rv)", "load(Rewarded,rv)",
                                                               "show(Rewarded,rv)", "show(Rewarded,rv)", "destroy(Rewarded,rv)",
                                                               "load(Rewarded,rv)"}));
}

}  // namespace
}  // namespace engine
