/*
 * Follows a VideoPlayer through preparing, playing, looping, stopping and copying, with frames
 * stepped by hand. The fixture boots an application, puts a player on an object and collects its
 * prepared and finished signals as text. Setting a source and calling prepare or play only starts
 * the work; a later frame reads the file, and playback time advances from the frame after that.
 */
#include "engine/media/VideoPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"
#include "tests/engine/support/Mp4Fixture.h"

namespace engine {
namespace {

struct VideoPlayerTest : ::testing::Test {
    testing::TestApp app;
    std::vector<std::string> events;
    VideoPlayer* player = nullptr;

    void SetUp() override {
        app.boot();
        player = SceneObject::create("Tile")->addComponent<VideoPlayer>();
        player->prepared().connect([this](VideoPlayer& p) { events.push_back("prepared at " + std::to_string(p.time())); });
        player->finished().connect([this](VideoPlayer&) { events.push_back("finished"); });
    }
    // Writes a file with 1000 time units a second, so 0.5 s is stored as 500. The path is the same
    // for every call, and a second call replaces the first file.
    std::string videoFile(double seconds) {
        const std::string path = Files::join(app.cacheFolder(), "promo.mp4");
        EXPECT_TRUE(Files::writeText(path, testing::mp4(1000, static_cast<uint32_t>(seconds * 1000))));
        return path;
    }
};

TEST_F(VideoPlayerTest, PreparingReadsTheLengthOnALaterFrameAndAnnouncesIt) {
    player->setSource(videoFile(2.0));
    player->prepare();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_TRUE(events.empty()) << "nothing inside the call";
    app.step();
    EXPECT_TRUE(player->isPrepared());
    EXPECT_DOUBLE_EQ(player->length(), 2.0);
    EXPECT_EQ(events, std::vector<std::string>{"prepared at 0.000000"});
    EXPECT_FALSE(player->isPlaying()) << "preparing is not playing";
}

// The first step only prepares, leaving the time at 0. The next three bring it to 0.75, and the
// step of 0.3 would reach 1.05 but is held at the length of 1.0.
TEST_F(VideoPlayerTest, AVideoPlaysOnTheRealFrameTimeAndStopsAtItsEnd) {
    player->setSource(videoFile(1.0));
    player->play();
    EXPECT_TRUE(player->isPlaying());
    app.step(0.25);  // prepared: the first frame shows
    Time::setTimeScale(0);
    app.step(0.25);
    EXPECT_DOUBLE_EQ(player->time(), 0.25) << "a video runs while the game is held at time scale 0";
    app.runFrames(2, 0.25);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(events.size(), 1u);
    app.step(0.3);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 1.0);
    app.runFrames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"prepared at 0.000000", "finished"})) << "one end, once";
}

// After the preparing step, 1.2 s pass over a 0.5 s video: two ends, with the remaining 0.2 s
// carried into the third round.
TEST_F(VideoPlayerTest, ALoopingVideoStartsOverAndAnnouncesEveryEnd) {
    player->setSource(videoFile(0.5));
    player->setLooping(true);
    player->play();
    app.step(0.2);
    app.runFrames(6, 0.2);  // 1.2 s of playback
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->time(), 0.2, 1e-6);
    EXPECT_EQ(events, (std::vector<std::string>{"prepared at 0.000000", "finished", "finished"}));
}

// Stopping also discards the prepared state, so the next play announces "prepared" a second time.
// Clearing drops the source as well, and play then has nothing to start.
TEST_F(VideoPlayerTest, StopAndClearGoBackToTheStartAndAnotherPlayPreparesAgain) {
    player->setSource(videoFile(2.0));
    player->play();
    app.runFrames(3, 0.1);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0);
    EXPECT_FALSE(player->isPrepared());
    player->play();
    app.step();
    EXPECT_EQ(events.size(), 2u) << "prepared again";
    player->clear();
    EXPECT_TRUE(player->source().empty());
    EXPECT_FALSE(player->isPlaying());
    player->play();
    app.runFrames(2);
    EXPECT_EQ(events.size(), 2u) << "nothing to prepare without a source";
}

// Covers a file with the wrong content and a path with no file. Both fail in the same way, and the
// error is logged once even though two frames pass.
TEST_F(VideoPlayerTest, AFileThatIsMissingOrNoVideoIsAnErrorAndNeverPrepared) {
    LogCapture log;
    const std::string notVideo = Files::join(app.cacheFolder(), "promo.jpg");
    ASSERT_TRUE(Files::writeText(notVideo, "\xff\xd8 a picture"));
    for (const std::string& path : {notVideo, Files::join(app.cacheFolder(), "missing.mp4")}) {
        player->setSource(path);
        player->play();
        app.runFrames(2);
        EXPECT_FALSE(player->isPlaying()) << path;
        EXPECT_FALSE(player->isPrepared()) << path;
        EXPECT_EQ(log.count("Video " + path + " cannot play"), 1) << path;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(VideoPlayerTest, ACopyKeepsItsSettingsButNotThePlaybackOrTheListeners) {
    player->setSource(videoFile(2.0));
    player->setLooping(true);
    player->play();
    app.step();
    // Copied while the original is prepared and playing, so any playback state that leaked into
    // the copy would show.
    SceneObject* copy = SceneObject::instantiate(player->sceneObject());
    auto* other = copy->getComponent<VideoPlayer>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->source(), player->source());
    EXPECT_TRUE(other->isLooping());
    EXPECT_FALSE(other->isPlaying());
    EXPECT_FALSE(other->isPrepared());
    other->prepare();
    app.step();
    EXPECT_TRUE(other->isPrepared());
    // The one event is the original's; the copy prepared without reaching the fixture's listener.
    EXPECT_EQ(events.size(), 1u) << "the copy's listeners are its own";
}

}  // namespace
}  // namespace engine
